/*
 * Feeds the window's signals to a grade::GradedRun in the order the window delivers them. heard
 * holds each click, double click, tick or field set as pending, and journal lines collect behind
 * it. When changesShown fires, shown grades the pending event with those lines and the recorder's
 * current line count, then either ends the run or fires the exercise events now due. applyStart
 * sets the start conditions and enables firing. end holds ticks and input, installs an
 * application-wide filter and emits the score. Refused presses go to the grader directly,
 * bypassing pending.
 */
#include "exercise/liverun.h"

#include "recordings.h"
#include "session/recorder.h"
#include "session/replay.h"
#include "window/frmmain.h"

#include <QApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace rbu::console::exercise
{

namespace
{

// Only the kind and name are set; every other field keeps its default.
sim::ScriptEvent pressEvent(sim::ScriptEvent::Kind kind, const QString &name)
{
    sim::ScriptEvent event;
    event.kind = kind;
    event.name = name;
    return event;
}

} // namespace

LiveRun::LiveRun(TFrmMain &frm, std::shared_ptr<const grade::Exercise> graded, Recorder *recordedBy,
    QString recording, const QDateTime &started)
    : window(&frm),
      exercise(std::move(graded)),
      recorder(recordedBy),
      recordingName(std::move(recording)),
      run(*exercise),
      startup(frm.core().state().CurMonotonic),
      fired(exercise->events.size(), false)
{
    // line() gives the recorder's count of lines written so far, or 0 when there is no recorder.
    run.start(frm.core(), started, line());
    // Connected after the recorder: its line is written when the event is
    // heard here.
    connect(&frm, &TFrmMain::clickDelivered, this,
        [this](const QString &name) { heard(pressEvent(sim::ScriptEvent::Kind::Click, name)); });
    connect(&frm, &TFrmMain::doubleClickDelivered, this, [this](const QString &name) {
        heard(pressEvent(sim::ScriptEvent::Kind::DoubleClick, name));
    });
    connect(&frm, &TFrmMain::ticking, this, [this](const ClockReading &reading) {
        sim::ScriptEvent tick;
        tick.kind = sim::ScriptEvent::Kind::Tick;
        // The monotonic reading is made relative to the window's clock when the run was built:
        // with startup at 1000, a reading of 1250 is graded as 250.
        tick.reading = {reading.wall, reading.monotonic - startup};
        heard(tick);
    });
    connect(&frm, &TFrmMain::fieldSet, this, [this](const QString &field, int value) {
        sim::ScriptEvent set = pressEvent(sim::ScriptEvent::Kind::Set, field);
        set.value = value;
        heard(set);
    });
    connect(&frm, &TFrmMain::journalShown, this,
        [this](const QStringList &lines) { journal += lines; });
    connect(&frm, &TFrmMain::changesShown, this, &LiveRun::shown);
    connect(&frm, &TFrmMain::clickRefused, this,
        [this](const QString &name) { refused(grade::Press::Kind::Click, name); });
    // Both refusal signals are graded as refused clicks.
    connect(&frm, &TFrmMain::pressRefusedFrom, this,
        [this](const QString &name) { refused(grade::Press::Kind::Click, name); });
}

long long LiveRun::line() const { return recorder ? recorder->linesWritten() : 0; }

void LiveRun::heard(sim::ScriptEvent event)
{
    // A newer event replaces one not yet shown. Clearing the journal ties only the lines written
    // after this event to it.
    pending = std::move(event);
    journal.clear();
}

void LiveRun::refused(grade::Press::Kind kind, const QString &name)
{
    if (ended || !window)
        return;
    run.refused(window->core(), kind, name, line());
}

// The window shows what the event changed: the console is whole again.
void LiveRun::shown()
{
    if (!pending || !window)
        return;
    // pending is cleared before the ended check, so an event that arrives after the end is dropped
    // rather than left waiting.
    const sim::ScriptEvent event = std::move(*pending);
    pending.reset();
    if (ended)
        return;
    run.taken(window->core(), event, journal, line());
    journal.clear();
    if (run.over()) {
        end();
        return;
    }
    // Guards against re-entry: a fired event's set can come back through here while the loop is
    // still running, and the loop's next round catches anything it made due.
    if (!firing)
        fireDueEvents();
}

void LiveRun::applyStart()
{
    // Applies once only, and never after the run has ended.
    if (!window || ended || startApplied)
        return;
    for (const grade::Setting &setting : exercise->start.settings)
        window->set(setting.field, setting.value);
    startApplied = true;
    // An end_when that holds from the start ends the run before any tick.
    if (run.over() && !ended)
        end();
    else
        fireDueEvents();
}

void LiveRun::fireDueEvents()
{
    if (!startApplied)
        return;
    firing = true;
    // An event's setting may make another's condition hold: round again
    // until none is due.
    for (bool any = true; any && !ended;) {
        any = false;
        for (std::size_t i = 0; i < exercise->events.size() && !ended; ++i) {
            if (fired[i] || !due(exercise->events[i]))
                continue;
            // Marked before firing, so a re-entrant check cannot fire the same event twice.
            fired[i] = true;
            any = true;
            fire(exercise->events[i]);
        }
    }
    firing = false;
}

bool LiveRun::due(const grade::ExerciseEvent &event) const
{
    // A timed event fires at the first check at or after its second, which happens when a graded
    // event is shown. An event set for 30 s is due once seconds() reaches 30 or more.
    if (const double *at = std::get_if<double>(&event.trigger))
        return run.seconds() >= *at;
    return window && std::get<grade::Condition>(event.trigger).holds(window->core(), run.seconds());
}

void LiveRun::fire(const grade::ExerciseEvent &event)
{
    // The note is written before the event's settings are applied.
    if (recorder)
        recorder->remark(
            u"exercise event (%1, line %2): %3"_s.arg(QFileInfo(exercise->path).fileName())
                .arg(event.line)
                .arg(event.note.isEmpty() ? u"no note"_s : event.note));
    for (const grade::Setting &setting : event.settings)
        if (window)
            window->set(setting.field, setting.value);
}

void LiveRun::end()
{
    ended = true;
    window->holdTicks(true);
    window->holdOperatorInput(true);
    // Installed on the whole application, so it sees events for every widget; eventFilter narrows
    // them to this window.
    qApp->installEventFilter(this);
    grade::RunScore score = run.finish();
    // file keeps the full name given; name is what grade::recordingName makes of it.
    score.file = recordingName;
    score.name = grade::recordingName(recordingName);
    emit finished(score);
}

// Once the run is over, the operator's mouse and keys do not reach the
// console's window (the wheel, to scroll the journal, and the close box do);
// the score's dialog takes them.
bool LiveRun::eventFilter(QObject *watched, QEvent *event)
{
    // Only events that come from the system and that isOperatorInput accepts are considered, and
    // only after the end.
    if (!ended || !window || !event->spontaneous() || !isOperatorInput(event->type()))
        return false;
    const auto *widget = qobject_cast<const QWidget *>(watched);
    // Widgets in other top-level windows, such as the score dialog, still get their input.
    return widget && widget->window() == window;
}

} // namespace rbu::console::exercise
