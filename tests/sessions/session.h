// Random operator sessions, reproducible from a seed: a generator that picks
// each next event from what the console lets the operator do at that moment,
// the clocks the session runs on, and the rbu-sim script that replays it.
#pragma once

#include "console.h"
#include "events.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <random>

namespace rbu::sessions
{

// The two clocks of a session: the monotonic one only moves forward, by the
// ticks' steps; the wall clock moves with it and can also be set back or
// forward on its own, as an operator or the time service would.
class SessionClock
{
public:
    explicit SessionClock(const QDateTime &localStart);

    ClockReading now() const;
    void step(qint64 ms) { elapsedMs += ms; }
    void shiftWall(qint64 ms) { wallOffsetMs += ms; }

private:
    QDateTime startUtc;
    QTimeZone zone;
    qint64 elapsedMs = 0;
    qint64 wallOffsetMs = 0;
};

enum class Action { Click, DoubleClick, Tick, WallJump };

struct Event {
    Action action = Action::Tick;
    QString name; // the component or menu item clicked
    qint64 ms = 0; // a tick's clock step, or a wall clock jump
    bool meantDisabled = false; // a click on a component that takes none now
};

QString describe(const Event &event);

// What a seed decides before the first event.
struct Plan {
    quint64 seed = 0;
    QDateTime start; // local, whole milliseconds
    QString localeName;
    // Ticks 1000 to 1100 ms apart and no wall clock jumps: rbu-sim replays
    // the session exactly. Otherwise ticks come 900 to 1100 ms apart, as a
    // real timer's do, and the wall clock jumps now and then.
    bool exactReplay = true;
    bool endsWithExit = false;
    // The operator's temperament: how often a click comes between ticks in
    // manual mode, and how soon the automatic cycle is stopped.
    double clickRate = 0.3;
    double commonStopRate = 0.002;
    double commonStartWeight = 1.5;
};

Plan planFor(quint64 seed, bool allowFreeClock = true);

class Generator
{
public:
    explicit Generator(const Plan &plan);

    // The next event, picked from what the console shows now.
    Event next(const ConsoleCore &core);
    Event exit() const;

private:
    bool chance(double p);
    qint64 between(qint64 low, qint64 high);
    std::optional<Event> refusedClick(const ConsoleCore &core);
    std::optional<Event> memoDoubleClick(const ConsoleCore &core, bool shownOnly);
    Event tick();
    Event wallJump(const ConsoleCore &core);
    Event automaticModeStep(const ConsoleCore &core);
    Event manualModeStep(const ConsoleCore &core);
    Event click(const QString &name) const;

    Plan plan;
    std::mt19937_64 rng;
};

// The session as an rbu-sim script: a header with the options that start it,
// then one command per event. Sessions on the free clock carry what rbu-sim
// cannot say (a wall clock jump, a tick sooner than 1000 ms) as comments and
// say in the header that the replay is not exact.
class ReplayScript
{
public:
    explicit ReplayScript(const Plan &plan);

    void add(const Event &event);
    void note(const QString &comment);
    const QStringList &lines() const { return text; }
    // The commands alone, for rbu-sim's runner.
    QStringList commands() const;
    QString toString() const { return text.join(u'\n') + u'\n'; }
    bool exact() const { return isExact; }

private:
    QStringList text;
    bool isExact = true;
};

QString startOption(const QDateTime &start);

} // namespace rbu::sessions
