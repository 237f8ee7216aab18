#include "session/replay.h"

#include "scriptfile.h"
#include "scriptreader.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace rbu::console
{

using sim::ScriptEvent;

namespace
{

constexpr int BadUsage = 2;
constexpr int SystemFault = 3;
// Clicks after the script's last tick follow each other this far apart.
constexpr qint64 ClickGapMs = 500;
// How long a replayed click holds its panel down, at most: about as long as
// a finger on a mouse button.
constexpr qint64 PressMs = 120;

constexpr qint64 TickMs = 1000;
// A timer waits at most this long at once (its interval is an int); a longer
// wait is made of several.
constexpr qint64 LongestTimerMs = qint64{24} * 3600 * 1000;

bool isTick(const ScriptStep &step) { return step.event.kind == ScriptEvent::Kind::Tick; }

// The monotonic reading of a step's first and last tick.
qint64 firstTickMs(const ScriptStep &step) { return step.event.reading.monotonic.count(); }
qint64 lastTickMs(const ScriptStep &step) { return firstTickMs(step) + (step.ticks - 1) * TickMs; }

// When each step begins on the script's own time: a tick at its monotonic
// reading, the clicks between two ticks spread evenly between them.
std::vector<qint64> timesOf(const std::vector<ScriptStep> &steps)
{
    std::vector<qint64> times(steps.size());
    qint64 last = 0;
    std::size_t i = 0;
    while (i < steps.size()) {
        if (isTick(steps[i])) {
            times[i] = std::max(last, firstTickMs(steps[i]));
            last = std::max(last, lastTickMs(steps[i]));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < steps.size() && !isTick(steps[end]))
            ++end;
        const auto places = qint64(end - i) + 1;
        const qint64 until = end < steps.size() ? std::max(last, firstTickMs(steps[end]))
                                                : last + places * ClickGapMs;
        for (std::size_t k = i; k < end; ++k)
            times[k] = last + (qint64(k - i) + 1) * (until - last) / places;
        i = end;
    }
    return times;
}

bool sameReading(const ClockReading &a, const ClockReading &b)
{
    return a.monotonic == b.monotonic && a.wall.toMSecsSinceEpoch() == b.wall.toMSecsSinceEpoch()
        && a.wall.offsetFromUtc() == b.wall.offsetFromUtc();
}

// Keeps an event of the script, ticks one second after the one before as
// part of its step.
void keep(std::vector<ScriptStep> &steps, const ScriptEvent &event)
{
    if (event.kind == ScriptEvent::Kind::Tick && !steps.empty() && isTick(steps.back())
        && sameReading(steps.back().reading(steps.back().ticks), event.reading)) {
        steps.back().ticks += event.ticks;
        return;
    }
    steps.push_back({event, event.ticks});
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// "95" or "95.5": seconds from the start, to the millisecond.
std::optional<qint64> secondsAsMs(const QString &text)
{
    static const QRegularExpression seconds(u"^([0-9]{1,9})(?:\\.([0-9]{1,3}))?$"_s);
    const QRegularExpressionMatch m = seconds.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString fraction = m.captured(2).leftJustified(3, u'0');
    return m.captured(1).toLongLong() * 1000 + fraction.toLongLong();
}

QString speedText(double speed)
{
    return speed == Replayer::AsFastAsPossible ? u"как можно быстрее"_s
                                               : u"×"_s + QString::number(speed);
}

} // namespace

bool isOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> stopTimeOf(const QString &text, const LoadedScript &script)
{
    if (const auto ms = secondsAsMs(text))
        return ms;
    const QTime time = QTime::fromString(text, u"HH:mm:ss"_s);
    if (!time.isValid())
        return std::nullopt;
    const auto firstTick = std::find_if(script.steps.begin(), script.steps.end(), isTick);
    if (firstTick == script.steps.end())
        return 0;
    // The wall clock at the start, as the first tick's reading puts it.
    const QDateTime start = firstTick->event.reading.wall.addMSecs(-firstTickMs(*firstTick));
    QDateTime at(start.date(), time, Qt::OffsetFromUTC, start.offsetFromUtc());
    if (at < start)
        at = at.addDays(1);
    return start.msecsTo(at);
}

ClockReading ScriptStep::reading(qint64 k) const
{
    return {
        event.reading.wall.addMSecs(k * TickMs), event.reading.monotonic + Monotonic{k * TickMs}};
}

std::variant<LoadedScript, ScriptFault> loadScript(const QByteArray &name, const QString &shownName)
{
    auto opened = sim::ScriptFile::open(name, [&shownName] {
        std::fprintf(stderr, "rbu-console: waiting for a process to write the script to %s\n",
            shownName.toUtf8().constData());
        std::fflush(stderr);
    });
    if (const int *error = std::get_if<int>(&opened))
        return ScriptFault{
            u"cannot read script %1: %2"_s.arg(shownName, systemError(*error)), BadUsage};
    // Every line read and checked as rbu-sim reads it, but no tick played:
    // the window plays them.
    LoadedScript loaded;
    sim::ScenarioRunner runner(QDateTime::currentDateTime(), QLocale::system());
    runner.checkWithoutTicks();
    runner.observe([&loaded](const ScriptEvent &event) { keep(loaded.steps, event); });
    sim::FileScriptReader reader(std::get<sim::ScriptFile>(opened));
    if (const auto error = runner.run(reader)) {
        if (error->kind == sim::ScenarioError::Kind::Input)
            return ScriptFault{
                u"cannot read script %1: %2"_s.arg(shownName, error->what), SystemFault};
        return ScriptFault{u"line %1: %2"_s.arg(error->line).arg(error->what), BadUsage};
    }
    loaded.locale = runner.locale();
    loaded.cutOffLine = runner.cutOffLine();
    return loaded;
}

struct ReplayClock::State {
    bool live = false;
    ClockReading next{QDateTime(), Monotonic{0}};
    QElapsedTimer sinceLive;
};

ReplayClock::ReplayClock() : state(std::make_shared<State>()) { }

Clock ReplayClock::clock() const
{
    return [state = state] {
        if (!state->live)
            return state->next;
        return ClockReading{QDateTime::currentDateTime(),
            state->next.monotonic + Monotonic{state->sinceLive.elapsed()}};
    };
}

void ReplayClock::play(const ClockReading &next) { state->next = next; }

void ReplayClock::goLive()
{
    state->live = true;
    state->sinceLive.start();
}

Replayer::Replayer(
    LoadedScript loaded, double pace, const QString &scriptName, ReplayClock clock, TFrmMain &frm)
    : QObject(&frm),
      script(std::move(loaded)),
      scriptTimes(timesOf(script.steps)),
      speed(pace),
      replayClock(std::move(clock)),
      window(&frm),
      liveTitle(frm.windowTitle()),
      replayTitle(
          liveTitle + u" — воспроизведение: "_s + scriptName + u" ("_s + speedText(pace) + u')')
{
    // The script's ticks take the timer's place until it ends.
    frm.holdTicks(true);
}

void Replayer::start()
{
    isPlaying = true;
    window->holdOperatorInput(true);
    window->setWindowTitle(replayTitle);
    qApp->installEventFilter(this);
    sinceStart.start();
    scheduleNext();
}

qint64 Replayer::dueMs(std::size_t index, qint64 tick) const
{
    return std::llround(double(scriptTimes[index] + tick * TickMs - originMs) / speed);
}

void Replayer::scheduleNext()
{
    if (!window || next >= script.steps.size() || window->core().closeRequested()) {
        finish();
        return;
    }
    if (pastStop()) {
        standStill();
        return;
    }
    const qint64 wait = speed == AsFastAsPossible || stopMs
        ? 0
        : std::max<qint64>(0, dueMs(next, nextTick) - sinceStart.elapsed());
    if (wait > LongestTimerMs)
        QTimer::singleShot(
            std::chrono::milliseconds(LongestTimerMs), this, &Replayer::scheduleNext);
    else
        QTimer::singleShot(std::chrono::milliseconds(wait), this, &Replayer::playNext);
}

void Replayer::playNext()
{
    if (!window)
        return;
    const ScriptEvent &event = script.steps[next].event;
    if (event.kind == ScriptEvent::Kind::Click && speed != AsFastAsPossible && !stopMs) {
        const qint64 gap
            = next + 1 < script.steps.size() ? dueMs(next + 1, 0) - dueMs(next, 0) : PressMs * 2;
        // Pushed in only where the console takes the click now, as under the
        // mouse.
        auto *panel = window->findChild<Panel *>(event.name);
        if (panel && panel->isEnabled() && panel->isVisibleTo(window) && gap >= 2) {
            // Down now, up and clicked a moment later, as under the mouse.
            pressed = panel;
            panel->setPressedLook(true);
            QTimer::singleShot(std::min(PressMs, gap / 2), this, &Replayer::release);
            return;
        }
    }
    perform();
    advance();
    scheduleNext();
}

void Replayer::release()
{
    if (pressed)
        pressed->setPressedLook(false);
    pressed.clear();
    if (!window)
        return;
    perform();
    advance();
    scheduleNext();
}

void Replayer::perform()
{
    const ScriptStep &step = script.steps[next];
    switch (step.event.kind) {
    case ScriptEvent::Kind::Click:
        window->click(step.event.name);
        break;
    case ScriptEvent::Kind::DoubleClick:
        window->doubleClick(step.event.name);
        break;
    case ScriptEvent::Kind::Set:
        window->set(step.event.name, step.event.value);
        break;
    case ScriptEvent::Kind::Tick:
        lastTick = step.reading(nextTick);
        replayClock.play(*lastTick);
        window->TimerTimer();
        break;
    }
}

void Replayer::advance()
{
    if (++nextTick < script.steps[next].ticks)
        return;
    nextTick = 0;
    ++next;
}

// The next step is a tick past where the replay is to stand still.
bool Replayer::pastStop() const
{
    const ScriptStep &step = script.steps[next];
    return stopMs && isTick(step) && step.reading(nextTick).monotonic.count() > *stopMs;
}

void Replayer::standStill()
{
    stopMs.reset();
    isStanding = true;
    const qint64 atMs = lastTick ? lastTick->monotonic.count() : 0;
    const QString clock = lastTick ? u", "_s + lastTick->wall.toString(u"HH:mm:ss"_s) : QString();
    window->setWindowTitle(replayTitle
        + u" — стоп на t = %1 с%2: Пробел — дальше, → или N — на секунду"_s.arg(
            QLocale::c().toString(double(atMs) / 1000.0, 'f', 3), clock));
    emit stopped();
}

void Replayer::playOn()
{
    if (!isStanding)
        return;
    isStanding = false;
    originMs = scriptTimes[next] + nextTick * TickMs;
    sinceStart.restart();
    if (window)
        window->setWindowTitle(replayTitle);
    scheduleNext();
}

void Replayer::stepTick()
{
    if (!isStanding)
        return;
    isStanding = false;
    // The first tick still to play; with none left, the end.
    stopMs = std::numeric_limits<qint64>::max();
    for (std::size_t i = next; i < script.steps.size(); ++i)
        if (isTick(script.steps[i])) {
            stopMs = script.steps[i].reading(i == next ? nextTick : 0).monotonic.count();
            break;
        }
    scheduleNext();
}

void Replayer::finish()
{
    if (!isPlaying)
        return;
    isPlaying = false;
    qApp->removeEventFilter(this);
    if (window)
        window->holdOperatorInput(false);
    replayClock.goLive();
    if (window && !window->core().closeRequested()) {
        window->setWindowTitle(liveTitle);
        window->holdTicks(false);
    }
    emit finished();
}

// While the script plays, the operator's input does not reach the console:
// only the wheel, to scroll the journal, and the close box get through.
bool Replayer::eventFilter(QObject *, QEvent *event)
{
    // Standing still, Space plays on and the Right arrow or N steps a tick.
    if (isStanding && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space)
            playOn();
        else if (key == Qt::Key_Right || key == Qt::Key_N)
            stepTick();
        return true;
    }
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride)
        return true;
    return event->spontaneous() && isOperatorInput(event->type());
}

} // namespace rbu::console
