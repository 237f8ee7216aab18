// Runs a scenario script against the console core: operator clicks, clock
// steps and reads of the console's state, one command a line. The runner owns
// a simulated clock whose wall time and monotonic time move together; it
// writes the journal lines, the answers to `get` and its own notes to one
// output, in the order they happen.
#pragma once

#include "console.h"
#include "query.h"
#include "scriptreader.h"

#include <QDateTime>
#include <QString>
#include <QStringEncoder>

#include <csignal>
#include <cstdio>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rbu::sim
{

// The simulated local time, so many milliseconds after the start. The local
// time zone is read as the C library reads it (and the window's clock with
// it), whatever TZ names: a zone, a file, ":file", a "right/" zone with leap
// seconds, a POSIX rule. The start is converted once (mktime); after that the
// clock adds the offset in force, which it asks the C library for only when
// it may have changed (localtime_r an hour ahead, and the second of a change
// found by halving): converting local time on every tick would cost more than
// the tick itself.
class SimulatedWallClock
{
public:
    explicit SimulatedWallClock(const QDateTime &localStart);
    QDateTime at(qint64 elapsedMs);
    // The elapsed time, later than `elapsedMs`, before which the offset in
    // force at `elapsedMs` holds for sure: where it changes, or a day on.
    qint64 sameOffsetUntil(qint64 elapsedMs);

    // Local time minus UTC at that second, leap seconds included, as
    // localtime_r gives it.
    static qint64 localOffset(qint64 utcSeconds);

private:
    void findOffset(qint64 utcSeconds);

    qint64 startUtcMs = 0;
    qint64 offsetSeconds = 0;
    // The offset holds for the UTC seconds [validFrom, validUntil).
    qint64 validFrom = 0;
    qint64 validUntil = 0;
};

// What a script did to the console, one event at a time: for whoever shows
// the same events elsewhere (the window replaying a script).
struct ScriptEvent {
    enum class Kind { Click, DoubleClick, Tick, Set };
    Kind kind = Kind::Tick;
    QString name; // a click's component or menu item; the field a `set` sets
    bool delivered = true; // a click: taken by the console (in a check, by one that never ticked)
    ClockReading reading; // a tick: the clocks it read
    // A check's ticks: so many, one second apart on both clocks, `reading`
    // the first one's. A run tells each tick apart.
    qint64 ticks = 1;
    int value = 0; // a `set`: the value it gave the field
};

class ScenarioRunner
{
public:
    // `out`: where the journal lines, the answers to `get` and the notes go;
    // none prints nothing (a reader of the events, a check).
    ScenarioRunner(const QDateTime &start, const QLocale &locale, std::FILE *out = nullptr);

    // Runs commands until the input ends or the exit menu item is clicked.
    // Stops at the first error and returns it; output written before it stays.
    // A failure to read the script or to write the output is an error too, as
    // is the word to stop (see stopWhen); the output is flushed in every case.
    // The lines are read as ScriptLines reads them: a recording's line cut by
    // a crash ends the run with a note, damage is an error.
    std::optional<ScenarioError> run(ScriptReader &in);
    std::optional<ScenarioError> run(std::istream &in);

    // From now on every line is read and checked as a run would (the same
    // errors), but no tick is played: the console's tick does not run, and
    // the observer hears of each `tick N` once, with its count. Nothing is
    // printed. A script's every line checked at once, whatever it asks of
    // the clock: before a replay at the window.
    void checkWithoutTicks() { checking = true; }

    // The run stops between two commands, or between two ticks of one
    // command, once `*flag` is non-zero (set by a signal handler).
    void stopWhen(const volatile std::sig_atomic_t *flag) { stopFlag = flag; }

    // One line of a script. Returns an error text for a malformed command.
    std::optional<QString> execute(QStringView line);
    // The same for a line as its bytes: a `tickat` in the window's form is
    // read in place, any other line as text.
    std::optional<QString> runLine(std::string_view line);
    bool finished() const { return exitClicked; }

    // Bounds the ticks of the whole run: a `tick` that would pass the limit
    // stops the run with an error instead. rbu-sim sets none, since one line may
    // rightly ask for 2147483647 ticks; the fuzzer sets one so that every input
    // ends in good time.
    void limitTicks(qint64 most) { tickLimit = most; }

    const ConsoleCore &console() const { return core; }
    // The locale of the console: the one given, or the one the script's
    // `startat` line names.
    const QLocale &locale() const { return scriptLocale; }
    // The line of a recording that a crash cut off, where the run stopped.
    std::optional<long long> cutOffLine() const { return cutLine; }
    // Called after every click, double-click and tick the script makes.
    void observe(std::function<void(const ScriptEvent &)> observer)
    {
        watcher = std::move(observer);
    }
    // Called once each click, double-click and tick has taken effect, with the
    // journal lines it wrote; those lines then go to this reader in place of
    // the output. For a reader of the console's state after every event (the
    // reports), which needs the lines but not printed.
    void afterEach(std::function<void(const ScriptEvent &, const QStringList &journal)> observer)
    {
        settledWatcher = std::move(observer);
    }

    // A `tickat` line's readings, parsed by the caller: runs as the line would.
    std::optional<QString> tickAt(const ClockReading &reading);

private:
    std::optional<QString> click(QStringView name);
    std::optional<QString> doubleClick(QStringView name);
    std::optional<QString> get(QStringView expression);
    std::optional<QString> set(QStringView argument);
    void tick();
    void skipTicks(qint64 count);
    QDateTime wallAt(qint64 atMs);
    void runTick(const ClockReading &reading);
    // The commands of a recording (recording.cpp).
    std::optional<QString> startAt(QStringView argument, bool first);
    std::optional<QString> tickAt(QStringView argument);
    void notify(const ScriptEvent &event);
    void settle(const ScriptEvent &event);
    void flushJournal();
    void print(const QString &text);
    bool mustStop() const { return outputError != 0 || (stopFlag && *stopFlag != 0); }
    std::optional<ScenarioError> stopped(long long lineNo) const;

    SimulatedWallClock wallClock;
    qint64 elapsedMs = 0;
    std::optional<QDateTime> wallAnchor; // the wall reading of the latest `tickat`
    qint64 wallBaseMs = 0; // the elapsed time it was read at
    QLocale scriptLocale;
    ConsoleCore core;
    std::FILE *out;
    // Every line printed goes through one buffer: a week's journal is
    // hundreds of thousands of lines.
    QStringEncoder toUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> printed;
    bool exitClicked = false;
    qint64 ticksRun = 0;
    std::optional<qint64> tickLimit;
    const volatile std::sig_atomic_t *stopFlag = nullptr;
    int outputError = 0; // errno of the first failed write
    bool commandSeen = false;
    bool checking = false;
    std::optional<long long> cutLine;
    std::function<void(const ScriptEvent &)> watcher;
    std::function<void(const ScriptEvent &, const QStringList &)> settledWatcher;
};

// The value of a `get`, as the scenario output writes it.
QString formatValue(const Value &value);

// How much of a text a message quotes: about 80 characters with an
// ellipsis, or all of it.
enum class Quote { Cut, Whole };

// A piece of a script line fit to quote in an error message: control
// characters written as \xNN, and cut to about 80 characters with an ellipsis
// unless the whole is asked for.
QString printable(QStringView text, Quote length = Quote::Cut);

// A file name for a message: as printable() writes it when it is valid UTF-8,
// else with every byte outside printable ASCII written as \xNN.
QString printableName(const QByteArray &name, Quote length = Quote::Cut);

// A count or a duration of a script: decimal digits only, 0 to 2147483647.
std::optional<qint64> parseCount(QStringView text);

// Decimal digits only, at most `mostDigits` of them (at most 18).
std::optional<qint64> parseDigits(QStringView text, qsizetype mostDigits);

// Splits "word rest" at the first run of blanks; the rest without its blanks.
std::pair<QStringView, QStringView> splitWord(QStringView line);

} // namespace rbu::sim
