// The rules that hold between any two events of the console, whatever the
// operator did before: after every tick and after every click. A session runs
// the checker after each event; the first rule broken ends the session with a
// description of what was found.
#pragma once

#include "console.h"
#include "session.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace rbu::sessions
{

// What a session met on its way, for the summary line.
struct Tally {
    long long events = 0;
    long long checks = 0; // rules evaluated
    long long ticks = 0;
    long long delivered = 0; // clicks and double-clicks
    long long refused = 0; // clicks on disabled or hidden components
    long long wallJumps = 0;
    long long batches = 0; // batches shipped from the mixer
    long long emptyBunkers = 0; // "НЕТ ЦЕМЕНТА"
    long long restarts = 0; // cement restarted in automatic mode
    long long commonStarts = 0;
    long long commonStops = 0;
    long long stopsMidCycle = 0; // common stop with a discharge or the mixer timer running
    std::array<long long, 3> manualDoses{}; // doses weighed by hand, per channel
    std::array<long long, 3> discharges{}; // scales emptied, per channel
    long long journalLines = 0;

    Tally &operator+=(const Tally &other);
};

// The commands (click targets of the component list and the menu) whose
// journal lines the catalogue does not count: each must be added there.
QStringList uncountedCommands();

// Where the console stood just before an event: enough to judge the event.
struct Before {
    PlantState state;
    DisplayState display;
    int journalLines = 0;
};

class InvariantChecker
{
public:
    // Judges the console after `event`. `newLines` are the journal lines the
    // event produced, as handed over; `tick` the clock reading of the latest
    // tick, if there was one. Returns the first broken rule.
    std::optional<QString> afterEvent(const ConsoleCore &core, const Before &before,
        const Event &event, Delivery delivery, const QStringList &newLines,
        const std::optional<ClockReading> &tick);

    // The rules that hold between any two events, whatever the event was; a
    // fresh console must pass them. `ticked`: a tick has run.
    std::optional<QString> steadyRules(const ConsoleCore &core, bool ticked);

    Tally &tally() { return counts; }

private:
    bool rule(bool holds, const char *what);
    bool rule(bool holds, const QString &what);
    std::optional<QString> eventRules(const ConsoleCore &core, const Before &before,
        const Event &event, Delivery delivery, const QStringList &newLines,
        const std::optional<ClockReading> &tick);
    std::optional<QString> tickRules(
        const ConsoleCore &core, const Before &before, const ClockReading &tick);
    void count(const ConsoleCore &core, const Before &before, const Event &event, Delivery delivery,
        const QStringList &newLines);

    Tally counts;
    long long handedOver = 0;
    // A tare panel is drawn raised but not clickable from start-up until its
    // channel first sets it; from then on it is active or inactive.
    std::array<bool, 3> taraSet{};
    // A level bar keeps its laid-out size until its bunker's level is first
    // drawn: bunker 1's at start-up, bunker 2's on the first tick on which it
    // refills or feeds the cement dispenser.
    std::array<bool, 2> barDrawn{true, false};
    QString broken;
};

// Field-by-field differences, for a refused click (nothing may change) and for
// comparing two consoles driven the same way. Empty when equal.
QString stateDifferences(const PlantState &a, const PlantState &b);
QString displayDifferences(const DisplayState &a, const DisplayState &b);

} // namespace rbu::sessions
