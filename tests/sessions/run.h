// Runs a random session against a console (the core alone, or the window in
// front of it), checks the rules after every event, and keeps the script that
// replays it.
#pragma once

#include "invariants.h"
#include "session.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace rbu::sessions
{

// What a session acts on.
class Target
{
public:
    virtual ~Target() = default;
    virtual const ConsoleCore &core() const = 0;
    virtual Delivery click(const QString &name) = 0;
    virtual Delivery doubleClick(const QString &name) = 0;
    // Moves both clocks on by `stepMs`, then ticks.
    virtual void tick(qint64 stepMs) = 0;
    virtual void shiftWall(qint64 ms) = 0;
    // The journal lines the owner of the core has received since the last call.
    virtual QStringList takeJournalLines() = 0;
    // Whatever the target shows beyond the core agrees with it.
    virtual std::optional<QString> shownAgrees() { return std::nullopt; }
};

// The console core driven directly, as the scenario runner drives it.
class CoreTarget : public Target
{
public:
    explicit CoreTarget(const Plan &plan);
    // The window's console reads the user's locale rather than the plan's.
    CoreTarget(const Plan &plan, const QLocale &locale);
    const ConsoleCore &core() const override { return console; }
    ConsoleCore &core() { return console; }
    Delivery click(const QString &name) override { return rbu::click(console, name); }
    Delivery doubleClick(const QString &name) override { return rbu::doubleClick(console, name); }
    void tick(qint64 stepMs) override;
    void shiftWall(qint64 ms) override { clock.shiftWall(ms); }
    QStringList takeJournalLines() override { return console.takeJournalLines(); }

private:
    SessionClock clock;
    ConsoleCore console;
};

class SessionRun
{
public:
    SessionRun(const Plan &plan, Target &target);

    // Runs the plan's session of `count` events; stops at the first broken
    // rule and returns it.
    std::optional<QString> run(long long count);
    // One event, chosen by the caller.
    std::optional<QString> apply(const Event &event);

    const Plan &plan() const { return planned; }
    const ReplayScript &script() const { return replay; }
    // What rbu-sim prints for the script: the journal and its notes.
    const QStringList &expectedOutput() const { return output; }
    Tally &tally() { return checker.tally(); }
    Generator &generator() { return picker; }
    // Every event so far, in order.
    const std::vector<Event> &history() const { return events; }

private:
    Plan planned;
    Target &target;
    Generator picker;
    InvariantChecker checker;
    ReplayScript replay;
    QStringList output;
    std::vector<Event> events;
    std::optional<ClockReading> lastTick;
    SessionClock expectedClock;
};

// UTF-8 text as lines, without the line ends; a last line end makes no empty
// line after it.
QStringList linesOf(const QByteArray &bytes);
// All that was written to `file`, read back from its start as lines.
QStringList readLines(std::FILE *file);

// Replays the script through rbu-sim's runner and compares what it prints and
// where it leaves the console with the session. Only for an exact script.
std::optional<QString> replayAgrees(const SessionRun &session, const ConsoleCore &core);

// Both consoles in the same state, shown the same way.
std::optional<QString> sameConsole(const ConsoleCore &a, const ConsoleCore &b);

// The script, with the fault and how to run the seed again (`test`: the test
// program that ran it), written into `directory`; returns where.
QString saveFailure(
    const SessionRun &session, const QString &fault, const QString &directory, const QString &test);

} // namespace rbu::sessions
