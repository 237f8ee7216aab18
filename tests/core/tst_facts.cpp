// The plant's facts by name: what the reports, the Modbus map and the grader
// learn without reading the journal. Read through a cursor after every click
// and tick, as those rooms read them, each fact is seen once and the facts
// add up to the totals.
#include "testconsole.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

// Reads the console's facts after every event, as a room outside the core
// does, and keeps every one of them.
class FactReader
{
public:
    explicit FactReader(TestConsole &console) : c(console) { }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            c.tick();
            read();
        }
    }
    Delivery click(QStringView name)
    {
        const Delivery delivered = c.click(name);
        read();
        return delivered;
    }
    qsizetype count(FactKind kind) const
    {
        return std::count_if(
            seen.cbegin(), seen.cend(), [kind](const Fact &f) { return f.kind == kind; });
    }
    double kg(FactKind kind, int dispenser) const
    {
        double sum = 0;
        for (const Fact &f : seen)
            if (f.kind == kind && f.dispenser == dispenser)
                sum += f.kg;
        return sum;
    }
    const QList<Fact> &facts() const { return seen; }
    bool alarm() const { return c.core().facts().cementAlarm(); }
    const PlantTotals &totals() const { return c.core().facts().totals(); }

private:
    void read()
    {
        for (const Fact &f : c.core().facts().since(cursor))
            seen.push_back(f);
    }

    TestConsole &c;
    std::uint64_t cursor = 0;
    QList<Fact> seen;
};

// The automatic cycle from the common start: a batch is two loads of 110 kg
// of cement, 160 of water with additive and 2600 of inert components, and
// bunker 1 runs out in the fourth cement dose, at tick 119.
void startCycle(FactReader &r) { QCOMPARE(r.click(u"StartingPanel"), Delivery::Delivered); }

} // namespace

class Facts : public QObject
{
    Q_OBJECT

private slots:
    void totalsOfTheAutomaticCycle_data();
    void totalsOfTheAutomaticCycle();
    void eachFactReadOnceAndAddingUp();
    void weighedDosesAreTheLoadedLines();
    void alarmEndsWithTheStartOnABunkerWithCement_data();
    void alarmEndsWithTheStartOnABunkerWithCement();
    void gateClosedMidDischargeCountsWhatLeft();
    void factsOfEarlierTicksAreForgotten();
};

void Facts::totalsOfTheAutomaticCycle_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<double>>("kg");
    QTest::addColumn<QList<qint64>>("doses");
    QTest::addColumn<qint64>("loads");
    QTest::addColumn<qint64>("batches");
    using K = QList<double>;
    using D = QList<qint64>;
    // clang-format off
    QTest::newRow("nothing discharged yet") << 26  << K{0, 0, 0}       << D{0, 0, 0} << 0LL << 0LL;
    QTest::newRow("mid discharge")          << 31  << K{100, 100, 1000} << D{0, 0, 0} << 0LL << 0LL;
    QTest::newRow("first load")             << 40  << K{110, 160, 2600} << D{1, 1, 1} << 1LL << 0LL;
    QTest::newRow("second load")            << 80  << K{220, 320, 5200} << D{2, 2, 2} << 2LL << 0LL;
    QTest::newRow("first batch shipped")    << 86  << K{220, 320, 5200} << D{2, 2, 2} << 2LL << 1LL;
    QTest::newRow("bunker 1 ran out")       << 119 << K{330, 480, 7800} << D{3, 3, 2} << 2LL << 1LL;
    // clang-format on
}

void Facts::totalsOfTheAutomaticCycle()
{
    QFETCH(int, ticks);
    QFETCH(QList<double>, kg);
    QFETCH(QList<qint64>, doses);
    QFETCH(qint64, loads);
    QFETCH(qint64, batches);

    TestConsole c;
    FactReader r(c);
    startCycle(r);
    r.tick(ticks);
    const PlantTotals &t = r.totals();
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        QCOMPARE(t.dischargedKg[i], kg.at(qsizetype(i)));
        QCOMPARE(t.doses[i], doses.at(qsizetype(i)));
    }
    QCOMPARE(t.loads, loads);
    QCOMPARE(t.batches, batches);
    // The core's own counters tell the same.
    QCOMPARE(qint64{c.state().BatchCount}, batches);
}

// A reader that reads after every event sees each fact once: the facts it
// saw add up to the totals over a long run with two empty bunkers and
// restarts.
void Facts::eachFactReadOnceAndAddingUp()
{
    TestConsole c;
    FactReader r(c);
    startCycle(r);
    // Whenever the selected bunker runs out, the other one takes over.
    for (int tick = 0; tick < 2000; ++tick) {
        r.tick();
        if (!r.alarm())
            continue;
        const bool first = c.state().selectedBunker() == Bunker1;
        QCOMPARE(
            r.click(first ? u"CmntBunk2LavelPanel" : u"CmntBunk1LavelPanel"), Delivery::Delivered);
        QCOMPARE(r.click(u"CementStartPanel"), Delivery::Delivered);
        QVERIFY(!r.alarm());
    }
    const PlantTotals &t = r.totals();
    for (int dispenser = 1; dispenser <= 3; ++dispenser) {
        const auto slot = std::size_t(dispenser - 1);
        QCOMPARE(r.kg(FactKind::DischargeStep, dispenser), t.dischargedKg[slot]);
        QCOMPARE(std::count_if(r.facts().cbegin(), r.facts().cend(),
                     [dispenser](const Fact &f) {
                         return f.kind == FactKind::ScaleEmptied && f.dispenser == dispenser;
                     }),
            t.doses[slot]);
    }
    QCOMPARE(r.count(FactKind::LoadCounted), t.loads);
    QCOMPARE(r.count(FactKind::BatchShipped), t.batches);
    QCOMPARE(r.count(FactKind::BunkerEmptied), t.bunkersEmptied);
    QVERIFY(t.batches > 20);
    QVERIFY(t.bunkersEmptied > 3);
    QCOMPARE(r.count(FactKind::CementRestarted), t.bunkersEmptied);
    QCOMPARE(qint64{c.state().BatchCount}, t.batches);
    // Every batch is two loads, and every load one dose of each; up to two
    // loads may still wait in the mixer, and a dose on its way.
    QVERIFY2(t.loads >= 2 * t.batches && t.loads <= 2 * t.batches + 2,
        qPrintable(u"%1 loads, %2 batches"_s.arg(t.loads).arg(t.batches)));
    for (const std::int64_t doses : t.doses)
        QVERIFY(doses >= t.loads && doses <= t.loads + 1);
}

// Each "Загружено" line of the journal is a weighed dose of the same
// kilograms, in the same order.
void Facts::weighedDosesAreTheLoadedLines()
{
    TestConsole c;
    FactReader r(c);
    startCycle(r);
    r.tick(200);
    QStringList loaded;
    for (const QString &line : c.journal())
        if (const qsizetype at = line.indexOf(u"Загружено "_s); at >= 0)
            loaded << line.mid(at);
    QStringList weighed;
    const QStringList units{u"кГ ЦЕМЕНТА"_s, u"кГ ВОДЫ + ДОБАВКИ"_s, u"кГ ИНЕРТНЫХ компонентов"_s};
    for (const Fact &f : r.facts())
        if (f.kind == FactKind::DoseWeighed)
            weighed << u"Загружено "_s + QString::number(f.kg) + units.at(f.dispenser - 1);
    QCOMPARE(weighed, loaded);
    QVERIFY(loaded.size() > 10);
}

void Facts::alarmEndsWithTheStartOnABunkerWithCement_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("switchBunker");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("warningStays");
    QTest::newRow("automatic, from bunker 2") << true << true << true << false;
    QTest::newRow("automatic, on the empty bunker") << true << false << false << false;
    QTest::newRow("manual, from bunker 2") << false << true << true << true;
    QTest::newRow("manual, on the empty bunker") << false << false << false << true;
}

void Facts::alarmEndsWithTheStartOnABunkerWithCement()
{
    QFETCH(bool, automatic);
    QFETCH(bool, switchBunker);
    QFETCH(bool, ends);
    QFETCH(bool, warningStays);

    TestConsole c;
    FactReader r(c);
    if (automatic) {
        startCycle(r);
        r.tick(119);
    } else {
        // Manual doses of cement from bunker 1 until it runs out, each
        // discharged through the gate.
        r.tick(1);
        while (r.count(FactKind::BunkerEmptied) == 0) {
            QCOMPARE(r.click(u"CementStartPanel"), Delivery::Delivered);
            r.tick(12);
            if (r.count(FactKind::BunkerEmptied) != 0)
                break;
            QCOMPARE(r.click(u"CementBoltInPanel"), Delivery::Delivered);
            r.tick(13);
            QCOMPARE(r.click(u"CementBoltOutPanel"), Delivery::Delivered);
        }
    }
    QVERIFY(r.alarm());
    QVERIFY(c.core().facts().noProductShown());
    QCOMPARE(r.count(FactKind::BunkerEmptied), 1);
    if (switchBunker)
        QCOMPARE(r.click(u"CmntBunk2LavelPanel"), Delivery::Delivered);
    QCOMPARE(r.click(u"CementStartPanel"), Delivery::Delivered);
    QCOMPARE(r.alarm(), !ends);
    QCOMPARE(r.count(FactKind::CementRestarted), ends ? 1 : 0);
    QCOMPARE(c.core().facts().noProductShown(), warningStays);
    r.tick(3);
    // On the empty bunker the start runs it out again at once.
    QCOMPARE(r.count(FactKind::BunkerEmptied), ends ? 1 : 2);
}

// Closing the cement gate mid-discharge in manual mode: the steps taken count,
// what stays on the scale does not, and no dose is in the mixer.
void Facts::gateClosedMidDischargeCountsWhatLeft()
{
    TestConsole c;
    FactReader r(c);
    QCOMPARE(r.click(u"CementStartPanel"), Delivery::Delivered);
    r.tick(11);
    QCOMPARE(c.state().Weight[CementChannel], 110.0);
    QCOMPARE(r.click(u"CementBoltInPanel"), Delivery::Delivered);
    r.tick(3);
    QCOMPARE(r.click(u"CementBoltOutPanel"), Delivery::Delivered);
    r.tick(5);
    QCOMPARE(r.totals().dischargedKg[0], 60.0);
    QCOMPARE(r.totals().doses[0], 0);
    QCOMPARE(c.state().Weight[CementChannel], 50.0);
    QCOMPARE(r.count(FactKind::ScaleEmptied), 0);
}

// The log keeps the latest tick's facts and the clicks' after it, whatever the
// length of the run; a cursor left behind gets what is kept.
void Facts::factsOfEarlierTicksAreForgotten()
{
    TestConsole c;
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    std::uint64_t cursor = 0;
    c.tick(26);
    // Tick 26 weighs the inert dose and starts the discharge.
    const auto weighed = c.core().facts().since(cursor);
    QCOMPARE(weighed.size(), 1U);
    QCOMPARE(weighed.front().kind, FactKind::DoseWeighed);
    QCOMPARE(weighed.front().dispenser, 3);
    c.tick(6); // tick 32: the cement scale empties
    const auto kept = c.core().facts().since(cursor);
    QVERIFY(std::any_of(kept.begin(), kept.end(),
        [](const Fact &f) { return f.kind == FactKind::ScaleEmptied && f.dispenser == 1; }));
    QVERIFY(std::all_of(kept.begin(), kept.end(), [](const Fact &f) {
        return f.kind == FactKind::DischargeStep || f.kind == FactKind::ScaleEmptied;
    }));
    QVERIFY(c.core().facts().since(cursor).empty());
}

QTEST_GUILESS_MAIN(Facts)
#include "tst_facts.moc"
