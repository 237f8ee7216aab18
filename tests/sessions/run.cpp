/*
 * Drives one session event by event against a Target and checks it, then replays a finished exact
 * session through rbu-sim's runner and compares the two. SessionRun snapshots the console before
 * each event, delivers the event, records it in the replay script and the expected output, and
 * hands everything to the checker. CoreTarget keeps a SessionClock beside the console. SessionRun
 * steps its own expectedClock by the same amounts, so the tick reading the checker judges is
 * worked out independently of the target. sameConsole, linesOf and readLines serve the replay
 * comparison, and saveFailure writes out a failing seed's script.
 */
#include "run.h"

#include "scenario.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace rbu::sessions
{

using namespace Qt::StringLiterals;

// Uses the locale named in the plan, so a session and its rbu-sim replay (started with --locale
// from the same name) format alike.
CoreTarget::CoreTarget(const Plan &plan) : CoreTarget(plan, QLocale(plan.localeName)) { }

CoreTarget::CoreTarget(const Plan &plan, const QLocale &locale)
    : clock(plan.start), console(locale, Monotonic{0})
{
    // Runs the console's start-up here, so the fresh-console check in SessionRun::run already sees
    // a console that has been through FormCreate.
    console.FormCreate();
}

void CoreTarget::tick(qint64 stepMs)
{
    // Steps the clock before reading it, so the console gets the reading that includes this step:
    // after a first step of 1040 ms the monotonic reading is 1040.
    clock.step(stepMs);
    console.TimerTimer(clock.now());
}

SessionRun::SessionRun(const Plan &plan, Target &t)
    : planned(plan), target(t), picker(plan), replay(plan), expectedClock(plan.start)
{
}

std::optional<QString> SessionRun::run(long long count)
{
    // A console that breaks a rule before any event fails at once; with count 0 this is the only
    // check made.
    if (auto fault = checker.steadyRules(target.core(), false))
        return u"a fresh console: "_s + *fault;
    for (long long i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        // Only the last of count events can be the exit, and only when the plan asks for one; with
        // count 1 and endsWithExit the whole session is the exit click.
        const Event event
            = last && planned.endsWithExit ? picker.exit() : picker.next(target.core());
        if (auto fault = apply(event))
            return fault;
    }
    return std::nullopt;
}

std::optional<QString> SessionRun::apply(const Event &event)
{
    const ConsoleCore &core = target.core();
    // Taken before the event acts, so the checker can compare what changed against what the event
    // was allowed to change.
    const Before before{core.state(), core.display(), core.journalLineCount()};
    // Ticks and wall jumps always count as delivered; only clicks and double-clicks can come back
    // NotDelivered.
    Delivery delivery = Delivery::Delivered;
    switch (event.action) {
    case Action::Click:
        delivery = target.click(event.name);
        break;
    case Action::DoubleClick:
        delivery = target.doubleClick(event.name);
        break;
    case Action::Tick: {
        // The reading the tick must take, worked out here apart from the
        // target's own clock.
        expectedClock.step(event.ms);
        // lastTick stays set through later clicks and wall jumps, so afterEvent is always given
        // the newest tick's reading, and nullopt until the first tick.
        lastTick = expectedClock.now();
        target.tick(event.ms);
        break;
    }
    case Action::WallJump:
        // A wall jump moves both clocks' wall offsets but ticks neither, so the console only sees
        // it on the next tick.
        expectedClock.shiftWall(event.ms);
        target.shiftWall(event.ms);
        break;
    }
    // Refused clicks are recorded too, so rbu-sim replays them and prints the same not-delivered
    // note.
    replay.add(event);
    events.push_back(event);
    const QStringList lines = target.takeJournalLines();
    if (delivery == Delivery::NotDelivered)
        output << u"# not delivered: "_s + event.name;
    output += lines;

    auto fault = checker.afterEvent(core, before, event, delivery, lines, lastTick);
    // What the target shows beyond the core is only checked once the core itself has passed every
    // rule.
    if (!fault)
        fault = target.shownAgrees();
    if (fault)
        return u"after event %1 (%2): "_s.arg(checker.tally().events).arg(describe(event)) + *fault;
    return std::nullopt;
}

std::optional<QString> sameConsole(const ConsoleCore &a, const ConsoleCore &b)
{
    QStringList differences;
    // Each kind of difference is collected, so one comparison reports all of them joined by "; "
    // rather than only the first.
    if (const QString d = stateDifferences(a.state(), b.state()); !d.isEmpty())
        differences << d;
    if (const QString d = displayDifferences(a.display(), b.display()); !d.isEmpty())
        differences << d;
    if (a.journalLineCount() != b.journalLineCount())
        differences
            << u"journal lines: %1 / %2"_s.arg(a.journalLineCount()).arg(b.journalLineCount());
    if (a.closeRequested() != b.closeRequested())
        differences << u"close requested differs"_s;
    if (differences.isEmpty())
        return std::nullopt;
    return differences.join(u"; "_s);
}

namespace
{

// Deleter for unique_ptr, so the temporary file is closed on every return path of replayAgrees.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

QStringList linesOf(const QByteArray &bytes)
{
    // Example: "a\nb\n" gives ["a", "b"], "a\n\nb" keeps the empty middle line, and empty bytes
    // give an empty list.
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList readLines(std::FILE *file)
{
    // The runner wrote through this same FILE, so the buffer is flushed and the position rewound
    // first. On failure the single message line will not match the expected output and is reported
    // as the first differing line.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return {u"cannot read the output back"_s};
    QByteArray bytes;
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        bytes.append(buffer.data(), static_cast<qsizetype>(n));
    return linesOf(bytes);
}

std::optional<QString> replayAgrees(const SessionRun &session, const ConsoleCore &core)
{
    const std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    if (!out)
        return u"no temporary file for rbu-sim's output"_s;
    // Built from the same start and locale as the session's console, so the same commands should
    // produce the same journal.
    sim::ScenarioRunner runner(session.plan().start, QLocale(session.plan().localeName), out.get());
    long long lineNo = 0;
    for (const QString &line : session.script().commands()) {
        ++lineNo;
        // An exit reached before the last command means the replay would drop the remaining
        // commands, so it is reported as a fault.
        if (runner.finished())
            return u"rbu-sim stopped at the exit before line %1"_s.arg(lineNo);
        if (const auto error = runner.execute(line))
            return u"rbu-sim: command %1 (%2): %3"_s.arg(lineNo).arg(line, *error);
    }
    const QStringList printed = readLines(out.get());
    const QStringList &expected = session.expectedOutput();
    for (qsizetype i = 0; i < std::max(printed.size(), expected.size()); ++i) {
        const QString got = i < printed.size() ? printed[i] : u"<nothing>"_s;
        const QString want = i < expected.size() ? expected[i] : u"<nothing>"_s;
        if (got != want)
            return u"rbu-sim printed, at output line %1: %2, the session: %3"_s.arg(i + 1).arg(
                got, want);
    }
    // Checked only after the printed output matched line for line.
    if (auto difference = sameConsole(runner.console(), core))
        return u"rbu-sim left the console otherwise: "_s + *difference;
    return std::nullopt;
}

QString saveFailure(
    const SessionRun &session, const QString &fault, const QString &directory, const QString &test)
{
    // The file name comes from the seed alone, so a rerun of the same seed overwrites the earlier
    // file.
    QString path = QDir(directory).filePath(u"rbu-session-%1.rbu"_s.arg(session.plan().seed));
    QFile file(path);
    // When the file cannot be written, a parenthesised message is returned in place of a path, and
    // the caller prints it as it is.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return u"(could not write %1)"_s.arg(path);
    QString text = session.script().toString();
    // Every fault line becomes a comment, so the saved file stays a script that rbu-sim can run.
    for (const QString &line : fault.split(u'\n'))
        text += u"# "_s + line + u'\n';
    text += u"# the same session again: RBU_SESSION_SEED=%1 %2\n"_s.arg(session.plan().seed)
                .arg(test);
    file.write(text.toUtf8());
    return path;
}

} // namespace rbu::sessions
