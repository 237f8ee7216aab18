#include "session/replay.h"

#include "widgets/panel.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace Qt::StringLiterals;

namespace rbu::console
{

using sim::ScriptEvent;

namespace
{

// Clicks after the script's last tick follow each other this far apart.
constexpr qint64 ClickGapMs = 500;
// How long a replayed click holds its panel down, at most: about as long as
// a finger on a mouse button.
constexpr qint64 PressMs = 120;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// When each event happens on the script's own time: a tick at its monotonic
// reading, the clicks between two ticks spread evenly between them.
std::vector<qint64> timesOf(const std::vector<ScriptEvent> &events)
{
    std::vector<qint64> times(events.size());
    qint64 last = 0;
    std::size_t i = 0;
    while (i < events.size()) {
        if (events[i].kind == ScriptEvent::Kind::Tick) {
            last = std::max(last, qint64(events[i].reading.monotonic.count()));
            times[i++] = last;
            continue;
        }
        std::size_t end = i;
        while (end < events.size() && events[end].kind != ScriptEvent::Kind::Tick)
            ++end;
        const auto places = qint64(end - i) + 1;
        const qint64 until = end < events.size()
            ? std::max(last, qint64(events[end].reading.monotonic.count()))
            : last + places * ClickGapMs;
        for (std::size_t k = i; k < end; ++k)
            times[k] = last + (qint64(k - i) + 1) * (until - last) / places;
        i = end;
    }
    return times;
}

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

QString speedText(double speed)
{
    return speed == Replayer::AsFastAsPossible ? u"как можно быстрее"_s
                                               : u"×"_s + QString::number(speed);
}

} // namespace

std::variant<LoadedScript, QString> loadScript(const QString &path)
{
    // A folder opens as a stream that reads nothing, and would replay as an
    // empty script.
    std::ifstream in(path.toLocal8Bit().toStdString());
    if (!in || QFileInfo(path).isDir())
        return u"cannot read script: "_s + path;
    const std::unique_ptr<std::FILE, FileCloser> discard(std::fopen("/dev/null", "w"));
    if (!discard)
        return u"cannot open /dev/null"_s;
    LoadedScript loaded;
    sim::ScenarioRunner runner(QDateTime::currentDateTime(), QLocale::system(), discard.get());
    runner.observe([&loaded](const ScriptEvent &event) { loaded.events.push_back(event); });
    if (const auto error = runner.run(in))
        return u"line %1: %2"_s.arg(error->line).arg(error->what);
    loaded.locale = runner.locale();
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
      scriptTimes(timesOf(script.events)),
      speed(pace),
      replayClock(std::move(clock)),
      window(&frm),
      liveTitle(frm.windowTitle()),
      replayTitle(
          liveTitle + u" — воспроизведение: "_s + scriptName + u" ("_s + speedText(pace) + u')')
{
    // The script's ticks take the timer's place until it ends.
    if (auto *timer = frm.findChild<QTimer *>(u"Timer"_s))
        timer->stop();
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

qint64 Replayer::dueMs(std::size_t index) const
{
    return std::llround(double(scriptTimes[index]) / speed);
}

void Replayer::scheduleNext()
{
    if (!window || next >= script.events.size() || window->core().closeRequested()) {
        finish();
        return;
    }
    const qint64 wait
        = speed == AsFastAsPossible ? 0 : std::max<qint64>(0, dueMs(next) - sinceStart.elapsed());
    QTimer::singleShot(wait, this, &Replayer::playNext);
}

void Replayer::playNext()
{
    if (!window)
        return;
    const ScriptEvent &event = script.events[next];
    if (event.kind == ScriptEvent::Kind::Click && event.delivered && speed != AsFastAsPossible) {
        const qint64 gap
            = next + 1 < script.events.size() ? dueMs(next + 1) - dueMs(next) : PressMs * 2;
        auto *panel = window->findChild<Panel *>(event.name);
        if (panel && gap >= 2) {
            // Down now, up and clicked a moment later, as under the mouse.
            pressed = panel;
            panel->setPressedLook(true);
            QTimer::singleShot(std::min(PressMs, gap / 2), this, &Replayer::release);
            return;
        }
    }
    perform(event);
    ++next;
    scheduleNext();
}

void Replayer::release()
{
    if (pressed)
        pressed->setPressedLook(false);
    pressed.clear();
    if (!window)
        return;
    perform(script.events[next]);
    ++next;
    scheduleNext();
}

void Replayer::perform(const ScriptEvent &event)
{
    switch (event.kind) {
    case ScriptEvent::Kind::Click:
        window->click(event.name);
        break;
    case ScriptEvent::Kind::DoubleClick:
        window->doubleClick(event.name);
        break;
    case ScriptEvent::Kind::Tick:
        replayClock.play(event.reading);
        window->TimerTimer();
        break;
    }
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
        if (auto *timer = window->findChild<QTimer *>(u"Timer"_s))
            timer->start();
    }
    emit finished();
}

// While the script plays, the operator's input does not reach the console:
// only the wheel, to scroll the journal, and the close box get through.
bool Replayer::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride)
        return true;
    return event->spontaneous() && isOperatorInput(event->type());
}

} // namespace rbu::console
