// The dosing panel: the common start into automatic mode and what it keeps,
// the common stop back to manual mode and what it keeps (the timed events
// that are already armed among them), and the mixer gate, whose close ships a
// batch only when the mixer holds two loads.
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

const Component TerminalPanels[]{CementStartPanel, CementTaraPanel, CementBoltInPanel,
    CementBoltOutPanel, WaterStartPanel, WaterTaraPanel, WaterBoltInPanel, WaterBoltOutPanel,
    InertStartPanel, InertTaraPanel, WeightTrnsprtStartPanel, WeightTrnsprtStopPanel};

// One load weighed and discharged by hand on all three terminals; ends with
// the collecting conveyor run out, so that the mixer gate is clickable.
bool deliverLoadByHand(TestConsole &c)
{
    const QStringView steps[]{u"CementStartPanel", u"WaterStartPanel", u"InertStartPanel"};
    for (const QStringView name : steps)
        if (c.click(name) != Delivery::Delivered)
            return false;
    c.tick(26);
    const QStringView open[]{u"CementBoltInPanel", u"WaterBoltInPanel", u"WeightTrnsprtStartPanel"};
    for (const QStringView name : open)
        if (c.click(name) != Delivery::Delivered)
            return false;
    c.tick(14);
    const QStringView close[]{
        u"CementBoltOutPanel", u"WaterBoltOutPanel", u"WeightTrnsprtStopPanel"};
    for (const QStringView name : close)
        if (c.click(name) != Delivery::Delivered)
            return false;
    c.tick(6);
    return true;
}

QStringList counterCaptions(const TestConsole &c)
{
    return {c.get(u"CementPlumpPanel.Caption"), c.get(u"WaterPlumpPanel.Caption"),
        c.get(u"InertPlumpPanel.Caption"), c.get(u"SumPlumpPanel.Caption")};
}

const QStringList AllZero{u"\"0\""_s, u"\"0\""_s, u"\"0\""_s, u"\"0\""_s};

} // namespace

class DosingPanel : public QObject
{
    Q_OBJECT

private slots:
    void commonStart();
    void commonStartLeavesTheMixerPicture();
    void commonStartKeepsBatchCountAndWeights();
    void commonStartAboveDoseLimit_data();
    void commonStartAboveDoseLimit();
    void commonStopMidCycle();
    void commonStopDuringMixerTimer();
    void commonStopDuringConveyorRunOn();
    void mixerClose_data();
    void mixerClose();
    void mixerOpenedAndClosedAgainShipsNothing();
    void mixerOpenChangesNoFlag();
};

void DosingPanel::commonStart()
{
    TestConsole c;
    c.tick();
    c.core().RecipeItemMenuClick();
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(),
        linesAt(1,
            {u"Нажата кнопка ОБЩИЙ ПУСК."_s, u"Вкл.терминал ЦЕМЕНТ."_s,
                u"Вкл.терминал ВОДА/ДОБАВКИ."_s, u"Вкл.терминал ИНЕРТНЫХ компонентов."_s}));
    QVERIFY(!c.display()[RecipeMemo].visible);
    QCOMPARE(c.get(u"RegimPanel.Caption"), u"\"= Режим ДОЗИРОВАНИЯ =\""_s);
    for (const ChannelNo ch : ChannelNo::all())
        QVERIFY(c.state().Dosing[ch]);
    for (const Component panel : TerminalPanels)
        QCOMPARE(c.look(panel), u"inactive"_s);
    for (const Component panel : {StartingPanel, MixerBoltInPanel, MixerBoltOutPanel,
             CementStopPanel, WaterStopPanel, InertStopPanel, StopCyclePanel})
        QCOMPARE(c.look(panel), u"inactive"_s);
    QCOMPARE(c.look(StopPanel), u"active"_s);
    QCOMPARE(c.state().Channel.number(), 4);
}

// The common start turns the mixer gate's panels off and leaves its picture;
// the cycle closes the gate only when it has opened it.
void DosingPanel::commonStartLeavesTheMixerPicture()
{
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QVERIFY(c.display()[MixerOpenImage].visible);
    // The cycle counts from the tick after the start: the mixer opens on
    // its 80th tick and closes on its 86th.
    c.tick(79);
    QVERIFY(c.display()[MixerOpenImage].visible);
    c.tick(6);
    QVERIFY(c.display()[MixerOpenImage].visible);
    c.tick();
    QVERIFY(!c.display()[MixerOpenImage].visible);
    QVERIFY(c.display()[MixerCloseImage].visible);
}

// The batch counter and the scales carry over; the dose and load counters
// start again from 0.
void DosingPanel::commonStartKeepsBatchCountAndWeights()
{
    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(115); // one batch shipped, the next load on its way
    QCOMPARE(c.state().BatchCount, 1);
    QCOMPARE(c.state().PlumpCount[WaterChannel], 1);
    QCOMPARE(c.click(u"StopPanel"), Delivery::Delivered);
    const double cement = c.state().Weight[CementChannel];
    const double inert = c.state().Weight[InertChannel];
    QCOMPARE(cement, 30.0);
    QCOMPARE(inert, 800.0);

    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QCOMPARE(counterCaptions(c), AllZero);
    for (const ChannelNo ch : ChannelNo::all()) {
        QCOMPARE(c.state().PlumpCount[ch], 0);
        QVERIFY(!c.state().DoseReady[ch]);
    }
    QCOMPARE(c.state().BatchCount, 1);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"1\""_s);
    QCOMPARE(c.state().Weight[CementChannel], cement);
    QCOMPARE(c.state().Weight[InertChannel], inert);
    c.tick();
    QCOMPARE(c.state().Weight[CementChannel], cement + 10);
    QCOMPARE(c.state().Weight[InertChannel], inert + 100);
}

void DosingPanel::commonStartAboveDoseLimit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("fillTicks");
    QTest::addColumn<QStringList>("messages"); // of the first tick in automatic mode

    QTest::newRow("cement") << u"CementStartPanel"_s << 11
                            << QStringList{
                                   u"Загружено 120кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s};
    QTest::newRow("water") << u"WaterStartPanel"_s << 16
                           << QStringList{u"Загружено 170кГ ВОДЫ + ДОБАВКИ"_s,
                                  u"Откл. терминал ВОДА/ДОБАВКИ."_s};
    QTest::newRow("inert") << u"InertStartPanel"_s << 26
                           << QStringList{u"Загружено 2700кГ ИНЕРТНЫХ компонентов"_s,
                                  u"Откл. терминал ИНЕРТНЫХ компонентов"_s};
}

// A dose weighed by hand is still on the scale at the common start, which
// checks no limit: the first tick passes it and stops that dispenser at once.
void DosingPanel::commonStartAboveDoseLimit()
{
    QFETCH(QString, start);
    QFETCH(int, fillTicks);
    QFETCH(QStringList, messages);

    TestConsole c;
    QCOMPARE(c.click(start), Delivery::Delivered);
    c.tick(fillTicks);
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    c.newLines();
    QCOMPARE(c.tickLines(), linesAt(fillTicks + 1, messages));
}

// At tick 30 all three scales discharge and both conveyors run.
void DosingPanel::commonStopMidCycle()
{
    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(30);
    c.newLines();
    QCOMPARE(c.click(u"StopPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(), QStringList{lineAt(30, u"Нажата кнопка ОБЩИЙ СТОП !"_s)});

    const PlantState &s = c.state();
    QVERIFY(!s.AutoRegim);
    QVERIFY(!s.WghtTrnsprtOn);
    QVERIFY(!s.TrnsprtOn);
    for (const ChannelNo ch : ChannelNo::all()) {
        QVERIFY(!s.Dosing[ch]);
        QVERIFY(!s.Unloading[ch]);
        QVERIFY(!s.Unloaded[ch]);
    }
    // The doses stay ready and the rest of them stays on the scales.
    QCOMPARE(s.Weight[CementChannel], 30.0);
    QCOMPARE(s.Weight[WaterChannel], 80.0);
    QCOMPARE(s.Weight[InertChannel], 1800.0);
    QVERIFY(s.DoseReady[CementChannel]);
    QVERIFY(s.DoseReady[WaterChannel]);
    QVERIFY(s.DoseReady[InertChannel]);

    QCOMPARE(c.get(u"RegimPanel.Caption"), u"\"= РУЧНОЙ Режим =\""_s);
    for (const Component panel : {CementStartPanel, CementTaraPanel, CementBoltInPanel,
             WaterStartPanel, WaterTaraPanel, WaterBoltInPanel, InertStartPanel, InertTaraPanel,
             WeightTrnsprtStartPanel, StartingPanel, MixerBoltInPanel})
        QCOMPARE(c.look(panel), u"active"_s);
    for (const Component panel :
        {CementBoltOutPanel, WaterBoltOutPanel, WeightTrnsprtStopPanel, MixerBoltOutPanel,
            StopPanel, CementStopPanel, WaterStopPanel, InertStopPanel, StopCyclePanel})
        QCOMPARE(c.look(panel), u"inactive"_s);
    for (const Component picture : {CementWghtCloseImage, WaterWghtCloseImage, MixerCloseImage,
             SandCloseImage, Macadam1CloseImage, Macadam2CloseImage})
        QVERIFY(c.display()[picture].visible);
    for (const Component picture : {CementWghtOpenImage, WaterWghtOpenImage, MixerOpenImage,
             SandOpenImage, Macadam1OpenImage, Macadam2OpenImage})
        QVERIFY(!c.display()[picture].visible);

    // Nothing moves any more; a manual start carries on from the scale.
    QCOMPARE(c.tickLines(), QStringList{});
    QCOMPARE(s.Weight[CementChannel], 30.0);
    QCOMPARE(c.get(u"MotorM6Shape.Brush.Color"), u"clBackground"_s);
    QCOMPARE(c.get(u"MotorM7Shape.Brush.Color"), u"clBackground"_s);
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    c.tick();
    QCOMPARE(s.Weight[CementChannel], 40.0);
    QVERIFY(s.DoseReady[CementChannel]);
}

// The mixer shows closed at once; the timed close still comes on its tick, in
// manual mode, resets the counters and ships no batch.
void DosingPanel::commonStopDuringMixerTimer()
{
    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(82);
    QVERIFY(c.display()[MixerOpenImage].visible);
    QCOMPARE(c.click(u"StopPanel"), Delivery::Delivered);
    QVERIFY(!c.display()[MixerOpenImage].visible);
    QVERIFY(c.display()[MixerCloseImage].visible);
    QVERIFY(c.state().MixerBoltTimed);
    QVERIFY(!c.state().Unloaded[GeneralChannel]);
    c.newLines();

    c.tick(3);
    QCOMPARE(c.newLines(), QStringList{});
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 2);
    QCOMPARE(c.tickLines(), QStringList{lineAt(86, u"Закр.задвижка СМЕСИТЕЛЯ (руч.режим)"_s)});
    QVERIFY(!c.state().MixerBoltTimed);
    QCOMPARE(c.state().BatchCount, 0);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"0\""_s);
    QCOMPARE(counterCaptions(c), AllZero);
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 0);
}

// The collecting conveyor stops at once; when its delayed stop falls due it
// still gives the common start and the mixer gate's open panel back, whatever
// the mixer gate shows.
void DosingPanel::commonStopDuringConveyorRunOn()
{
    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(41); // the weighing conveyor stopped at tick 40
    QVERIFY(c.state().TrnsprtOn);
    QCOMPARE(c.click(u"StopPanel"), Delivery::Delivered);
    QVERIFY(!c.state().TrnsprtOn);
    QVERIFY(c.state().TrnsprtStopPending);

    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    c.tick(4);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    c.newLines();
    QCOMPARE(c.tickLines(), QStringList{});
    QVERIFY(!c.state().TrnsprtStopPending);
    QCOMPARE(c.look(StartingPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QVERIFY(c.display()[MixerOpenImage].visible);
}

void DosingPanel::mixerClose_data()
{
    QTest::addColumn<int>("loads");
    QTest::addColumn<bool>("mixerFull");
    QTest::addColumn<int>("batches");

    QTest::newRow("one load") << 1 << false << 0;
    QTest::newRow("two loads") << 2 << true << 1;
    // Exactly two make a batch: a third load clears the mark again.
    QTest::newRow("three loads") << 3 << false << 0;
}

// In manual mode the loads are counted too, but the mixer gate is the
// operator's: closing it ships a batch when it holds exactly two loads.
void DosingPanel::mixerClose()
{
    QFETCH(int, loads);
    QFETCH(bool, mixerFull);
    QFETCH(int, batches);

    TestConsole c;
    for (int i = 0; i < loads; ++i)
        QVERIFY(deliverLoadByHand(c));
    QCOMPARE(c.state().PlumpCount[GeneralChannel], loads);
    QCOMPARE(c.get(u"SumPlumpPanel.Caption"), u"\"%1\""_s.arg(loads));
    QCOMPARE(c.state().Unloaded[GeneralChannel], mixerFull);
    QVERIFY(!c.state().MixerBoltTimed);
    QVERIFY(c.display()[MixerCloseImage].visible);
    c.newLines();

    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"MixerBoltOutPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(),
        linesAt(c.ticks(),
            {u"Откр.задвижка СМЕСИТЕЛЯ (руч.режим)"_s, u"Закр.задвижка СМЕСИТЕЛЯ (руч.режим)"_s}));
    QCOMPARE(c.state().BatchCount, batches);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"%1\""_s.arg(batches));
    QVERIFY(!c.state().Unloaded[GeneralChannel]);
    QCOMPARE(counterCaptions(c), AllZero);
    for (const ChannelNo ch : ChannelNo::all())
        QCOMPARE(c.state().PlumpCount[ch], 0);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
}

void DosingPanel::mixerOpenedAndClosedAgainShipsNothing()
{
    TestConsole c;
    QVERIFY(deliverLoadByHand(c));
    QVERIFY(deliverLoadByHand(c));
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"MixerBoltOutPanel"), Delivery::Delivered);
    QCOMPARE(c.state().BatchCount, 1);
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"MixerBoltOutPanel"), Delivery::Delivered);
    QCOMPARE(c.state().BatchCount, 1);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"1\""_s);

    // One more load and a close without a full batch: the count shows again
    // unchanged, and every counter goes back to 0.
    QVERIFY(deliverLoadByHand(c));
    QCOMPARE(c.get(u"CementPlumpPanel.Caption"), u"\"1\""_s);
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"MixerBoltOutPanel"), Delivery::Delivered);
    QCOMPARE(c.state().BatchCount, 1);
    QCOMPARE(c.get(u"PlumpSumPanel.Caption"), u"\"1\""_s);
    QCOMPARE(counterCaptions(c), AllZero);
}

// Opening the mixer gate is pictures and panels only.
void DosingPanel::mixerOpenChangesNoFlag()
{
    TestConsole c;
    QVERIFY(deliverLoadByHand(c));
    QVERIFY(deliverLoadByHand(c));
    c.newLines();
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(
        c.newLines(), QStringList{lineAt(c.ticks(), u"Откр.задвижка СМЕСИТЕЛЯ (руч.режим)"_s)});
    QVERIFY(c.display()[MixerOpenImage].visible);
    QVERIFY(!c.display()[MixerCloseImage].visible);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    QVERIFY(c.state().Unloaded[GeneralChannel]);
    QVERIFY(!c.state().MixerBoltTimed);
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 2);
    QCOMPARE(c.state().BatchCount, 0);
    // Ticks leave the open gate alone in manual mode.
    c.tick(10);
    QVERIFY(c.display()[MixerOpenImage].visible);
    QCOMPARE(c.newLines(), QStringList{});
}

QTEST_GUILESS_MAIN(DosingPanel)
#include "tst_dosingpanel.moc"
