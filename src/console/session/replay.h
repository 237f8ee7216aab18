// Plays a script in the window: a recording of a session or a script written
// by hand, read by rbu-sim's own runner. Clicks are shown as they happen, the
// panel pushed in for a moment; ticks come at the script's pace times the
// speed asked for. The operator's mouse and keyboard do not act on the
// console while it plays; at the end the window goes on live from the state
// the script left.
#pragma once

#include "scenario.h"
#include "window/frmmain.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace rbu::console
{

class Panel;

// One event of a script; ticks that follow each other one second apart on
// both clocks (a `tick N`) are kept as one step, so that a script of a few
// bytes cannot ask for memory for two billion ticks.
struct ScriptStep {
    sim::ScriptEvent event;
    qint64 ticks = 1; // a tick: how many, `event.reading` the first one's

    // The clocks the tick `k` of the step reads.
    ClockReading reading(qint64 k) const;
};

struct LoadedScript {
    std::vector<ScriptStep> steps;
    QLocale locale;
    std::optional<long long> cutOffLine; // a recording's last line, cut by a crash
};

// Why a script cannot be played, worded and with the status as rbu-sim's:
// "line N: WHAT" (2), "cannot read script FILE: WHY" (2 when it cannot be
// opened, 3 when reading it failed).
struct ScriptFault {
    QString message;
    int status;
};

// Reads the script through rbu-sim's own line reader and runner, every line
// checked as rbu-sim checks it (the same messages), and keeps what it asks
// for; its ticks are counted, not played, so that a script of any length of
// time is ready at once. `name`: the file's name as given, in the file
// system's bytes; `shownName`: the same for a message. A FIFO is read once
// a process writes to it, after a word on standard error.
std::variant<LoadedScript, ScriptFault> loadScript(
    const QByteArray &name, const QString &shownName);

// Where `--until` stops a replay, as milliseconds on the script's monotonic
// clock: seconds from the start ("95", "95.5") or a clock time ("08:15:30",
// the first time the script's clock shows it, counted from its first tick).
// None for a text of neither form.
std::optional<qint64> stopTimeOf(const QString &text, const LoadedScript &script);

// Whether an event is the operator's input that a replay or an exercise's
// end holds off: a mouse button, a key, a context menu, a touch.
bool isOperatorInput(QEvent::Type type);

// The clock of a replaying window: the script's readings while it plays, then
// the system's wall clock and a monotonic clock that goes on from the last
// reading.
class ReplayClock
{
public:
    ReplayClock();
    // For the window; shares this clock's state.
    Clock clock() const;
    // What the window's next tick reads.
    void play(const ClockReading &next);
    void goLive();

private:
    struct State;
    std::shared_ptr<State> state;
};

class Replayer : public QObject
{
    Q_OBJECT

public:
    // A speed of 0: each event as soon as the window has shown the one before.
    static constexpr double AsFastAsPossible = 0;

    Replayer(LoadedScript loaded, double pace, const QString &scriptName, ReplayClock clock,
        TFrmMain &frm);

    // Starts playing once the event loop runs.
    void start();
    bool playing() const { return isPlaying; }

    // Plays as fast as the window draws up to `ms` on the script's clock and
    // stands still there, before the first tick past it, the operator's input
    // held; Space plays on (playOn), the Right arrow or N one tick on
    // (stepTick). Before start().
    void stopAt(qint64 ms) { stopMs = ms; }
    bool standing() const { return isStanding; }
    // From where it stands, on at the speed asked for.
    void playOn();
    // From where it stands, the next tick and the clicks up to the one after
    // it; then it stands still again.
    void stepTick();

signals:
    void finished();
    // It stands still, at stopAt's time or a tick on.
    void stopped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleNext();
    void playNext();
    void release();
    void perform();
    void advance();
    void finish();
    qint64 dueMs(std::size_t index, qint64 tick) const;
    bool pastStop() const;
    void standStill();

    LoadedScript script;
    std::vector<qint64> scriptTimes; // ms of script time at which each step begins
    double speed;
    ReplayClock replayClock;
    QPointer<TFrmMain> window;
    QString liveTitle;
    QString replayTitle;
    std::size_t next = 0; // the step
    qint64 nextTick = 0; // within a step of ticks
    QElapsedTimer sinceStart;
    QPointer<Panel> pressed;
    bool isPlaying = false;
    std::optional<qint64> stopMs; // where to stand still next
    bool isStanding = false;
    qint64 originMs = 0; // the script's time from which it plays at speed
    std::optional<ClockReading> lastTick; // the latest tick played
};

} // namespace rbu::console
