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
#include <QLocale>
#include <QObject>
#include <QPointer>

#include <memory>
#include <variant>
#include <vector>

namespace rbu::console
{

class Panel;

struct LoadedScript {
    std::vector<sim::ScriptEvent> events;
    QLocale locale;
};

// Runs the script headless, as rbu-sim does, and keeps what it did. An error
// is worded as rbu-sim words it: "line N: WHAT", or "cannot read script:
// FILE".
std::variant<LoadedScript, QString> loadScript(const QString &path);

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

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleNext();
    void playNext();
    void release();
    void perform(const sim::ScriptEvent &event);
    void finish();
    qint64 dueMs(std::size_t index) const;

    LoadedScript script;
    std::vector<qint64> scriptTimes; // ms of script time at which each event happens
    double speed;
    ReplayClock replayClock;
    QPointer<TFrmMain> window;
    QString liveTitle;
    QString replayTitle;
    std::size_t next = 0;
    QElapsedTimer sinceStart;
    QPointer<Panel> pressed;
    bool isPlaying = false;
};

} // namespace rbu::console
