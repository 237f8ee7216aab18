// rbu-report's figures, worked out by hand from the plant's rules and compared
// with what the report reads off the console core: doses and kilograms in
// manual and automatic mode, a dose tared away, a gate closed half-way, a
// bunker run empty and switched, a batch split by the period's edge, two
// recordings that overlap, a recording cut short. Then the program itself:
// the CSV files read back, the PDF read back with pdftotext, and bad files.
#include "celltext.h"
#include "chartdata.h"
#include "merge.h"
#include "period.h"
#include "shiftrecording.h"
#include "writers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace rbu::report;

namespace
{

// Recordings in this test start at 08:00 Moscow time, and the period's
// limits are read as local time: the test runs in that zone.
const QByteArray Zone = "Europe/Moscow";

struct Line {
    QString when;
    QString message;
    bool beforeFirstTick;
};

class Collected final : public ReportSink
{
public:
    void journal(const JournalEntry &entry) override
    {
        lines.push_back({entry.when.text(), entry.message.toString(), entry.beforeFirstTick});
    }
    std::vector<Line> lines;
};

struct Outcome {
    Figures figures;
    Collected journal;
    ReplayResult replay;
};

std::unique_ptr<Outcome> report(const QStringList &files, const Period &period = {})
{
    auto outcome = std::make_unique<Outcome>();
    QByteArrayList names;
    for (const QString &file : files)
        names << QFile::encodeName(file);
    FoundRecordings found = findRecordings(names);
    outcome->replay = mergeRecordings(found, period, outcome->figures, outcome->journal);
    return outcome;
}

// A bound of the period as --from and --to read it: the recordings' local time.
PeriodBound bound(const QString &text) { return std::get<PeriodBound>(parsePeriodBound(text)); }

// --from and --to; either may be empty.
Period periodOf(const QString &from, const QString &to)
{
    Period period;
    if (!from.isEmpty())
        period.from = bound(from);
    if (!to.isEmpty())
        period.to = bound(to);
    return period;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

const QByteArray Start = "startat 2026-12-15T08:00:00.000 ru_RU\n";

// `tickat` lines as the window writes them, one a second from 08:00:first to
// 08:00:last (Moscow time), for a console started `startedAt` seconds after 08:00.
QByteArray ticksAt(int first, int last, int startedAt = 0)
{
    QByteArray lines;
    for (int s = first; s <= last; ++s)
        lines += "tickat 2026-12-15T08:" + QByteArray::number(s / 60).rightJustified(2, '0') + ':'
            + QByteArray::number(s % 60).rightJustified(2, '0') + ".000+03:00 "
            + QByteArray::number((s - startedAt) * 1000) + '\n';
    return lines;
}

// The first batch of the automatic cycle: doses ready at ticks 11, 16, 26;
// the discharge starts at 26 and the three scales empty at 32, 35 and 40
// (the first load); the second load at 80; the mixer gate opens at 80 and
// closes on the first tick more than five seconds later, 86: one batch.
const QByteArray FirstBatch = Start + "click StartingPanel\ntick 86\n";

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", Zone);
        tzset();
    }

    void figures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<qint64>>("doses");
        QTest::addColumn<QList<double>>("kg");
        QTest::addColumn<qint64>("loads");
        QTest::addColumn<qint64>("batches");

        // 11 ticks fill 110 kg; the gate takes 20 a tick: 90 ... 10, then the
        // last 10 on the sixth tick.
        QTest::newRow("manual cement dose") << Start
                + "click CementStartPanel\ntick 11\nclick CementBoltInPanel\ntick 6\n"
                  "click CementBoltOutPanel\n"
                                            << QString() << QString() << QList<qint64>{1, 0, 0}
                                            << QList<double>{110, 0, 0} << qint64{0} << qint64{0};
        // 160 kg in 16 ticks, out in 8 steps of 20 and a ninth that finds 0.
        QTest::newRow("manual water dose")
            << Start + "click WaterStartPanel\ntick 16\nclick WaterBoltInPanel\ntick 9\n"
            << QString() << QString() << QList<qint64>{0, 1, 0} << QList<double>{0, 160, 0}
            << qint64{0} << qint64{0};
        // 2600 kg in 26 ticks, off the weighing conveyor 200 a tick: 13
        // steps, and a fourteenth that finds 0.
        QTest::newRow("manual inert dose")
            << Start + "click InertStartPanel\ntick 26\nclick WeightTrnsprtStartPanel\ntick 14\n"
            << QString() << QString() << QList<qint64>{0, 0, 1} << QList<double>{0, 0, 2600}
            << qint64{0} << qint64{0};
        // The tare zeroes the scale: nothing left it through the gate.
        QTest::newRow("dose tared away") << Start
                + "click CementStartPanel\ntick 11\nclick CementTaraPanel\n"
                  "click CementBoltInPanel\ntick 6\nclick CementBoltOutPanel\n"
                                         << QString() << QString() << QList<qint64>{0, 0, 0}
                                         << QList<double>{0, 0, 0} << qint64{0} << qint64{0};
        // Three steps of 20 before the gate closes; 50 kg stay on the scale.
        QTest::newRow("gate closed half-way") << Start
                + "click CementStartPanel\ntick 11\nclick CementBoltInPanel\ntick 3\n"
                  "click CementBoltOutPanel\ntick 5\n"
                                              << QString() << QString() << QList<qint64>{0, 0, 0}
                                              << QList<double>{60, 0, 0} << qint64{0} << qint64{0};
        // ... and opened again: 30, 10, then the last 10: the dose is out.
        QTest::newRow("gate closed half-way and opened again")
            << Start
                + "click CementStartPanel\ntick 11\nclick CementBoltInPanel\ntick 3\n"
                  "click CementBoltOutPanel\ntick 5\nclick CementBoltInPanel\ntick 3\n"
            << QString() << QString() << QList<qint64>{1, 0, 0} << QList<double>{110, 0, 0}
            << qint64{0} << qint64{0};
        // All three by hand make a load.
        QTest::newRow("manual load") << Start
                + "click CementStartPanel\nclick WaterStartPanel\nclick InertStartPanel\n"
                  "tick 26\nclick CementBoltInPanel\nclick WaterBoltInPanel\n"
                  "click WeightTrnsprtStartPanel\ntick 14\n"
                                     << QString() << QString() << QList<qint64>{1, 1, 1}
                                     << QList<double>{110, 160, 2600} << qint64{1} << qint64{0};
        QTest::newRow("automatic first batch")
            << FirstBatch << QString() << QString() << QList<qint64>{2, 2, 2}
            << QList<double>{220, 320, 5200} << qint64{2} << qint64{1};
        // The period ends at tick 30: the first discharge (ticks 27 to 40) is
        // cut after three steps of each scale.
        QTest::newRow("discharge split by the period's end")
            << FirstBatch << QString() << u"2026-12-15T08:00:30"_s << QList<qint64>{0, 0, 0}
            << QList<double>{60, 60, 600} << qint64{0} << qint64{0};
        // From tick 50: the second load (discharged at ticks 67 to 80) and
        // the batch shipped at 86; the first load is outside.
        QTest::newRow("batch split by the period's start")
            << FirstBatch << u"2026-12-15T08:00:50"_s << QString() << QList<qint64>{1, 1, 1}
            << QList<double>{110, 160, 2600} << qint64{1} << qint64{1};
        // Up to tick 85: both loads, the mixer gate still open: no batch.
        QTest::newRow("batch after the period's end")
            << FirstBatch << QString() << u"2026-12-15T08:01:26"_s << QList<qint64>{2, 2, 2}
            << QList<double>{220, 320, 5200} << qint64{2} << qint64{0};
    }

    void figures()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<qint64>, doses);
        QFETCH(QList<double>, kg);
        QFETCH(qint64, loads);
        QFETCH(qint64, batches);
        QTemporaryDir dir;
        const auto outcome = report({writeFile(dir, u"r.rbu"_s, script)}, periodOf(from, to));
        const PlantFigures &total = outcome->figures.total;
        for (std::size_t i = 0; i < rbu::DispenserCount; ++i) {
            QCOMPARE(total.dispensers.at(i).doses, doses.at(static_cast<qsizetype>(i)));
            QCOMPARE(total.dispensers.at(i).kg, kg.at(static_cast<qsizetype>(i)));
        }
        QCOMPARE(total.loads, loads);
        QCOMPARE(total.batches, batches);
        const PlantFigures &recipe = outcome->figures.recipes.at(loadedRecipe()).plant;
        QCOMPARE(recipe.batches, batches);
        QCOMPARE(recipe.dispensers.at(0).kg, kg.at(0));
    }

    // Each batch's composition, followed through the discharge steps and the
    // loads since the mixer's gate last closed; the per-batch figures over
    // the batches that left the mixer in the period only, the rest apart.
    void batchTickets_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("tickets"); // began, shipped, loads, kg of each, split
        QTest::addColumn<qint64>("finished");
        QTest::addColumn<QList<double>>("perBatch"); // empty: no batch finished
        QTest::addColumn<qint64>("loadsApart");
        const QString first = u"08:00:27 08:01:26 2 220 320 5200"_s;
        QTest::newRow("automatic first batch")
            << FirstBatch << QString() << QString() << QStringList{first + u" whole"_s} << qint64{1}
            << QList<double>{220, 320, 5200} << qint64{0};
        // The first load was discharged before the period: the ticket shows
        // the whole batch, marked, and it counts as finished.
        QTest::newRow("batch split by the period's start")
            << FirstBatch << u"2026-12-15T08:00:50"_s << QString()
            << QStringList{first + u" began before"_s} << qint64{1} << QList<double>{220, 320, 5200}
            << qint64{0};
        // Both loads in the period, the gate closed at its end: listed,
        // marked, and no finished batch of the period.
        QTest::newRow("batch shipped after the period's end")
            << FirstBatch << QString() << u"2026-12-15T08:01:26"_s
            << QStringList{first + u" shipped after"_s} << qint64{0} << QList<double>{}
            << qint64{2};
        // A batch, then a manual load left in the mixer: a batch is still
        // 220, 320 and 5200 kg, the load apart.
        QTest::newRow("a load left in the mixer")
            << FirstBatch
                + "click StopPanel\ntick 2\nclick CementStartPanel\nclick WaterStartPanel\n"
                  "click InertStartPanel\ntick 26\nclick CementBoltInPanel\n"
                  "click WaterBoltInPanel\nclick WeightTrnsprtStartPanel\ntick 14\n"
            << QString() << QString() << QStringList{first + u" whole"_s} << qint64{1}
            << QList<double>{220, 320, 5200} << qint64{1};
    }

    void batchTickets()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, tickets);
        QFETCH(qint64, finished);
        QFETCH(QList<double>, perBatch);
        QFETCH(qint64, loadsApart);
        QTemporaryDir dir;
        const auto outcome = report({writeFile(dir, u"r.rbu"_s, script)}, periodOf(from, to));
        QStringList got;
        outcome->figures.batches.forEach([&got](const BatchTicket &b) {
            static const std::map<BatchTicket::Split, QString> splits{
                {BatchTicket::Split::None, u"whole"_s},
                {BatchTicket::Split::BeganBefore, u"began before"_s},
                {BatchTicket::Split::ShippedAfter, u"shipped after"_s}};
            QStringList fields{
                b.began.text().sliced(9), b.shipped.text().sliced(9), QString::number(b.loads)};
            for (const double kg : b.kg)
                fields << QString::number(kg);
            got << fields.join(u' ') + u' ' + splits.at(b.split);
            // The recipe's load is what the automatic cycle weighs.
            for (std::size_t i = 0; i < rbu::DispenserCount; ++i)
                QCOMPARE(b.kg.at(i), loadedRecipeLoad().at(i) * static_cast<double>(b.loads));
        });
        QCOMPARE(got, tickets);
        const RecipeFigures &recipe = outcome->figures.recipes.at(loadedRecipe());
        QCOMPARE(recipe.plant.batches, finished);
        for (qsizetype i = 0; i < perBatch.size(); ++i)
            QCOMPARE(recipe.finished.kg.at(static_cast<std::size_t>(i))
                    / static_cast<double>(recipe.plant.batches),
                perBatch.at(i));
        QCOMPARE(recipe.plant.loads - recipe.finished.loadsInPeriod, loadsApart);
    }

    // The charts' bars are of a round width, a whole number of the bins the
    // figures were kept in, and a few dozen at the most.
    void barWidth_data()
    {
        QTest::addColumn<qint64>("binMinutes");
        QTest::addColumn<qint64>("spanMinutes");
        QTest::addColumn<qint64>("barMinutes");
        QTest::newRow("twelve minutes") << qint64{1} << qint64{12} << qint64{1};
        QTest::newRow("an eight-hour shift") << qint64{1} << qint64{480} << qint64{15};
        QTest::newRow("a shift kept in ten-minute bins") << qint64{10} << qint64{480} << qint64{30};
        QTest::newRow("a month") << qint64{30} << qint64{30} * 1440 << qint64{1440};
        QTest::newRow("a year") << qint64{1440} << qint64{365} * 1440 << qint64{10080};
    }

    void barWidth()
    {
        QFETCH(qint64, binMinutes);
        QFETCH(qint64, spanMinutes);
        QFETCH(qint64, barMinutes);
        constexpr qint64 Minute = 60'000;
        QCOMPARE(barWidthMs(binMinutes * Minute, spanMinutes * Minute, 36), barMinutes * Minute);
    }

    void roundScale_data()
    {
        QTest::addColumn<double>("most");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("step");
        QTest::newRow("nothing") << 0.0 << 1.0 << 1.0;
        QTest::newRow("a dose of aggregates") << 2600.0 << 3000.0 << 1000.0;
        QTest::newRow("a few batches") << 3.0 << 3.0 << 1.0;
        QTest::newRow("a minute in alarm") << 1.17 << 1.5 << 0.5;
        QTest::newRow("cement of a quarter hour") << 2420.0 << 3000.0 << 1000.0;
    }

    void roundScale()
    {
        QFETCH(double, most);
        QFETCH(double, top);
        QFETCH(double, step);
        const Scale scale = rbu::report::roundScale(most, 4);
        QCOMPARE(scale.top, top);
        QCOMPARE(scale.step, step);
    }

    // Bunker 1 gives three doses and runs out on the seventh tick of the
    // fourth (tick 119, 70 kg on the scale); the operator switches to bunker 2
    // and restarts the cement at 08:02:10: the alarm lasted 11 s.
    void emptyBunkerSwitched_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<qint64>("seconds");
        const QByteArray ranOut = Start + "click StartingPanel\ntick 119\n";
        QTest::newRow("switched") << ranOut
                + "tick 11\nclick CmntBunk2LavelPanel\nclick CementStartPanel\ntick 5\n"
                                  << QString() << u"15.12.26 08:02:10"_s << qint64{11};
        QTest::newRow("restarted on the empty bunker first")
            << ranOut
                + "tick 3\nclick CementStartPanel\ntick 8\nclick CmntBunk2LavelPanel\n"
                  "click CementStartPanel\ntick 5\n"
            << QString() << u"15.12.26 08:02:10"_s << qint64{11};
        QTest::newRow("open at the end of the recording") << ranOut + "tick 30\n"
                                                          << QString() << QString() << qint64{30};
        QTest::newRow("open at the end of the period")
            << ranOut + "tick 11\nclick CmntBunk2LavelPanel\nclick CementStartPanel\ntick 5\n"
            << u"2026-12-15T08:02:05"_s << QString() << qint64{6};
    }

    void emptyBunkerSwitched()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, to);
        QFETCH(QString, ended);
        QFETCH(qint64, seconds);
        QTemporaryDir dir;
        Period period;
        if (!to.isEmpty())
            period.to = bound(to);
        const auto outcome = report({writeFile(dir, u"r.rbu"_s, script)}, period);
        std::vector<Alarm> alarms;
        forEachAlarmIn(
            outcome->figures.alarms, period, [&alarms](const Alarm &a) { alarms.push_back(a); });
        QCOMPARE(alarms.size(), std::size_t{1});
        QCOMPARE(alarms.front().began.text(), u"15.12.26 08:01:59"_s);
        QCOMPARE(alarms.front().bunker, 1);
        QCOMPARE(alarms.front().ended ? alarms.front().ended->text() : QString(), ended);
        QCOMPARE(alarms.front().seconds(), seconds);
    }

    // Two consoles at once: a cement dose from 08:00, a water dose from
    // 08:00:05. Their journals interleave by time; the figures add up.
    void overlappingRecordings()
    {
        QTemporaryDir dir;
        const QString cement = writeFile(dir, u"b.rbu"_s,
            Start + "click CementStartPanel\n" + ticksAt(1, 11) + "click CementBoltInPanel\n"
                + ticksAt(12, 17));
        const QString water = writeFile(dir, u"a.rbu"_s,
            "startat 2026-12-15T08:00:05.000 ru_RU\nclick WaterStartPanel\n" + ticksAt(6, 21, 5)
                + "click WaterBoltInPanel\n" + ticksAt(22, 30, 5));
        const auto outcome = report({water, cement});
        QCOMPARE(outcome->figures.total.dispensers.at(0).kg, 110.0);
        QCOMPARE(outcome->figures.total.dispensers.at(1).kg, 160.0);
        const std::vector<Line> &lines = outcome->journal.lines;
        const QStringList expected{u"15.12.26 08:00:00 Вкл. терминал ЦЕМЕНТ (руч.режим)"_s,
            u"15.12.26 08:00:05 Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)"_s,
            u"15.12.26 08:00:11 Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s,
            u"15.12.26 08:00:11 Откл. терминал ЦЕМЕНТ (руч.режим)"_s,
            u"15.12.26 08:00:11 Откр.задвижка терминала ЦЕМЕНТ (руч.режим)."_s,
            u"15.12.26 08:00:21 Загружено 160кГ ВОДЫ + ДОБАВКИ (руч.режим)"_s,
            u"15.12.26 08:00:21 Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)"_s,
            u"15.12.26 08:00:21 Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)."_s};
        QStringList got;
        for (const Line &l : lines)
            got << l.when + u' ' + l.message;
        QCOMPARE(got, expected);
        QVERIFY(lines.at(0).beforeFirstTick);
        QVERIFY(lines.at(1).beforeFirstTick);
        QVERIFY(!lines.at(2).beforeFirstTick);
    }

    // An alarm's length is the monotonic clock's: a wall clock set back or
    // forward during it, or ticks late by milliseconds, change its stamps and
    // never its length. Bunker 1 runs empty at tick 119 (08:01:59); the
    // operator answers 21 ticks later, and the wall clock moves from tick 120.
    void alarmLengthByTheMonotonicClock_data()
    {
        QTest::addColumn<qint64>("wallShiftMs");
        QTest::addColumn<bool>("oscillating"); // the shift on even ticks, its opposite on odd
        QTest::addColumn<qint64>("lateOnOddTicksMs");
        QTest::addColumn<QString>("ended");
        constexpr qint64 Hour = 3'600'000;
        // The answer comes at tick 140, an even one.
        QTest::newRow("clocks together")
            << qint64{0} << false << qint64{0} << u"15.12.26 08:02:20"_s;
        QTest::newRow("wall clock set back an hour")
            << -Hour << false << qint64{0} << u"15.12.26 07:02:20"_s;
        QTest::newRow("wall clock set forward a day")
            << 24 * Hour << false << qint64{0} << u"16.12.26 08:02:20"_s;
        QTest::newRow("wall clock jumping two days either way")
            << 48 * Hour << true << qint64{0} << u"17.12.26 08:02:20"_s;
        QTest::newRow("ticks late by milliseconds")
            << qint64{0} << false << qint64{18} << u"15.12.26 08:02:20"_s;
    }

    void alarmLengthByTheMonotonicClock()
    {
        QFETCH(qint64, wallShiftMs);
        QFETCH(bool, oscillating);
        QFETCH(qint64, lateOnOddTicksMs);
        QFETCH(QString, ended);
        constexpr int AnswerAfter = 21;
        rbu::test::ShiftPlan plan;
        plan.ticks = 150;
        plan.answerAfter = AnswerAfter;
        plan.wallAhead = [=](int t) {
            if (t < 120)
                return qint64{0};
            return oscillating && t % 2 == 1 ? -wallShiftMs : wallShiftMs;
        };
        plan.late = [=](int t) { return t % 2 == 1 ? lateOnOddTicksMs : 0; };
        QTemporaryDir dir;
        const auto outcome
            = report({writeFile(dir, u"r.rbu"_s, rbu::test::automaticShift(plan).text)});
        std::vector<Alarm> alarms;
        forEachAlarmIn(
            outcome->figures.alarms, {}, [&alarms](const Alarm &a) { alarms.push_back(a); });
        QCOMPARE(alarms.size(), std::size_t{1});
        const Alarm &alarm = alarms.front();
        QCOMPARE(alarm.began.text(), u"15.12.26 08:01:59"_s);
        QVERIFY(alarm.ended);
        QCOMPARE(alarm.ended->text(), ended);
        QCOMPARE(alarm.seconds(), qint64{AnswerAfter});
        QCOMPARE(durationText(alarm.seconds()), u"0:00:21"_s);
    }

    // An alarm ends with the operator's cement start on a bunker that has
    // cement, whether the scale then fills or, the bunker having run empty
    // on the tick its dose completed, the dose was already full: the moment
    // the core's alarm (the Modbus map's bit) falls. An eight-hour automatic
    // shift, every empty bunker answered 10 s later.
    void alarmEndsWithTheRestart()
    {
        rbu::test::ShiftPlan plan;
        plan.ticks = 8 * 3600;
        plan.answerAfter = 10;
        const rbu::test::ShiftRecording shift = rbu::test::automaticShift(plan);
        QVERIFY(shift.answersOnAFullDose > 0);
        QTemporaryDir dir;
        const auto outcome = report({writeFile(dir, u"shift.rbu"_s, shift.text)});
        std::vector<Alarm> alarms;
        forEachAlarmIn(
            outcome->figures.alarms, {}, [&alarms](const Alarm &a) { alarms.push_back(a); });
        QCOMPARE(alarms.size(), shift.alarms.size());
        const auto at = [&plan](int tick) { return Moment::of(plan.start.addSecs(tick)).text(); };
        for (std::size_t i = 0; i < alarms.size(); ++i) {
            const auto [rose, fell] = shift.alarms[i];
            QCOMPARE(alarms[i].began.text(), at(rose));
            QVERIFY(alarms[i].ended);
            QCOMPARE(alarms[i].ended->text(), at(fell));
            QCOMPARE(alarms[i].seconds(), qint64{plan.answerAfter});
        }
    }

    // Two consoles run out of cement: the first alarm ends after the second,
    // and the alarms still come in the order they began.
    void overlappingAlarms()
    {
        QTemporaryDir dir;
        const QByteArray restart = "click CmntBunk2LavelPanel\nclick CementStartPanel\n";
        const QString first = writeFile(dir, u"first.rbu"_s,
            Start + "click StartingPanel\n" + ticksAt(1, 180) + restart + ticksAt(181, 185));
        const QString second = writeFile(dir, u"second.rbu"_s,
            "startat 2026-12-15T08:00:30.000 ru_RU\nclick StartingPanel\n" + ticksAt(31, 160, 30)
                + restart + ticksAt(161, 165, 30));
        const auto outcome = report({second, first});
        QStringList alarms;
        forEachAlarmIn(outcome->figures.alarms, {}, [&alarms](const Alarm &a) {
            alarms << a.began.text() + u' ' + (a.ended ? a.ended->text() : QString());
        });
        QCOMPARE(alarms,
            (QStringList{u"15.12.26 08:01:59 15.12.26 08:03:00"_s,
                u"15.12.26 08:02:29 15.12.26 08:02:40"_s}));
    }

    // A crash cut the last line: the recording counts up to the line before,
    // and the report says where it was cut. The gate opens after tick 11 and
    // takes 20 kg a tick; tick 17 takes the last 10.
    void cutRecording_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<double>("kg");
        QTest::addColumn<QString>("note");
        QTest::newRow("tickat without its newline")
            << QByteArray("tickat 2026-12-15T08:00:17.000+03:00 170") << 100.0
            << u"запись оборвана: строка 20 оборвана, учтено до 15.12.26 08:00:16"_s;
        QTest::newRow("NUL bytes of unwritten blocks")
            << QByteArray("tickat 2026-12-15T08:00:17.000+03:00 17000\n\0\0\0\n", 47) << 110.0
            << u"запись оборвана: строка 21 оборвана, учтено до 15.12.26 08:00:17"_s;
        QTest::newRow("whole") << QByteArray("tickat 2026-12-15T08:00:17.000+03:00 17000\n")
                               << 110.0 << QString();
    }

    void cutRecording()
    {
        QFETCH(QByteArray, tail);
        QFETCH(double, kg);
        QFETCH(QString, note);
        QByteArray script = Start + "click CementStartPanel\n" + ticksAt(1, 11)
            + "click CementBoltInPanel\n" + ticksAt(12, 16);
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"cut.rbu"_s, script + tail);
        const auto outcome = report({path});
        QCOMPARE(outcome->figures.total.dispensers.at(0).kg, kg);
        QVERIFY(!outcome->replay.failed);
        QStringList notes;
        for (const RecordingNote &n : outcome->replay.notes)
            notes << n.what;
        QCOMPARE(notes, note.isEmpty() ? QStringList() : QStringList{note});
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
