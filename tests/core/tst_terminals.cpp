// The commands of the three dispenser terminals at their edges: the dose
// limits of a start, the tare, a stop that comes early or from the tick, gates
// opened on an empty scale, discharges cut short, and the common start panel
// that every stop hands back first.
// Over 500 lines: the three terminals share their rules, and their edges are
// tested side by side, one data table a rule.
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

struct Terminal {
    ChannelNo channel;
    Handler start, tara, stop, open, close;
    QString startName, stopName, openName, closeName; // the panels, for clicks
    Component startPanel, taraPanel, stopPanel, openPanel, closePanel;
    double fillStep;
    int fillTicks; // an empty scale to the dose
    double dose;
    QString startLine, taraLine;
};

const Terminal &terminal(int channel)
{
    static const Terminal cement{CementChannel, &ConsoleCore::CementStartPanelClick,
        &ConsoleCore::CementTaraPanelClick, &ConsoleCore::CementStopPanelClick,
        &ConsoleCore::CementBoltInPanelClick, &ConsoleCore::CementBoltOutPanelClick,
        u"CementStartPanel"_s, u"CementStopPanel"_s, u"CementBoltInPanel"_s,
        u"CementBoltOutPanel"_s, CementStartPanel, CementTaraPanel, CementStopPanel,
        CementBoltInPanel, CementBoltOutPanel, 10, 11, 110, u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s,
        u"Нажата кнопка ТАРА ЦЕМЕНТ."_s};
    static const Terminal water{WaterChannel, &ConsoleCore::WaterStartPanelClick,
        &ConsoleCore::WaterTaraPanelClick, &ConsoleCore::WaterStopPanelClick,
        &ConsoleCore::WaterBoltInPanelClick, &ConsoleCore::WaterBoltOutPanelClick,
        u"WaterStartPanel"_s, u"WaterStopPanel"_s, u"WaterBoltInPanel"_s, u"WaterBoltOutPanel"_s,
        WaterStartPanel, WaterTaraPanel, WaterStopPanel, WaterBoltInPanel, WaterBoltOutPanel, 10,
        16, 160, u"Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)"_s, u"Нажата кнопка ТАРА ВОДА/ДОБАВКИ."_s};
    static const Terminal inert{InertChannel, &ConsoleCore::InertStartPanelClick,
        &ConsoleCore::InertTaraPanelClick, &ConsoleCore::InertStopPanelClick,
        &ConsoleCore::WeightTrnsprtStartPanelClick, &ConsoleCore::WeightTrnsprtStopPanelClick,
        u"InertStartPanel"_s, u"InertStopPanel"_s, u"WeightTrnsprtStartPanel"_s,
        u"WeightTrnsprtStopPanel"_s, InertStartPanel, InertTaraPanel, InertStopPanel,
        WeightTrnsprtStartPanel, WeightTrnsprtStopPanel, 100, 26, 2600,
        u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим)."_s,
        u"Нажата кнопка ТАРА ИНЕРТНЫХ компонентов."_s};
    switch (channel) {
    case 1:
        return cement;
    case 2:
        return water;
    default:
        return inert;
    }
}

void call(TestConsole &c, Handler h) { (c.core().*h)(); }

void showAllMemos(TestConsole &c)
{
    c.core().RecipeItemMenuClick();
    c.core().ParamItemMenuClick();
    c.core().ReportItemMenuClick();
}

bool anyMemoShown(const TestConsole &c)
{
    return c.display()[RecipeMemo].visible || c.display()[ParamMemo].visible
        || c.display()[ReportMemo].visible;
}

void channelRows()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("cement") << 1;
    QTest::newRow("water") << 2;
    QTest::newRow("inert") << 3;
}

} // namespace

class Terminals : public QObject
{
    Q_OBJECT

private slots:
    void startLimit_data();
    void startLimit();
    void taraZeroesTheScaleOnly_data() { channelRows(); }
    void taraZeroesTheScaleOnly();
    void taredDoseStartsFromZero_data() { channelRows(); }
    void taredDoseStartsFromZero();
    void stopBeforeFirstTick_data();
    void stopBeforeFirstTick();
    void tickStopInAutomaticMode_data();
    void tickStopInAutomaticMode();
    void tickStopLeavesChannelToRegim_data();
    void tickStopLeavesChannelToRegim();
    void gateOnEmptyScale_data();
    void gateOnEmptyScale();
    void dischargeCutShort_data();
    void dischargeCutShort();
    void stopMidFilling_data();
    void stopMidFilling();
    void inertStopWhileConveyorRuns();
    void stopFreesCommonStartFirst_data();
    void stopFreesCommonStartFirst();
    void manualRestartKeepsWarning();
};

void Terminals::startLimit_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("nextTick"); // the messages of the tick after the start

    QTest::newRow("cement at 100 kg") << 1 << 100.0 << true
                                      << QStringList{u"Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s,
                                             u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s};
    QTest::newRow("cement at 110 kg") << 1 << 110.0 << false << QStringList{};
    QTest::newRow("water at 150 kg") << 2 << 150.0 << true
                                     << QStringList{u"Загружено 160кГ ВОДЫ + ДОБАВКИ (руч.режим)"_s,
                                            u"Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)"_s};
    QTest::newRow("water at 160 kg") << 2 << 160.0 << false << QStringList{};
    QTest::newRow("inert at 2500 kg")
        << 3 << 2500.0 << true
        << QStringList{u"Загружено 2600кГ ИНЕРТНЫХ компонентов (руч.режим)"_s,
               u"Откл. терминал ИНЕРТНЫХ компонентов (руч.режим)"_s};
    QTest::newRow("inert at 2600 kg") << 3 << 2600.0 << false << QStringList{};
}

// A refused start closes the memos and does nothing else.
void Terminals::startLimit()
{
    QFETCH(int, channel);
    QFETCH(double, weight);
    QFETCH(bool, accepted);
    QFETCH(QStringList, nextTick);

    const Terminal &t = terminal(channel);
    TestConsole c;
    c.tick();
    c.state().Weight[t.channel] = weight;
    showAllMemos(c);
    QCOMPARE(c.click(t.startName), Delivery::Delivered);

    QVERIFY(!anyMemoShown(c));
    QCOMPARE(c.state().Dosing[t.channel], accepted);
    QCOMPARE(c.newLines(), accepted ? QStringList{lineAt(1, t.startLine)} : QStringList{});
    QCOMPARE(c.look(t.startPanel), accepted ? u"inactive"_s : u"active"_s);
    QCOMPARE(c.look(t.stopPanel), accepted ? u"active"_s : u"inactive"_s);
    QCOMPARE(c.look(StartingPanel), accepted ? u"inactive"_s : u"active"_s);

    // Accepted at the limit, the next step passes it and ends the dose.
    QCOMPARE(c.tickLines(), linesAt(2, nextTick));
    QCOMPARE(c.state().Weight[t.channel], accepted ? weight + t.fillStep : weight);
    QCOMPARE(c.state().DoseReady[t.channel], accepted);
    QVERIFY(!c.state().Dosing[t.channel]);
}

// The tare sets the weight to 0 mid-dose and leaves the filling running.
void Terminals::taraZeroesTheScaleOnly()
{
    QFETCH(int, channel);
    const Terminal &t = terminal(channel);
    TestConsole c;
    call(c, t.start);
    c.tick(3);
    c.newLines();
    call(c, t.tara);
    QCOMPARE(c.state().Weight[t.channel], 0.0);
    QVERIFY(c.state().Dosing[t.channel]);
    QVERIFY(!c.state().DoseReady[t.channel]);
    QCOMPARE(c.newLines(), QStringList{lineAt(3, t.taraLine)});
    QCOMPARE(c.look(t.stopPanel), u"active"_s);
    c.tick();
    QCOMPARE(c.state().Weight[t.channel], t.fillStep);
}

void Terminals::taredDoseStartsFromZero()
{
    QFETCH(int, channel);
    const Terminal &t = terminal(channel);
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    c.tick(4);
    QCOMPARE(c.click(t.stopName), Delivery::Delivered);
    QCOMPARE(c.state().Weight[t.channel], 4 * t.fillStep);
    QCOMPARE(c.look(t.taraPanel), u"active"_s);
    call(c, t.tara);
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    c.tick(t.fillTicks - 1);
    QVERIFY(c.state().Dosing[t.channel]);
    c.tick();
    QVERIFY(!c.state().Dosing[t.channel]);
    QCOMPARE(c.state().Weight[t.channel], t.dose);
}

void Terminals::stopBeforeFirstTick_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("weight"); // left on the scale from an earlier dose
    QTest::addColumn<bool>("taredFirst");
    QTest::addColumn<QStringList>("stopLines");

    QTest::newRow("cement, 50 kg on the scale")
        << 1 << 50.0 << false
        << QStringList{
               u"Загружено 50кГ ЦЕМЕНТА (руч.режим)"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s};
    QTest::newRow("cement, tared") << 1 << 50.0 << true
                                   << QStringList{u"Загружено 0кГ ЦЕМЕНТА (руч.режим)"_s,
                                          u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s};
    QTest::newRow("water, empty scale")
        << 2 << 0.0 << false
        << QStringList{u"Загружено 0кГ ВОДЫ + ДОБАВКИ (руч.режим)"_s,
               u"Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)"_s};
    QTest::newRow("inert, 1200 kg on the scale")
        << 3 << 1200.0 << false
        << QStringList{u"Загружено 1200кГ ИНЕРТНЫХ компонентов (руч.режим)"_s,
               u"Откл. терминал ИНЕРТНЫХ компонентов (руч.режим)"_s};
}

// Start and stop within the first second: nothing was weighed, the stop
// reports what the scale held, and every line carries the zero time.
void Terminals::stopBeforeFirstTick()
{
    QFETCH(int, channel);
    QFETCH(double, weight);
    QFETCH(bool, taredFirst);
    QFETCH(QStringList, stopLines);

    const Terminal &t = terminal(channel);
    TestConsole c;
    c.state().Weight[t.channel] = weight;
    if (taredFirst)
        call(c, t.tara);
    c.newLines();
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    QCOMPARE(c.click(t.stopName), Delivery::Delivered);
    QCOMPARE(c.newLines(), linesAt(0, QStringList{t.startLine} + stopLines));
}

void Terminals::tickStopInAutomaticMode_data()
{
    QTest::addColumn<int>("channel");
    // The terminal that is stopped at once, to give the common start back
    // while the other one still fills.
    QTest::addColumn<int>("helper");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("cement") << 1 << 2
                            << QStringList{
                                   u"Загружено 110кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s};
    QTest::newRow("water") << 2 << 1
                           << QStringList{u"Загружено 160кГ ВОДЫ + ДОБАВКИ"_s,
                                  u"Откл. терминал ВОДА/ДОБАВКИ."_s};
    QTest::newRow("inert") << 3 << 1
                           << QStringList{u"Загружено 2600кГ ИНЕРТНЫХ компонентов"_s,
                                  u"Откл. терминал ИНЕРТНЫХ компонентов"_s,
                                  u"Откр.задвижка терминала ЦЕМЕНТ."_s,
                                  u"Откр.задвижка терминала ВОДА/ДОБАВКИ."_s,
                                  u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов."_s};
}

// A terminal still filling at the common start keeps its stop panel active;
// when the tick ends its dose in automatic mode, the stop handler writes its
// lines without the manual suffix and of the panels turns only that stop
// panel off.
void Terminals::tickStopInAutomaticMode()
{
    QFETCH(int, channel);
    QFETCH(int, helper);
    QFETCH(QStringList, messages);

    const Terminal &t = terminal(channel);
    const Terminal &h = terminal(helper);
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    QCOMPARE(c.click(h.startName), Delivery::Delivered);
    QCOMPARE(c.click(h.stopName), Delivery::Delivered);
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    QCOMPARE(c.look(t.stopPanel), u"active"_s);
    c.tick(t.fillTicks - 1);
    c.newLines();

    const QStringList lines = c.tickLines();
    QCOMPARE(lines, linesAt(1 + t.fillTicks, messages));
    QCOMPARE(c.look(t.stopPanel), u"inactive"_s);
    for (const Component panel : {t.startPanel, t.taraPanel, t.openPanel, t.closePanel,
             StartingPanel, MixerBoltInPanel, MixerBoltOutPanel})
        QCOMPARE(c.look(panel), u"inactive"_s);
    QCOMPARE(c.look(StopPanel), u"active"_s);
    if (channel != 3) {
        QVERIFY(c.display()[CementWghtCloseImage].visible);
        QVERIFY(c.display()[WaterWghtCloseImage].visible);
    }
}

void Terminals::tickStopLeavesChannelToRegim_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("channel");

    QTest::newRow("cement at tick 11") << 11 << 4;
    QTest::newRow("water at tick 16") << 16 << 4;
    QTest::newRow("inert at tick 26") << 26 << 4;
    // The collecting conveyor still runs on from tick 40 (until 46), so the
    // general channel is refused and the cement channel stays set.
    QTest::newRow("cement at tick 43") << 43 << 1;
    QTest::newRow("water at tick 51") << 51 << 4;
    QTest::newRow("cement at tick 83") << 83 << 1;
}

// In automatic mode the general channel's panels stay as they are; passing the
// guard only leaves the channel at 4.
void Terminals::tickStopLeavesChannelToRegim()
{
    QFETCH(int, tick);
    QFETCH(int, channel);
    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(tick);
    QCOMPARE(c.state().Channel.number(), channel);
}

void Terminals::gateOnEmptyScale_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("openLine");
    QTest::addColumn<QString>("closeLine");
    QTest::newRow("cement") << 1 << u"Откр.задвижка терминала ЦЕМЕНТ (руч.режим)."_s
                            << u"Закр.задвижка терминала ЦЕМЕНТ (руч.режим)"_s;
    QTest::newRow("water") << 2 << u"Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)."_s
                           << u"Закр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)"_s;
    QTest::newRow("inert") << 3 << u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s
                           << u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)"_s;
}

// The gate opens (the conveyor runs) without a discharge: nothing is weighed
// out and nothing counted; closing it brings the idle terminal back.
void Terminals::gateOnEmptyScale()
{
    QFETCH(int, channel);
    QFETCH(QString, openLine);
    QFETCH(QString, closeLine);

    const Terminal &t = terminal(channel);
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(t.openName), Delivery::Delivered);
    QCOMPARE(c.newLines(), QStringList{lineAt(1, openLine)});
    QVERIFY(!c.state().Unloading[t.channel]);
    QCOMPARE(c.look(t.closePanel), u"active"_s);
    if (channel != 3) {
        const Component openImage = channel == 1 ? CementWghtOpenImage : WaterWghtOpenImage;
        const Component closeImage = channel == 1 ? CementWghtCloseImage : WaterWghtCloseImage;
        QVERIFY(c.display()[openImage].visible);
        QVERIFY(!c.display()[closeImage].visible);
    }

    QCOMPARE(c.tickLines(), QStringList{});
    QCOMPARE(c.state().Weight[t.channel], 0.0);
    QCOMPARE(c.state().PlumpCount[t.channel], 0);
    QVERIFY(!c.state().Unloaded[t.channel]);

    QCOMPARE(c.click(t.closeName), Delivery::Delivered);
    QCOMPARE(c.newLines(), QStringList{lineAt(2, closeLine)});
    c.tick(6); // the collecting conveyor runs out
    for (const Component panel :
        {t.startPanel, t.taraPanel, t.openPanel, StartingPanel, MixerBoltInPanel})
        QCOMPARE(c.look(panel), u"active"_s);
    for (const Component panel : {t.stopPanel, t.closePanel, MixerBoltOutPanel})
        QCOMPARE(c.look(panel), u"inactive"_s);
    QVERIFY(c.display()[CementWghtCloseImage].visible);
    QVERIFY(c.display()[WaterWghtCloseImage].visible);
    QCOMPARE(c.state().PlumpCount[t.channel], 0);
}

void Terminals::dischargeCutShort_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("ticksBeforeClose");
    QTest::addColumn<double>("left");
    QTest::addColumn<int>("ticksToEmpty"); // after the gate is opened again

    QTest::newRow("cement") << 1 << 2 << 70.0 << 4;
    QTest::newRow("water") << 2 << 2 << 120.0 << 7;
    QTest::newRow("inert") << 3 << 3 << 2000.0 << 11;
}

// Closing the gate (stopping the weighing conveyor) mid-discharge leaves the
// rest on the scale uncounted; opening it again resumes from there.
void Terminals::dischargeCutShort()
{
    QFETCH(int, channel);
    QFETCH(int, ticksBeforeClose);
    QFETCH(double, left);
    QFETCH(int, ticksToEmpty);

    const Terminal &t = terminal(channel);
    TestConsole c;
    call(c, t.start);
    c.tick(t.fillTicks);
    QCOMPARE(c.click(t.openName), Delivery::Delivered);
    c.tick(ticksBeforeClose);
    QCOMPARE(c.click(t.closeName), Delivery::Delivered);
    QCOMPARE(c.state().Weight[t.channel], left);
    QVERIFY(!c.state().Unloading[t.channel]);
    c.tick(6); // also lets the collecting conveyor run out
    QCOMPARE(c.state().Weight[t.channel], left);
    QCOMPARE(c.state().PlumpCount[t.channel], 0);
    QVERIFY(c.state().DoseReady[t.channel]);

    QCOMPARE(c.click(t.openName), Delivery::Delivered);
    QVERIFY(c.state().Unloading[t.channel]);
    c.tick(ticksToEmpty - 1);
    QCOMPARE(c.state().PlumpCount[t.channel], 0);
    c.tick();
    QCOMPARE(c.state().PlumpCount[t.channel], 1);
    QCOMPARE(c.state().Weight[t.channel], 0.0);
    QVERIFY(!c.state().DoseReady[t.channel]);
}

void Terminals::stopMidFilling_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("fillTicks");
    // What runs or stands open before the stop: pumps M2 and M3, then the
    // gates of the sand, macadam 1 and macadam 2 bins.
    QTest::addColumn<QList<bool>>("running");

    using B = QList<bool>;
    QTest::newRow("water pump") << 2 << 5 << B{true, false, false, false, false};
    QTest::newRow("additive pump") << 2 << 12 << B{false, true, false, false, false};
    QTest::newRow("sand") << 3 << 5 << B{false, false, true, false, false};
    QTest::newRow("both macadams") << 3 << 15 << B{false, false, false, true, true};
}

// A dose stopped part-way stops its pumps and closes its bins at once, on the
// diagram too; the motor symbols follow at the end of the next tick.
void Terminals::stopMidFilling()
{
    QFETCH(int, channel);
    QFETCH(int, fillTicks);
    QFETCH(QList<bool>, running);

    const Terminal &t = terminal(channel);
    TestConsole c;
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    c.tick(fillTicks);
    const PlantState &s = c.state();
    QCOMPARE((QList<bool>{
                 s.MotorM2On, s.MotorM3On, s.SandBoltOpen, s.Macadam1BoltOpen, s.Macadam2BoltOpen}),
        running);

    QCOMPARE(c.click(t.stopName), Delivery::Delivered);
    QCOMPARE((QList<bool>{
                 s.MotorM2On, s.MotorM3On, s.SandBoltOpen, s.Macadam1BoltOpen, s.Macadam2BoltOpen}),
        QList<bool>(5, false));
    for (const Component closed : {SandCloseImage, Macadam1CloseImage, Macadam2CloseImage})
        QVERIFY(c.display()[closed].visible);
    for (const Component open : {SandOpenImage, Macadam1OpenImage, Macadam2OpenImage})
        QVERIFY(!c.display()[open].visible);
    c.tick();
    for (const QStringView shape : {u"MotorM2Shape.Brush.Color", u"MotorM3Shape.Brush.Color"})
        QCOMPARE(c.get(shape), u"clBackground"_s);
    QCOMPARE(s.Weight[t.channel], fillTicks * t.fillStep);
}

// The inert stop halts both conveyors at once without touching a delayed stop
// that is already pending; that one still comes on its tick.
void Terminals::inertStopWhileConveyorRuns()
{
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(u"WeightTrnsprtStartPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"WeightTrnsprtStopPanel"), Delivery::Delivered); // due after tick 6
    QVERIFY(c.state().TrnsprtOn);
    QCOMPARE(c.click(u"InertStartPanel"), Delivery::Delivered);
    c.tick(2);
    QCOMPARE(c.click(u"InertStopPanel"), Delivery::Delivered);
    QVERIFY(!c.state().TrnsprtOn);
    QVERIFY(!c.state().WghtTrnsprtOn);
    QVERIFY(c.state().TrnsprtStopPending);
    QCOMPARE(c.state().Weight[InertChannel], 200.0);
    // With the conveyor stopped the general channel comes back at once.
    QCOMPARE(c.look(StartingPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);

    // The operator opens the mixer gate; the delayed stop, when it comes,
    // makes the mixer gate's open panel the clickable one again.
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    c.tick(3);
    QVERIFY(c.state().TrnsprtStopPending);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    c.newLines();
    QCOMPARE(c.tickLines(), QStringList{});
    QVERIFY(!c.state().TrnsprtStopPending);
    QVERIFY(!c.state().TrnsprtOn);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QVERIFY(c.display()[MixerOpenImage].visible);
}

void Terminals::stopFreesCommonStartFirst_data()
{
    QTest::addColumn<int>("holder"); // discharging: 1 cement gate, 2 water gate, 3 conveyor
    QTest::addColumn<int>("stopped");

    QTest::newRow("cement stopped, water discharging") << 2 << 1;
    QTest::newRow("water stopped, cement discharging") << 1 << 2;
    QTest::newRow("cement stopped, conveyor running") << 3 << 1;
}

// Each stop makes the common start active before anything else, even when the
// general channel is then refused; the mixer gate's panels keep their state.
void Terminals::stopFreesCommonStartFirst()
{
    QFETCH(int, holder);
    QFETCH(int, stopped);

    const Terminal &h = terminal(holder);
    const Terminal &t = terminal(stopped);
    TestConsole c;
    if (holder != 3) {
        QCOMPARE(c.click(h.startName), Delivery::Delivered);
        c.tick(h.fillTicks);
    }
    QCOMPARE(c.click(h.openName), Delivery::Delivered);
    QCOMPARE(c.look(StartingPanel), u"inactive"_s);
    QCOMPARE(c.click(t.startName), Delivery::Delivered);
    c.tick();
    QCOMPARE(c.click(t.stopName), Delivery::Delivered);

    QCOMPARE(c.look(StartingPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QCOMPARE(c.state().Channel.number(), t.channel.number());
}

// In manual mode the warning of an empty bunker stays on the dispenser's
// header when the operator starts the cement again.
void Terminals::manualRestartKeepsWarning()
{
    TestConsole c;
    // Bunker 2 starts at level 1: it runs out on the first filling tick.
    QCOMPARE(c.click(u"CmntBunk2LavelPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    c.newLines();
    QCOMPARE(c.tickLines(),
        linesAt(1,
            {u"Загружено 10кГ ЦЕМЕНТА (руч.режим)"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s,
                u"НЕТ ЦЕМЕНТА"_s}));
    QCOMPARE(c.state().CmntLavel[Bunker2], 1);
    QCOMPARE(c.look(CementStartPanel), u"active"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"Нет продукта\""_s);

    QCOMPARE(c.click(u"CmntBunk1LavelPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(), QStringList{lineAt(1, u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s)});
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"Нет продукта\""_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Font.Color"), u"clRed"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Color"), u"clWhite"_s);
    c.tick();
    QCOMPARE(c.state().Weight[CementChannel], 20.0);
    QCOMPARE(c.state().CmntLavel[Bunker1], 77);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"Нет продукта\""_s);
}

QTEST_GUILESS_MAIN(Terminals)
#include "tst_terminals.moc"
