// A dose weighed and discharged by hand from its terminal: start, the tick
// stops it at the dose, open the gate (or run the weighing conveyor), the scale
// empties and the weighing counts, close the gate. After every step only the
// commands of the next steps are clickable.
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

// The panels and pictures of the cement and water terminals, and what each
// road takes.
struct GateTerminal {
    // Index into the state's per-channel arrays (Weight, PlumpCount, Unloaded), so the same test
    // body reads cement or water.
    ChannelNo channel;
    // Object names passed to TestConsole::click, which reports whether the click was delivered;
    // the Component fields below are what look() inspects.
    QString start, stop, open, close; // panel names, as the window clicks them
    Component startPanel, taraPanel, stopPanel, openPanel, closePanel;
    // A pair: gateRoad expects exactly one of them visible, the open image while the gate is open
    // and the close image otherwise.
    Component openImage, closeImage;
    // Its caption is expected to be the plain PlumpCount number, with no surrounding quotes.
    Component countReadout;
    // Ticks after the start click until the terminal stops at the dose: 11 for cement (110 kg) and
    // 16 for water (160 kg), 10 kg a tick by the weights in waterPumpsFollowWeight.
    int fillTicks; // from an empty scale to the dose
    // Ticks after the gate opens until PlumpCount reaches 1: the scale must both read 0 kg and be
    // counted within this many ticks.
    int dischargeTicks; // from the dose to an empty scale
};

// Maps the test column's channel number to a terminal; the statics are built on first use, so the
// returned reference stays valid for the whole run.
const GateTerminal &gateTerminal(int channel)
{
    static const GateTerminal cement{CementChannel, u"CementStartPanel"_s, u"CementStopPanel"_s,
        u"CementBoltInPanel"_s, u"CementBoltOutPanel"_s, CementStartPanel, CementTaraPanel,
        CementStopPanel, CementBoltInPanel, CementBoltOutPanel, CementWghtOpenImage,
        CementWghtCloseImage, CementPlumpPanel, 11, 6};
    static const GateTerminal water{WaterChannel, u"WaterStartPanel"_s, u"WaterStopPanel"_s,
        u"WaterBoltInPanel"_s, u"WaterBoltOutPanel"_s, WaterStartPanel, WaterTaraPanel,
        WaterStopPanel, WaterBoltInPanel, WaterBoltOutPanel, WaterWghtOpenImage,
        WaterWghtCloseImage, WaterPlumpPanel, 16, 9};
    // Any channel other than 1 gives water; the data rows use only 1 and 2.
    return channel == 1 ? cement : water;
}

// The steps of the road, in order.
enum Step { Started = 1, Dosed, GateOpened, Emptied, GateClosed };

// Runs one step of the road; false when its click is not delivered.
bool runStep(TestConsole &c, const GateTerminal &t, int step)
{
    // Steps are numbered from 1 so gateRoad can replay every step before the one under test with a
    // plain loop; an unknown step returns false, which fails the QVERIFY.
    switch (step) {
    case Started:
        // Only Delivery::Delivered counts as success, so a refused click on a panel that should be
        // active fails the row.
        return c.click(t.start) == Delivery::Delivered;
    case Dosed:
        // Ticks have no delivery result, so these steps always succeed here; whether the dose or
        // an empty scale was reached is checked by the caller.
        c.tick(t.fillTicks);
        return true;
    case GateOpened:
        return c.click(t.open) == Delivery::Delivered;
    case Emptied:
        c.tick(t.dischargeTicks);
        return true;
    case GateClosed:
        return c.click(t.close) == Delivery::Delivered;
    default:
        return false;
    }
}

// Converts the expected booleans of the data rows into the strings look() returns.
QString lookOf(bool active) { return active ? u"active"_s : u"inactive"_s; }

} // namespace

// Manual-mode tests over the gate terminals, the water pumps, the inert bin gates, the inert
// conveyor road and the load count.
class ManualDose : public QObject
{
    Q_OBJECT

private slots:
    void gateRoad_data();
    void gateRoad();
    void waterPumpsFollowWeight_data();
    void waterPumpsFollowWeight();
    void binGatesFollowWeight_data();
    void binGatesFollowWeight();
    void inertRoad();
    void threeDosesMakeALoad();
};

// One row per step and terminal, each describing the console right after that step; every row
// starts from a fresh console, so rows do not depend on one another.
void ManualDose::gateRoad_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("step");
    // Written without stamps; gateRoad adds the stamp of the latest tick through linesAt.
    QTest::addColumn<QStringList>("messages"); // written by the step
    // The terminal's start, tare, stop, open and close panels, then the common
    // start and the mixer gate's open and close panels: true for active.
    QTest::addColumn<QList<bool>>("terminal");
    // Common start, mixer gate open and mixer gate close, in that order.
    QTest::addColumn<QList<bool>>("general");
    QTest::addColumn<bool>("gateShownOpen");
    QTest::addColumn<double>("weight");
    QTest::addColumn<int>("count");

    using B = QList<bool>;
    // After a dose or after the gate closes, start, tare and open are clickable; stop and close
    // are not.
    const B idleTerminal{true, true, false, true, false};
    // While filling, only stop is clickable.
    const B fillingTerminal{false, false, true, false, false};
    // While the gate is open, only close is clickable, even after the scale has emptied.
    const B openTerminal{false, false, false, false, true};
    const B generalFree{true, true, false};
    // Every common panel is held while a terminal's gate is open.
    const B generalHeld{false, false, false};
    // Starting a terminal takes the common start away but leaves the mixer.
    const B generalWhileFilling{false, true, false};

    QTest::newRow("cement started")
        << 1 << int{Started} << QStringList{u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s}
        << fillingTerminal << generalWhileFilling << false << 0.0 << 0;
    // Reaching the dose writes two lines on the same tick: the loaded weight, then the terminal
    // switching off.
    QTest::newRow("cement dosed") << 1 << int{Dosed}
                                  << QStringList{u"Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s,
                                         u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s}
                                  << idleTerminal << generalFree << false << 110.0 << 0;
    QTest::newRow("cement gate opened")
        << 1 << int{GateOpened} << QStringList{u"Откр.задвижка терминала ЦЕМЕНТ (руч.режим)."_s}
        << openTerminal << generalHeld << true << 110.0 << 0;
    // Emptying writes nothing; it only zeroes the weight and raises the count to 1.
    QTest::newRow("cement scale emptied")
        << 1 << int{Emptied} << QStringList{} << openTerminal << generalHeld << true << 0.0 << 1;
    QTest::newRow("cement gate closed")
        << 1 << int{GateClosed} << QStringList{u"Закр.задвижка терминала ЦЕМЕНТ (руч.режим)"_s}
        << idleTerminal << generalFree << false << 0.0 << 1;

    // Water texts must match character for character, including punctuation that differs from the
    // cement lines, such as "Вкл.терминал" without a blank and "(ручн.режим)".
    QTest::newRow("water started")
        << 2 << int{Started} << QStringList{u"Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)"_s}
        << fillingTerminal << generalWhileFilling << false << 0.0 << 0;
    QTest::newRow("water dosed") << 2 << int{Dosed}
                                 << QStringList{u"Загружено 160кГ ВОДЫ + ДОБАВКИ (руч.режим)"_s,
                                        u"Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)"_s}
                                 << idleTerminal << generalFree << false << 160.0 << 0;
    QTest::newRow("water gate opened")
        << 2 << int{GateOpened}
        << QStringList{u"Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)."_s} << openTerminal
        << generalHeld << true << 160.0 << 0;
    QTest::newRow("water scale emptied")
        << 2 << int{Emptied} << QStringList{} << openTerminal << generalHeld << true << 0.0 << 1;
    QTest::newRow("water gate closed")
        << 2 << int{GateClosed}
        << QStringList{u"Закр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)"_s} << idleTerminal
        << generalFree << false << 0.0 << 1;
}

void ManualDose::gateRoad()
{
    QFETCH(int, channel);
    QFETCH(int, step);
    QFETCH(QStringList, messages);
    QFETCH(QList<bool>, terminal);
    QFETCH(QList<bool>, general);
    QFETCH(bool, gateShownOpen);
    QFETCH(double, weight);
    QFETCH(int, count);

    const GateTerminal &t = gateTerminal(channel);
    // A fresh console per row, so each row replays its own road from the start.
    TestConsole c;
    // One tick first, so the lines carry the stamp of tick 1 and not the stamp written for a click
    // before the first tick.
    c.tick();
    // Every earlier click must be delivered too; otherwise the row fails before reaching the step
    // under test.
    for (int earlier = Started; earlier < step; ++earlier)
        QVERIFY(runStep(c, t, earlier));
    // Drops the lines of the earlier steps, so the next comparison sees only the lines of this
    // step.
    c.newLines();
    QVERIFY(runStep(c, t, step));

    // Every line of a step carries the stamp of the latest tick.
    QCOMPARE(c.newLines(), linesAt(c.ticks(), messages));
    // The order must follow the "terminal" column: start, tare, stop, open, close.
    const QStringList actualTerminal{c.look(t.startPanel), c.look(t.taraPanel), c.look(t.stopPanel),
        c.look(t.openPanel), c.look(t.closePanel)};
    QStringList expectedTerminal;
    for (const bool active : terminal)
        expectedTerminal.append(lookOf(active));
    QCOMPARE(actualTerminal, expectedTerminal);
    const QStringList actualGeneral{
        c.look(StartingPanel), c.look(MixerBoltInPanel), c.look(MixerBoltOutPanel)};
    QStringList expectedGeneral;
    for (const bool active : general)
        expectedGeneral.append(lookOf(active));
    QCOMPARE(actualGeneral, expectedGeneral);
    QCOMPARE(c.display()[t.openImage].visible, gateShownOpen);
    QCOMPARE(c.display()[t.closeImage].visible, !gateShownOpen);
    QCOMPARE(c.state().Weight[t.channel], weight);
    QCOMPARE(c.state().PlumpCount[t.channel], count);
    // Unlike get(), which returns captions quoted, the display holds the bare text.
    QCOMPARE(c.display()[t.countReadout].caption, QString::number(count));
    // The weighing belongs to the load once the scale is empty.
    QCOMPARE(c.state().Unloaded[t.channel], count == 1);
}

// At 10 kg a tick: the water pump runs up to 100 kg, the additive pump from 110 kg, and both stop
// at the 160 kg dose.
void ManualDose::waterPumpsFollowWeight_data()
{
    QTest::addColumn<int>("fillTicks");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("waterPump");
    QTest::addColumn<bool>("additivePump");

    QTest::newRow("10 kg") << 1 << 10.0 << true << false;
    QTest::newRow("100 kg") << 10 << 100.0 << true << false;
    QTest::newRow("110 kg") << 11 << 110.0 << false << true;
    QTest::newRow("150 kg") << 15 << 150.0 << false << true;
    QTest::newRow("160 kg, dose") << 16 << 160.0 << false << false;
}

void ManualDose::waterPumpsFollowWeight()
{
    QFETCH(int, fillTicks);
    QFETCH(double, weight);
    QFETCH(bool, waterPump);
    QFETCH(bool, additivePump);

    TestConsole c;
    // Calls the core handler directly, before any tick, so there is no delivery result to check.
    c.core().WaterStartPanelClick();
    c.tick(fillTicks);
    QCOMPARE(c.state().Weight[WaterChannel], weight);
    QCOMPARE(c.state().MotorM2On, waterPump);
    QCOMPARE(c.state().MotorM3On, additivePump);
    // A running motor is drawn clLime and a stopped one clBackground, on both the motor shape and
    // its base shape.
    const Color m2 = waterPump ? Color::clLime : Color::clBackground;
    const Color m3 = additivePump ? Color::clLime : Color::clBackground;
    QCOMPARE(c.display()[MotorM2Shape].brushColor, m2);
    QCOMPARE(c.display()[BaseM2Shape].brushColor, m2);
    QCOMPARE(c.display()[MotorM3Shape].brushColor, m3);
    QCOMPARE(c.display()[BaseM3Shape].brushColor, m3);
}

// At 100 kg a tick: sand up to 1000 kg, both macadam gates from 1100 kg, the second macadam gate
// closed from 2000 kg, and every gate closed at the 2600 kg dose.
void ManualDose::binGatesFollowWeight_data()
{
    QTest::addColumn<int>("fillTicks");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("sand");
    QTest::addColumn<bool>("macadam1");
    QTest::addColumn<bool>("macadam2");

    QTest::newRow("100 kg") << 1 << 100.0 << true << false << false;
    QTest::newRow("1000 kg") << 10 << 1000.0 << true << false << false;
    QTest::newRow("1100 kg") << 11 << 1100.0 << false << true << true;
    QTest::newRow("1900 kg") << 19 << 1900.0 << false << true << true;
    QTest::newRow("2000 kg") << 20 << 2000.0 << false << true << false;
    QTest::newRow("2500 kg") << 25 << 2500.0 << false << true << false;
    QTest::newRow("2600 kg, dose") << 26 << 2600.0 << false << false << false;
}

void ManualDose::binGatesFollowWeight()
{
    QFETCH(int, fillTicks);
    QFETCH(double, weight);
    QFETCH(bool, sand);
    QFETCH(bool, macadam1);
    QFETCH(bool, macadam2);

    TestConsole c;
    c.core().InertStartPanelClick();
    c.tick(fillTicks);
    const PlantState &s = c.state();
    QCOMPARE(s.Weight[InertChannel], weight);
    QCOMPARE(s.SandBoltOpen, sand);
    QCOMPARE(s.Macadam1BoltOpen, macadam1);
    QCOMPARE(s.Macadam2BoltOpen, macadam2);
    const DisplayState &d = c.display();
    QCOMPARE(d[SandOpenImage].visible, sand);
    QCOMPARE(d[SandCloseImage].visible, !sand);
    QCOMPARE(d[Macadam1OpenImage].visible, macadam1);
    QCOMPARE(d[Macadam1CloseImage].visible, !macadam1);
    QCOMPARE(d[Macadam2OpenImage].visible, macadam2);
    QCOMPARE(d[Macadam2CloseImage].visible, !macadam2);
}

// The inert scale empties over the weighing conveyor onto the collecting
// conveyor, which runs on five seconds after the weighing conveyor stops; only
// then are the common start and the mixer gate clickable again.
void ManualDose::inertRoad()
{
    // Starts with one tick, so the start line below carries stamp 1.
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(u"InertStartPanel"), Delivery::Delivered);
    QCOMPARE(
        c.newLines(), QStringList{lineAt(1, u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим)."_s)});
    QCOMPARE(c.look(InertStopPanel), u"active"_s);
    QCOMPARE(c.look(WeightTrnsprtStartPanel), u"inactive"_s);

    // 26 ticks at 100 kg reach 2600 kg; the tick count is then 1 + 26 = 27, the stamp of both
    // lines.
    c.tick(26);
    QCOMPARE(c.newLines(),
        linesAt(27,
            {u"Загружено 2600кГ ИНЕРТНЫХ компонентов (руч.режим)"_s,
                u"Откл. терминал ИНЕРТНЫХ компонентов (руч.режим)"_s}));
    // Once the terminal switches off, the common start is clickable again.
    QCOMPARE(c.look(StartingPanel), u"active"_s);

    // The inert scale has no gate to open; this click runs the weighing conveyor, which also
    // starts the collecting conveyor and marks the channel as unloading.
    QCOMPARE(c.click(u"WeightTrnsprtStartPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(),
        QStringList{lineAt(27, u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s)});
    QVERIFY(c.state().WghtTrnsprtOn);
    QVERIFY(c.state().TrnsprtOn);
    QVERIFY(c.state().Unloading[InertChannel]);
    // While unloading, only the weighing conveyor's stop panel is clickable.
    for (const Component panel : {InertStartPanel, InertTaraPanel, InertStopPanel,
             WeightTrnsprtStartPanel, StartingPanel, MixerBoltInPanel, MixerBoltOutPanel})
        QCOMPARE(c.look(panel), u"inactive"_s);
    QCOMPARE(c.look(WeightTrnsprtStopPanel), u"active"_s);

    // 13 ticks down to 0 kg, the 14th empties the scale; the conveyors keep
    // running until the operator stops them.
    c.tick(13);
    // 2600 kg over 13 ticks is 200 kg a tick, so the scale reads 0 kg here, but the weighing is
    // counted only on the next tick.
    QCOMPARE(c.state().Weight[InertChannel], 0.0);
    QCOMPARE(c.state().PlumpCount[InertChannel], 0);
    c.tick();
    QCOMPARE(c.state().Weight[InertChannel], 0.0);
    QCOMPARE(c.state().PlumpCount[InertChannel], 1);
    QCOMPARE(c.get(u"InertPlumpPanel.Caption"), u"\"1\""_s);
    // Emptying the scale writes no line.
    QCOMPARE(c.newLines(), QStringList{});
    QVERIFY(c.state().WghtTrnsprtOn);
    QVERIFY(c.state().TrnsprtOn);
    QCOMPARE(c.get(u"MotorM7Shape.Brush.Color"), u"clLime"_s);
    QCOMPARE(c.get(u"MotorM6Shape.Brush.Color"), u"clLime"_s);
    QCOMPARE(c.look(WeightTrnsprtStopPanel), u"active"_s);

    // Kept so the stop line can be compared with the stamp of the tick it was clicked on.
    const int stopTick = c.ticks();
    QCOMPARE(c.click(u"WeightTrnsprtStopPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(),
        QStringList{lineAt(stopTick, u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)"_s)});
    QVERIFY(!c.state().WghtTrnsprtOn);
    QVERIFY(c.state().TrnsprtOn);
    // The weighing conveyor stops at once; the collecting conveyor is left running with its stop
    // pending.
    QVERIFY(c.state().TrnsprtStopPending);
    for (const Component panel : {InertStartPanel, InertTaraPanel, WeightTrnsprtStartPanel})
        QCOMPARE(c.look(panel), u"active"_s);
    QCOMPARE(c.look(WeightTrnsprtStopPanel), u"inactive"_s);
    // Refused while the collecting conveyor runs.
    QCOMPARE(c.look(StartingPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);

    // Five ticks after the stop the collecting conveyor (M6) still runs while the weighing
    // conveyor (M7) is already drawn stopped, and the common start stays held.
    c.tick(5);
    QVERIFY(c.state().TrnsprtOn);
    QCOMPARE(c.look(StartingPanel), u"inactive"_s);
    QCOMPARE(c.get(u"MotorM7Shape.Brush.Color"), u"clBackground"_s);
    QCOMPARE(c.get(u"MotorM6Shape.Brush.Color"), u"clLime"_s);

    // The sixth tick after the stop click stops the collecting conveyor and frees the common start
    // and the mixer gate's open panel.
    c.tick();
    QVERIFY(!c.state().TrnsprtOn);
    QVERIFY(!c.state().TrnsprtStopPending);
    QCOMPARE(c.look(StartingPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QCOMPARE(c.get(u"MotorM6Shape.Brush.Color"), u"clBackground"_s);
    QCOMPARE(c.newLines(), QStringList{});
}

// The load count runs in manual mode too: a load is delivered on the tick on
// which the last of the three scales empties.
void ManualDose::threeDosesMakeALoad()
{
    // All three terminals start on the same tick, without a first tick, each through its core
    // handler.
    TestConsole c;
    c.core().CementStartPanelClick();
    c.core().WaterStartPanelClick();
    c.core().InertStartPanelClick();
    // 26 ticks fill the inert scale to 2600 kg; cement and water reached their doses earlier and
    // stopped.
    c.tick(26);
    c.core().CementBoltInPanelClick();
    c.core().WaterBoltInPanelClick();
    c.core().WeightTrnsprtStartPanelClick();
    // Long enough for cement (6 ticks) and water (9 ticks) to be counted, while the inert scale
    // reads 0 kg but is not yet counted.
    c.tick(13);
    QVERIFY(c.state().Unloaded[CementChannel]);
    QVERIFY(c.state().Unloaded[WaterChannel]);
    QVERIFY(!c.state().Unloaded[InertChannel]);
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 0);

    // The fourteenth tick counts the inert weighing, which completes the load and clears every
    // Unloaded flag for the next one.
    c.tick();
    QCOMPARE(c.state().PlumpCount[GeneralChannel], 1);
    QCOMPARE(c.get(u"SumPlumpPanel.Caption"), u"\"1\""_s);
    QVERIFY(!c.state().Unloaded[CementChannel]);
    QVERIFY(!c.state().Unloaded[WaterChannel]);
    QVERIFY(!c.state().Unloaded[InertChannel]);
    QVERIFY(!c.state().Unloaded[GeneralChannel]);
    // The mixer gate is the operator's in manual mode.
    QVERIFY(!c.state().MixerBoltTimed);
    // The mixer gate was never clicked, so it is still drawn closed.
    QVERIFY(c.display()[MixerCloseImage].visible);
}

QTEST_GUILESS_MAIN(ManualDose)
#include "tst_manualdose.moc"
