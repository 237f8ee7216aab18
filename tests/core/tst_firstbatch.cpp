// The first batch after a common start with empty scales, tick by tick: the
// inert dispenser sets the pace (26 ticks of filling, 14 of discharge), so a
// load takes 40 ticks and a batch 80. Then bunker 1 runs out during the fourth
// cement dose and the operator carries on from bunker 2.
#include "testconsole.h"

#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

const QStringList CommonStart{
    u"Нажата кнопка ОБЩИЙ ПУСК."_s,
    u"Вкл.терминал ЦЕМЕНТ."_s,
    u"Вкл.терминал ВОДА/ДОБАВКИ."_s,
    u"Вкл.терминал ИНЕРТНЫХ компонентов."_s,
};
const QStringList CementReady{u"Загружено 110кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s};
const QStringList WaterReady{
    u"Загружено 160кГ ВОДЫ + ДОБАВКИ"_s, u"Откл. терминал ВОДА/ДОБАВКИ."_s};
const QStringList InertReady{
    u"Загружено 2600кГ ИНЕРТНЫХ компонентов"_s, u"Откл. терминал ИНЕРТНЫХ компонентов"_s};
const QStringList DischargeStart{
    u"Откр.задвижка терминала ЦЕМЕНТ."_s,
    u"Откр.задвижка терминала ВОДА/ДОБАВКИ."_s,
    u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов."_s,
};
const QStringList CementDischarged{u"Закр.задвижка терминала ЦЕМЕНТ"_s, u"Вкл. терминал ЦЕМЕНТ"_s};
const QStringList WaterDischarged{
    u"Закр.задвижка терминала ВОДА/ДОБАВКИ."_s, u"Вкл. терминал ВОДА/ДОБАВКИ."_s};
// Both lines of the discharge step end in a blank.
const QStringList InertDischarged{
    u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов"_s,
    u"Откл. весовой тр-р ИНЕРТНЫХ компонентов "_s,
    u"Вкл. терминал ИНЕРТНЫХ компонентов "_s,
};
const QString MixerOpens = u"Откр.задвижка СМЕСИТЕЛЯ"_s;
const QString MixerCloses = u"Закр.задвижка СМЕСИТЕЛЯ"_s;
const QStringList OutOfCement{
    u"Загружено 70кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s, u"НЕТ ЦЕМЕНТА"_s};

// The ticks of the first batch that write to the journal, with their messages
// in order; every other tick from 1 to 106 writes nothing.
const std::map<int, QStringList> &firstBatch()
{
    static const std::map<int, QStringList> ticks{
        {11, CementReady},
        {16, WaterReady},
        {26, InertReady + DischargeStart},
        {32, CementDischarged},
        {35, WaterDischarged},
        {40, InertDischarged},
        {43, CementReady},
        {51, WaterReady},
        {66, InertReady + DischargeStart},
        {72, CementDischarged},
        {75, WaterDischarged},
        {80, InertDischarged + QStringList{MixerOpens}},
        {83, CementReady},
        {86, {MixerCloses}},
        {91, WaterReady},
        {106, InertReady + DischargeStart},
    };
    return ticks;
}

// The second batch up to the moment bunker 1 runs dry: its fourth cement dose
// starts filling at tick 113 and meets the empty bunker on its seventh tick.
const std::map<int, QStringList> &untilOutOfCement()
{
    static const std::map<int, QStringList> ticks{
        {112, CementDischarged},
        {115, WaterDischarged},
        {119, OutOfCement},
    };
    return ticks;
}

// A console in automatic mode, the common start clicked before the first tick.
void startCycle(TestConsole &c)
{
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    c.newLines();
}

} // namespace

class FirstBatch : public QObject
{
    Q_OBJECT

private slots:
    void commonStartWritesFourLines();
    void journalOfTick_data();
    void journalOfTick();
    void otherTicksWriteNothing();
    void countsAndFlags_data();
    void countsAndFlags();
    void terminalPanelsStayAsTheStartLeftThem();
    void bunkerRunsOutInFourthDose();
    void emptyBunkerHoldsTheCycle();
    void restartFromSecondBunker();
    void loadReadyWhileMixerOpenGoesOutAsItCloses();
};

// Clicked before the first tick, the lines carry the zero time.
void FirstBatch::commonStartWritesFourLines()
{
    TestConsole c;
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(), linesAt(0, CommonStart));
    QCOMPARE(c.get(u"RegimPanel.Caption"), u"\"= Режим ДОЗИРОВАНИЯ =\""_s);
    QVERIFY(c.state().AutoRegim);
}

void FirstBatch::journalOfTick_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<QStringList>("lines");
    for (const auto &[tick, messages] : firstBatch())
        QTest::addRow("tick %d", tick) << tick << linesAt(tick, messages);
}

void FirstBatch::journalOfTick()
{
    QFETCH(int, tick);
    QFETCH(QStringList, lines);

    TestConsole c;
    startCycle(c);
    c.tick(tick - 1);
    c.newLines();
    QCOMPARE(c.tickLines(), lines);
}

void FirstBatch::otherTicksWriteNothing()
{
    TestConsole c;
    startCycle(c);
    for (int tick = 1; tick <= 106; ++tick) {
        const QStringList lines = c.tickLines();
        if (firstBatch().contains(tick))
            continue;
        if (!lines.isEmpty())
            QFAIL(qPrintable(u"tick %1 wrote: %2"_s.arg(tick).arg(lines.join(u" | "))));
    }
}

void FirstBatch::countsAndFlags_data()
{
    QTest::addColumn<int>("tick");
    // Weighings of cement, water and inert, then the loads delivered.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("batches");
    QTest::addColumn<bool>("mixerFull"); // Unloaded[4]
    QTest::addColumn<bool>("mixerTimed");
    QTest::addColumn<bool>("mixerShownOpen");
    QTest::addColumn<bool>("collectingConveyor");
    QTest::addColumn<bool>("cementGateOpen");
    QTest::addColumn<bool>("waterGateOpen");
    QTest::addColumn<QList<double>>("weights");

    using L = QList<int>;
    using W = QList<double>;
    // clang-format off
    QTest::newRow("tick 10, all filling")        << 10  << L{0, 0, 0, 0} << 0 << false << false << false << false << false << false << W{100, 100, 1000};
    QTest::newRow("tick 25, inert one short")    << 25  << L{0, 0, 0, 0} << 0 << false << false << false << false << false << false << W{110, 160, 2500};
    QTest::newRow("tick 26, discharge starts")   << 26  << L{0, 0, 0, 0} << 0 << false << false << false << true  << true  << true  << W{110, 160, 2600};
    QTest::newRow("tick 31, cement at 10 kg")    << 31  << L{0, 0, 0, 0} << 0 << false << false << false << true  << true  << true  << W{10, 60, 1600};
    QTest::newRow("tick 32, cement discharged")  << 32  << L{1, 0, 0, 0} << 0 << false << false << false << true  << false << true  << W{0, 40, 1400};
    QTest::newRow("tick 35, water discharged")   << 35  << L{1, 1, 0, 0} << 0 << false << false << false << true  << false << false << W{30, 0, 800};
    QTest::newRow("tick 39, inert at 0 kg")      << 39  << L{1, 1, 0, 0} << 0 << false << false << false << true  << false << false << W{70, 40, 0};
    QTest::newRow("tick 40, first load")         << 40  << L{1, 1, 1, 1} << 0 << false << false << false << true  << false << false << W{80, 50, 0};
    QTest::newRow("tick 45, conveyor runs on")   << 45  << L{1, 1, 1, 1} << 0 << false << false << false << true  << false << false << W{110, 100, 500};
    QTest::newRow("tick 46, conveyor stopped")   << 46  << L{1, 1, 1, 1} << 0 << false << false << false << false << false << false << W{110, 110, 600};
    QTest::newRow("tick 66, second discharge")   << 66  << L{1, 1, 1, 1} << 0 << false << false << false << true  << true  << true  << W{110, 160, 2600};
    QTest::newRow("tick 72, cement again")       << 72  << L{2, 1, 1, 1} << 0 << false << false << false << true  << false << true  << W{0, 40, 1400};
    QTest::newRow("tick 79, inert one short")    << 79  << L{2, 2, 1, 1} << 0 << false << false << false << true  << false << false << W{70, 40, 0};
    QTest::newRow("tick 80, mixer opens")        << 80  << L{2, 2, 2, 2} << 0 << true  << true  << true  << true  << false << false << W{80, 50, 0};
    QTest::newRow("tick 85, mixer still open")   << 85  << L{2, 2, 2, 2} << 0 << true  << true  << true  << true  << false << false << W{110, 100, 500};
    QTest::newRow("tick 86, batch shipped")      << 86  << L{0, 0, 0, 0} << 1 << false << false << false << false << false << false << W{110, 110, 600};
    QTest::newRow("tick 106, next batch starts") << 106 << L{0, 0, 0, 0} << 1 << false << false << false << true  << true  << true  << W{110, 160, 2600};
    // clang-format on
}

void FirstBatch::countsAndFlags()
{
    QFETCH(int, tick);
    QFETCH(QList<int>, counts);
    QFETCH(int, batches);
    QFETCH(bool, mixerFull);
    QFETCH(bool, mixerTimed);
    QFETCH(bool, mixerShownOpen);
    QFETCH(bool, collectingConveyor);
    QFETCH(bool, cementGateOpen);
    QFETCH(bool, waterGateOpen);
    QFETCH(QList<double>, weights);

    TestConsole c;
    startCycle(c);
    c.tick(tick);

    const PlantState &s = c.state();
    const QList<int> actualCounts{s.PlumpCount[CementChannel], s.PlumpCount[WaterChannel],
        s.PlumpCount[InertChannel], s.PlumpCount[GeneralChannel]};
    QCOMPARE(actualCounts, counts);
    // The readouts show the same numbers.
    const QStringList captions{c.get(u"CementPlumpPanel.Caption"),
        c.get(u"WaterPlumpPanel.Caption"), c.get(u"InertPlumpPanel.Caption"),
        c.get(u"SumPlumpPanel.Caption")};
    QStringList expectedCaptions;
    for (const int n : counts)
        expectedCaptions.append(u"\"%1\""_s.arg(n));
    QCOMPARE(captions, expectedCaptions);

    QCOMPARE(s.BatchCount, batches);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"%1\""_s.arg(batches));
    QCOMPARE(s.Unloaded[GeneralChannel], mixerFull);
    QCOMPARE(s.MixerBoltTimed, mixerTimed);
    QCOMPARE(c.display()[Component::MixerOpenImage].visible, mixerShownOpen);
    QCOMPARE(c.display()[Component::MixerCloseImage].visible, !mixerShownOpen);
    QCOMPARE(s.TrnsprtOn, collectingConveyor);
    QCOMPARE(c.display()[Component::CementWghtOpenImage].visible, cementGateOpen);
    QCOMPARE(c.display()[Component::CementWghtCloseImage].visible, !cementGateOpen);
    QCOMPARE(c.display()[Component::WaterWghtOpenImage].visible, waterGateOpen);
    QCOMPARE(c.display()[Component::WaterWghtCloseImage].visible, !waterGateOpen);
    const QList<double> actualWeights{
        s.Weight[CementChannel], s.Weight[WaterChannel], s.Weight[InertChannel]};
    QCOMPARE(actualWeights, weights);
}

// The single terminals and the dosing panel keep the looks the common start
// gave them while the cycle runs: only the common stop is clickable.
void FirstBatch::terminalPanelsStayAsTheStartLeftThem()
{
    using enum Component;
    const Component held[]{StartingPanel, MixerBoltInPanel, MixerBoltOutPanel, CementStartPanel,
        CementTaraPanel, CementStopPanel, CementBoltInPanel, CementBoltOutPanel, WaterStartPanel,
        WaterTaraPanel, WaterStopPanel, WaterBoltInPanel, WaterBoltOutPanel, InertStartPanel,
        InertTaraPanel, InertStopPanel, WeightTrnsprtStartPanel, WeightTrnsprtStopPanel,
        StopCyclePanel};

    TestConsole c;
    startCycle(c);
    for (int tick = 0; tick <= 106; ++tick) {
        if (tick > 0)
            c.tick();
        for (const Component panel : held) {
            if (c.look(panel) != u"inactive")
                QFAIL(qPrintable(
                    u"tick %1: %2 is %3"_s.arg(tick).arg(componentName(panel), c.look(panel))));
        }
        QCOMPARE(c.look(StopPanel), u"active"_s);
    }
}

void FirstBatch::bunkerRunsOutInFourthDose()
{
    TestConsole c;
    startCycle(c);
    c.tick(106);
    c.newLines();
    for (int tick = 107; tick <= 119; ++tick) {
        const auto it = untilOutOfCement().find(tick);
        const QStringList expected
            = it == untilOutOfCement().end() ? QStringList{} : linesAt(tick, it->second);
        QCOMPARE(c.tickLines(), expected);
    }

    const PlantState &s = c.state();
    QCOMPARE(s.Weight[CementChannel], 70.0);
    QCOMPARE(s.CmntLavel[Bunker1], 1);
    QVERIFY(!s.Dosing[CementChannel]);
    QVERIFY(!s.DoseReady[CementChannel]);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"Нет продукта\""_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Font.Color"), u"clRed"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Color"), u"clWhite"_s);
    // The restart is offered although the helpers are silent in automatic mode.
    QCOMPARE(c.look(Component::CementStartPanel), u"active"_s);
    QCOMPARE(c.look(Component::CementStopPanel), u"inactive"_s);
    QCOMPARE(c.get(u"CementCmpnt1Panel.Height"), u"1"_s);
    QCOMPARE(c.get(u"CmntBunk1LavelPanel.Caption"), u"\"  1,3 %\""_s);

    // While it stays selected, the empty bunker stays at level 1.
    QCOMPARE(c.tickLines(), linesAt(120, InertDischarged));
    QCOMPARE(s.CmntLavel[Bunker1], 1);
    QCOMPARE(s.Weight[CementChannel], 70.0);
    QCOMPARE(s.PlumpCount[GeneralChannel], 1);
}

// Water and inert weigh their doses and wait; without cement nothing is
// discharged.
void FirstBatch::emptyBunkerHoldsTheCycle()
{
    TestConsole c;
    startCycle(c);
    c.tick(120);
    c.newLines();
    for (int tick = 121; tick <= 200; ++tick) {
        QStringList expected;
        if (tick == 131)
            expected = linesAt(tick, WaterReady);
        else if (tick == 146)
            expected = linesAt(tick, InertReady);
        QCOMPARE(c.tickLines(), expected);
    }
    const PlantState &s = c.state();
    QVERIFY(s.DoseReady[WaterChannel]);
    QVERIFY(s.DoseReady[InertChannel]);
    QVERIFY(!s.DoseReady[CementChannel]);
    QVERIFY(!s.Unloading[WaterChannel]);
    QVERIFY(!s.Unloading[InertChannel]);
    QCOMPARE(s.Weight[CementChannel], 70.0);
}

void FirstBatch::restartFromSecondBunker()
{
    TestConsole c;
    startCycle(c);
    c.tick(119);
    c.newLines();

    QCOMPARE(c.click(u"CmntBunk2LavelPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(), QStringList{lineAt(119, u"Вкл. терминал ЦЕМЕНТ(руч.режим)"_s)});
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"ЦЕМЕНТ\""_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Font.Color"), u"clWhite"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Color"), u"clBackground"_s);
    QCOMPARE(c.look(Component::CementStartPanel), u"inactive"_s);
    QVERIFY(c.state().Dosing[CementChannel]);

    // Bunker 2 has refilled to the top meanwhile and now feeds the dispenser.
    QCOMPARE(c.state().CmntLavel[Bunker2], 79);
    QCOMPARE(c.tickLines(), linesAt(120, InertDischarged));
    QCOMPARE(c.state().Weight[CementChannel], 80.0);
    QCOMPARE(c.state().CmntLavel[Bunker2], 77);
    QCOMPARE(c.state().CmntLavel[Bunker1], 5);

    // 80, 90, 100, 110: the dose completes from the weight left on the scale.
    c.tick(2);
    QCOMPARE(c.newLines(), QStringList{});
    QCOMPARE(c.tickLines(), linesAt(123, CementReady));

    // The water is ready at 131, the inert at 146; the load then goes out and
    // is the second of the batch, so the mixer opens when it is delivered.
    c.tick(145 - 123);
    c.newLines();
    QCOMPARE(c.tickLines(), linesAt(146, InertReady + DischargeStart));
    c.tick(159 - 146);
    c.newLines();
    QCOMPARE(c.tickLines(), linesAt(160, InertDischarged + QStringList{MixerOpens}));
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 2);
    QCOMPARE(c.state().PlumpCount[CementChannel], 2);
    QVERIFY(c.state().MixerBoltTimed);
}

// The open mixer gate holds back only the discharge: doses that are ready
// while it is open go out in the tick in which it closes, after the close.
void FirstBatch::loadReadyWhileMixerOpenGoesOutAsItCloses()
{
    TestConsole c;
    startCycle(c);
    c.tick(80); // the mixer opens; it closes on tick 86
    QCOMPARE(c.click(u"StopPanel"), Delivery::Delivered);
    // Water and inert nearly full doses on the scales, cement at 80 kg: all
    // three are ready by tick 84.
    c.state().Weight[WaterChannel] = 150;
    c.state().Weight[InertChannel] = 2500;
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QVERIFY(c.state().MixerBoltTimed);
    c.tick(4);
    QVERIFY(c.state().DoseReady[CementChannel]);
    QVERIFY(c.state().DoseReady[WaterChannel]);
    QVERIFY(c.state().DoseReady[InertChannel]);
    c.newLines();
    QCOMPARE(c.tickLines(), QStringList{});
    QVERIFY(!c.state().Unloading[CementChannel]);

    // The common stop emptied the mark of a full mixer: no batch is shipped.
    QCOMPARE(c.tickLines(), linesAt(86, QStringList{MixerCloses} + DischargeStart));
    QCOMPARE(c.state().BatchCount, 0);
    QVERIFY(c.state().Unloading[CementChannel]);
    QVERIFY(c.state().Unloading[WaterChannel]);
    QVERIFY(c.state().Unloading[InertChannel]);
}

QTEST_GUILESS_MAIN(FirstBatch)
#include "tst_firstbatch.moc"
