// Random operator sessions against the console core: every seed gives one
// session, the rules are checked after every event, and a session that rbu-sim
// can replay exactly is replayed through rbu-sim's runner, which must print the
// same journal and leave the console in the same state. A failing seed leaves
// its script in the temporary directory and names it.
//
// RBU_SESSION_SEED=N runs seed N alone; RBU_SESSION_SEEDS=N runs seeds 1 to N
// (the sanitizer build, ten times slower, runs fewer); RBU_TEST_LONG=1 runs
// millions of events.
#include "coreroutines.h"
#include "run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::sessions;

namespace
{

// How many consecutive seeds run from firstSeed, and how many events each session gets.
struct Workload {
    quint64 firstSeed;
    long long seeds;
    long long eventsPerSeed;
};

Workload workload()
{
    // An unset or non-numeric RBU_SESSION_SEED fails to parse, and then the other variables
    // decide.
    const QByteArray seed = qgetenv("RBU_SESSION_SEED");
    bool ok = false;
    const quint64 only = seed.toULongLong(&ok);
    if (ok)
        return {only, 1, 4000};
    // The long run is 1000 seeds of 5000 events each, five million events in all, and it takes
    // precedence over RBU_SESSION_SEEDS.
    if (qEnvironmentVariableIntValue("RBU_TEST_LONG") == 1)
        return {1, 1000, 5000};
    const int seeds = qEnvironmentVariableIntValue("RBU_SESSION_SEEDS", &ok);
    // ok is reused here: an unset, unparsable, zero or negative RBU_SESSION_SEEDS falls back to
    // 200 seeds.
    return {1, ok && seeds > 0 ? seeds : 200, 4000};
}

// Fewer seeds than this may miss a state by chance.
constexpr long long seedsToReachEveryState = 50;

// The states the sessions never reached: without them the sessions would have
// kept the rules by never getting anywhere.
QStringList unreached(const Tally &t)
{
    QStringList missing;
    // A count of zero over all seeds puts that state's name on the list.
    const auto need = [&missing](long long count, const QString &what) {
        if (count == 0)
            missing << what;
    };
    need(t.batches, u"a batch"_s);
    need(t.emptyBunkers, u"an empty bunker"_s);
    need(t.restarts, u"a restart after an empty bunker"_s);
    need(t.stopsMidCycle, u"a stop in the middle of the cycle"_s);
    need(t.refused, u"a click not delivered"_s);
    need(t.wallJumps, u"a wall clock jump"_s);
    // Each of the three channels must have been dosed by hand and discharged at least once.
    for (std::size_t i = 0; i < t.manualDoses.size(); ++i) {
        need(t.manualDoses[i], u"a manual dose of dispenser %1"_s.arg(i + 1));
        need(t.discharges[i], u"a discharge of dispenser %1"_s.arg(i + 1));
    }
    return missing;
}

QString summary(const Tally &t, long long seeds, long long replayed, qint64 ms)
{
    // Guards against a run under one millisecond, which would otherwise divide by zero.
    const double perSecond = ms > 0 ? double(t.events) * 1000.0 / double(ms) : 0.0;
    // The placeholders are filled in order, %1 to %23. The rate is passed as a double with
    // precision 0, so it prints as a whole number.
    return u"sessions: %1 seeds, %2 events (%3 ticks, %4 wall clock jumps), %5 rule checks; "
           "clicks delivered %6, not delivered %7; batches %8; empty bunkers %9, restarts "
           "%10; common starts %11, stops %12 (%13 mid-cycle); manual doses %14/%15/%16; "
           "discharges %17/%18/%19; journal lines %20; replayed through rbu-sim %21; "
           "%22 ms, %23 events/s"_s.arg(seeds)
               .arg(t.events)
               .arg(t.ticks)
               .arg(t.wallJumps)
               .arg(t.checks)
               .arg(t.delivered)
               .arg(t.refused)
               .arg(t.batches)
               .arg(t.emptyBunkers)
               .arg(t.restarts)
               .arg(t.commonStarts)
               .arg(t.commonStops)
               .arg(t.stopsMidCycle)
               .arg(t.manualDoses[0])
               .arg(t.manualDoses[1])
               .arg(t.manualDoses[2])
               .arg(t.discharges[0])
               .arg(t.discharges[1])
               .arg(t.discharges[2])
               .arg(t.journalLines)
               .arg(replayed)
               .arg(ms)
               .arg(perSecond, 0, 'f', 0);
}

} // namespace

class RandomSessions : public QObject
{
    Q_OBJECT

private slots:
    void sessionsKeepTheRules();
    void sessionsAcrossDaylightSaving_data();
    void sessionsAcrossDaylightSaving();
    void scriptSaysWhatRbuSimCannot();
    void brokenRuleIsFound_data();
    void brokenRuleIsFound();
    void strangeJournalLineIsFound_data();
    void strangeJournalLineIsFound();
    void catalogueCountsEveryCommand();
};

// Runs each seed in turn. Only sessions that kept every rule and have an exact plan are replayed
// through rbu-sim.
void RandomSessions::sessionsKeepTheRules()
{
    const Workload w = workload();
    QElapsedTimer clock;
    clock.start();
    Tally total;
    long long seedsRun = 0;
    long long replayed = 0;
    for (long long i = 0; i < w.seeds; ++i) {
        const quint64 seed = w.firstSeed + quint64(i);
        const Plan plan = planFor(seed);
        CoreTarget target(plan);
        SessionRun session(plan, target);
        auto fault = session.run(w.eventsPerSeed);
        if (!fault && plan.exactReplay) {
            fault = replayAgrees(session, target.core());
            ++replayed;
        }
        // The failing seed's tally is added before QFAIL, but QFAIL returns from the test, so no
        // summary is printed and later seeds do not run.
        total += session.tally();
        ++seedsRun;
        if (fault) {
            const QString path
                = saveFailure(session, *fault, QDir::tempPath(), u"tst_randomsessions"_s);
            QFAIL(qPrintable(u"seed %1: %2\nreplay: rbu-sim %3 (the script's first line has the "
                             "options); again: RBU_SESSION_SEED=%1"_s.arg(seed)
                                 .arg(*fault, path)));
        }
    }
    qInfo("%s", qPrintable(summary(total, seedsRun, replayed, clock.elapsed())));
    // A single seed, or any run under 50 seeds, skips this check, so RBU_SESSION_SEED alone never
    // fails for unreached states.
    if (seedsRun >= seedsToReachEveryState) {
        const QStringList missing = unreached(total);
        QVERIFY2(missing.isEmpty(), qPrintable(u"no session reached "_s + missing.join(u", "_s)));
    }
}

void RandomSessions::sessionsAcrossDaylightSaving_data()
{
    // Each row gives a zone and a local start shortly before that zone changes its offset.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("start"); // local, in that zone
    QTest::addColumn<QString>("locale");
    QTest::newRow("Berlin, clocks forward")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(1, 45)) << u"ru_RU"_s;
    QTest::newRow("Berlin, clocks back")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(1, 45))
        << u"de_DE"_s;
    QTest::newRow("New York, clocks forward")
        << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 8), QTime(1, 45))
        << u"en_US"_s;
}

// The local time jumps while the session runs: the ticks' wall time follows
// the zone, and rbu-sim's clock, which looks the offset up only at a change,
// agrees with it.
void RandomSessions::sessionsAcrossDaylightSaving()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, start);
    QFETCH(QString, locale);
    // Both the value and whether TZ was set are saved, so the guard can restore an unset TZ as
    // unset even when QFAIL returns early.
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Must be set before CoreTarget is built, because SessionClock takes the system zone in its
    // constructor.
    qputenv("TZ", zone);
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
    });
    for (const quint64 seed : {11ULL, 12ULL}) {
        // Passing false makes the plan exact, so there are no wall jumps and every session here is
        // replayed.
        Plan plan = planFor(seed, false);
        // Rebuilt from its date and time, so that it is read as local time in the zone just set.
        plan.start = QDateTime(start.date(), start.time());
        plan.localeName = locale;
        // Keeps the session from ending at an exit before it has ticked past the change of offset.
        plan.endsWithExit = false;
        CoreTarget target(plan);
        SessionRun session(plan, target);
        auto fault = session.run(5000);
        if (!fault)
            fault = replayAgrees(session, target.core());
        if (fault)
            QFAIL(qPrintable(u"seed %1 in %2: %3\nreplay: TZ=%2 rbu-sim %4"_s.arg(seed).arg(
                QString::fromLatin1(zone), *fault,
                saveFailure(session, *fault, QDir::tempPath(), u"tst_randomsessions"_s))));
        const QDateTime localEnd = target.core().state().CurTime.toLocalTime();
        // The offset at the end must differ from the offset at the start, proving the session
        // crossed the change rather than passing the replay by never reaching it.
        QVERIFY2(localEnd.offsetFromUtc() != plan.start.offsetFromUtc(),
            "the session did not cross the change of offset");
    }
}

void RandomSessions::scriptSaysWhatRbuSimCannot()
{
    Plan plan = planFor(7);
    plan.exactReplay = false;
    ReplayScript script(plan);
    // A 1040 ms step gives "advance 40" and "tick" and leaves the script exact. The wall jump
    // after it makes the script inexact, and the 950 ms tick adds a comment but still a "tick"
    // command.
    script.add({Action::Tick, {}, 1040, false});
    QVERIFY(script.exact());
    script.add({Action::Tick, {}, 1000, false});
    script.add({Action::Click, u"CementStartPanel"_s, 0, false});
    script.add({Action::WallJump, {}, -3'600'000, false});
    QVERIFY(!script.exact());
    script.add({Action::Tick, {}, 950, false});
    QCOMPARE(script.commands(),
        QStringList(
            {u"advance 40"_s, u"tick"_s, u"tick"_s, u"click CementStartPanel"_s, u"tick"_s}));
    QVERIFY(script.lines().first().startsWith(u"# rbu-sim --start "_s + startOption(plan.start)));
    QVERIFY(script.toString().contains(u"# here the wall clock was set back by 3600000 ms"_s));
    QVERIFY(script.toString().contains(u"# the next tick came 950 ms after the last one"_s));
}

// The checker must notice a console that breaks a rule; each row breaks one.
void RandomSessions::brokenRuleIsFound_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("found");
    // Each row pairs a breakage with a phrase the checker's message must contain.
    const std::pair<const char *, const char *> rows[] = {
        {"weight off its step", "fill steps"},
        {"bunker empty", "outside 1..79"},
        {"both pumps", "M2 and M3 run together"},
        {"macadam 2 alone", "without macadam 1"},
        {"sand with macadam", "sand gate is open together"},
        {"three loads in automatic mode", "more than two loads"},
        {"automatic mode without the common start", "common stop is active outside"},
        {"count readout", "count readout"},
        {"pump without filling", "not filling"},
    };
    for (const auto &[row, found] : rows)
        QTest::newRow(row) << QString::fromLatin1(row) << QString::fromUtf8(found);
}

void RandomSessions::brokenRuleIsFound()
{
    QFETCH(QString, breakage);
    QFETCH(QString, found);
    Plan plan = planFor(3);
    plan.localeName = u"ru_RU"_s;
    CoreTarget target(plan);
    ConsoleCore &core = target.core();
    InvariantChecker checker;
    // The fresh console passes first, so the fault found afterwards comes from the breakage alone.
    QVERIFY(!checker.steadyRules(core, false));
    PlantState &s = core.state();
    // Each breakage writes the plant state directly, bypassing the console's handlers. The
    // automatic-mode row runs the common start's click first and then sets the count.
    if (breakage == u"weight off its step")
        s.Weight[InertChannel] = 150;
    else if (breakage == u"bunker empty")
        s.CmntLavel[Bunker2] = 0;
    else if (breakage == u"both pumps")
        s.MotorM2On = s.MotorM3On = s.Dosing[WaterChannel] = true;
    else if (breakage == u"macadam 2 alone")
        s.Macadam2BoltOpen = s.Dosing[InertChannel] = true;
    else if (breakage == u"sand with macadam")
        s.SandBoltOpen = s.Macadam1BoltOpen = s.Dosing[InertChannel] = true;
    else if (breakage == u"three loads in automatic mode")
        core.StartingPanelClick(), s.PlumpCount[GeneralChannel] = 3;
    else if (breakage == u"automatic mode without the common start")
        s.AutoRegim = true;
    else if (breakage == u"count readout")
        s.PlumpCount[WaterChannel] = 1;
    else if (breakage == u"pump without filling")
        s.MotorM2On = true;
    const auto fault = checker.steadyRules(core, false);
    QVERIFY(fault.has_value());
    QVERIFY2(fault->contains(found), qPrintable(*fault));
}

// A command added to the component list or the menu is added to the
// journal's catalogue too, with the number of lines its click writes.
void RandomSessions::catalogueCountsEveryCommand()
{
    const QStringList uncounted = uncountedCommands();
    // The message names the file to edit, so that a failure says where the missing entry belongs.
    QVERIFY2(uncounted.isEmpty(),
        qPrintable(u"the journal's catalogue does not count the lines of "_s
            + uncounted.join(u", "_s) + u" (linesOfClicks() in tests/sessions/invariants.cpp)"_s));
}

// Lines that a console might write and the journal's catalogue does not
// allow, each handed over as if the click had written them.
void RandomSessions::strangeJournalLineIsFound_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("messages");
    // When true, the checker is handed a tick reading although no tick ran.
    QTest::addColumn<bool>("ticked"); // the checker believes a tick ran
    QTest::addColumn<QString>("found");
    QTest::newRow("not in the catalogue")
        << u"CementTaraPanel"_s << QStringList{u"Нажата кнопка ТАРА ЦЕМЕНТ!"_s} << false
        << u"not in the catalogue: \"Нажата кнопка ТАРА ЦЕМЕНТ!\""_s;
    QTest::newRow("automatic text in manual mode")
        << u"MixerBoltInPanel"_s << QStringList{u"Откр.задвижка СМЕСИТЕЛЯ"_s} << false
        << u"wrong mode"_s;
    QTest::newRow("weight without the stop line")
        << u"CementStopPanel"_s
        << QStringList{u"Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s,
               u"Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)"_s}
        << false << u"followed by its terminal's stop line"_s;
    QTest::newRow("weight without its suffix")
        << u"CementStopPanel"_s
        << QStringList{u"Загружено 110кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s}
        << false << u"other mode's suffix"_s;
    QTest::newRow("one line too many")
        << u"CementTaraPanel"_s
        << QStringList{u"Нажата кнопка ТАРА ЦЕМЕНТ."_s, u"Нажата кнопка ТАРА ЦЕМЕНТ."_s} << false
        << u"another number of journal lines"_s;
    QTest::newRow("stamp of no tick")
        << u"CementTaraPanel"_s << QStringList{u"Нажата кнопка ТАРА ЦЕМЕНТ."_s} << true
        << u"latest tick's stamp"_s;
}

void RandomSessions::strangeJournalLineIsFound()
{
    QFETCH(QString, click);
    QFETCH(QStringList, messages);
    QFETCH(bool, ticked);
    QFETCH(QString, found);
    Plan plan = planFor(5);
    plan.localeName = u"ru_RU"_s;
    CoreTarget target(plan);
    ConsoleCore &core = target.core();
    InvariantChecker checker;
    // Taken before the lines are written, so they count as output of the click being judged.
    const Before before{core.state(), core.display(), core.journalLineCount()};
    // The messages go straight into the journal without any click, and are then handed over as if
    // the named click had written them.
    for (const QString &m : messages)
        test::CoreRoutines::WriteJournal(core, m);
    const std::optional<ClockReading> tick = ticked
        ? std::optional<ClockReading>(ClockReading{plan.start.addSecs(1), Monotonic{1000}})
        : std::nullopt;
    const auto fault = checker.afterEvent(core, before, Event{Action::Click, click, 0, false},
        Delivery::Delivered, core.takeJournalLines(), tick);
    QVERIFY(fault.has_value());
    QVERIFY2(fault->contains(found), qPrintable(*fault));
}

QTEST_GUILESS_MAIN(RandomSessions)
#include "tst_randomsessions.moc"
