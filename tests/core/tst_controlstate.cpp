// The control-state helpers, called as their callers call them: the channel
// set first, then the helper. They decide which command panels take clicks and
// which gate pictures show; in automatic mode the start, tare and gate panel
// helpers are silent while the pictures and stop panels still follow.
#include "coreroutines.h"
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

using GateHelper = CoreRoutines::GateHelper;

// Bundles what the tests need for one gate: the channel the caller sets, the helper passed to
// CoreRoutines::gate, the two command panels whose looks are checked, and the open and closed
// pictures.
struct GatePictures {
    ChannelNo channel;
    GateHelper helper;
    Component openPanel, closePanel, openImage, closeImage;
};

// Numbers 1 and 2 give the cement and water gates, and every other number gives the mixer gate on
// the general channel. The data rows use 4 for the mixer. The returned reference points at a
// function-local static, so it stays valid after the call.
const GatePictures &gatePictures(int channel)
{
    static const GatePictures cement{CementChannel, CoreRoutines::ActiveCmntBolt, CementBoltInPanel,
        CementBoltOutPanel, CementWghtOpenImage, CementWghtCloseImage};
    static const GatePictures water{WaterChannel, CoreRoutines::ActiveWtrBolt, WaterBoltInPanel,
        WaterBoltOutPanel, WaterWghtOpenImage, WaterWghtCloseImage};
    static const GatePictures mixer{GeneralChannel, CoreRoutines::ActiveMixerBolt, MixerBoltInPanel,
        MixerBoltOutPanel, MixerOpenImage, MixerCloseImage};
    switch (channel) {
    case 1:
        return cement;
    case 2:
        return water;
    default:
        return mixer;
    }
}

// Takes the value without a check, so callers pass only numbers that fromNumber accepts; the rows
// here use 1 to 4.
ChannelNo channelNo(int n) { return ChannelNo::fromNumber(n).value(); }

} // namespace

// Each private slot is a Qt Test function, and a slot ending in _data supplies the rows for the
// slot of the same name.
class ControlState : public QObject
{
    Q_OBJECT

private slots:
    void gatePicture_data();
    void gatePicture();
    void panelHelpersInAutomaticMode_data();
    void panelHelpersInAutomaticMode();
    void regimGuard_data();
    void regimGuard();
    void regimOffIsNeverRefused();
    void regimOnLeavesMixerCloseInactive();
    void taraOnGeneralChannelIsCommonStart();
};

// Builds six rows for each of three gates, 18 in all. shownOpen is true only where openActive is
// false and closeActive is true: the "open" row (false, true) expects the open picture, and "both
// active" (true, true) expects the closed one.
void ControlState::gatePicture_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("openActive");
    QTest::addColumn<bool>("closeActive");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("shownOpen");

    const struct {
        const char *name;
        int channel;
    } gates[]{{"cement", 1}, {"water", 2}, {"mixer", 4}};
    for (const auto &gate : gates) {
        QTest::addRow("%s, filling", gate.name) << gate.channel << false << false << false << false;
        QTest::addRow("%s, closed", gate.name) << gate.channel << true << false << false << false;
        QTest::addRow("%s, open", gate.name) << gate.channel << false << true << false << true;
        QTest::addRow("%s, both active", gate.name)
            << gate.channel << true << true << false << false;
        QTest::addRow("%s, open in automatic mode", gate.name)
            << gate.channel << false << true << true << true;
        QTest::addRow("%s, closed in automatic mode", gate.name)
            << gate.channel << true << false << true << false;
    }
}

// Exactly one picture of the pair shows, the open one only for (false, true);
// in automatic mode the panels stay as they were.
void ControlState::gatePicture()
{
    QFETCH(int, channel);
    QFETCH(bool, openActive);
    QFETCH(bool, closeActive);
    QFETCH(bool, automatic);
    QFETCH(bool, shownOpen);

    const GatePictures &g = gatePictures(channel);
    // One tick first, as in every test here, so that the helpers act on a console past its
    // start-up state.
    TestConsole c;
    c.tick();
    // Start from the opposite picture, so that the helper has to switch it.
    c.state().Channel = g.channel;
    // Passing (shownOpen, !shownOpen) gives the opposite picture: for shownOpen true the call gets
    // (true, false), which shows the gate closed, and the next line confirms it.
    CoreRoutines::gate(c.core(), g.helper, shownOpen, !shownOpen);
    QCOMPARE(c.display()[g.openImage].visible, !shownOpen);
    // Looks are read before AutoRegim is set, so the automatic rows can check that the second call
    // left them as they were.
    const QString openBefore = c.look(g.openPanel);
    const QString closeBefore = c.look(g.closePanel);

    // Set only after the preparing call, so that call always ran in manual mode and really set the
    // panels.
    c.state().AutoRegim = automatic;
    CoreRoutines::gate(c.core(), g.helper, openActive, closeActive);
    QCOMPARE(c.display()[g.openImage].visible, shownOpen);
    QCOMPARE(c.display()[g.closeImage].visible, !shownOpen);
    if (automatic) {
        QCOMPARE(c.look(g.openPanel), openBefore);
        QCOMPARE(c.look(g.closePanel), closeBefore);
    } else {
        // In manual mode each panel follows its own flag, independently of the other: true reads
        // "active", false reads "inactive".
        QCOMPARE(c.look(g.openPanel), openActive ? u"active"_s : u"inactive"_s);
        QCOMPARE(c.look(g.closePanel), closeActive ? u"active"_s : u"inactive"_s);
    }
    // The channel set before the calls must come back untouched; for the water rows that is 2.
    QCOMPARE(c.state().Channel.number(), channel);
}

void ControlState::panelHelpersInAutomaticMode_data()
{
    QTest::addColumn<int>("helper"); // 0 start, 1 tare, 2 stop, 3 gate panels
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("panels"); // Component values the helper reaches
    QTest::addColumn<bool>("acts");

    // Components are stored as int because the column type is QList<int>; the test casts them
    // back.
    auto panels = [](std::initializer_list<Component> list) {
        QList<int> out;
        for (const Component c : list)
            out.append(static_cast<int>(c));
        return out;
    };
    QTest::newRow("start, cement") << 0 << 1 << panels({CementStartPanel}) << false;
    QTest::newRow("tare, water") << 1 << 2 << panels({WaterTaraPanel}) << false;
    // Helper 3, ActiveBoltPanel on channel 3, reaches the two weighing-conveyor panels rather than
    // a gate pair.
    QTest::newRow("gate, inert") << 3 << 3
                                 << panels({WeightTrnsprtStartPanel, WeightTrnsprtStopPanel})
                                 << false;
    // On the general channel the start helper reaches the common StartingPanel.
    QTest::newRow("start, general") << 0 << 4 << panels({StartingPanel}) << false;
    QTest::newRow("stop, cement") << 2 << 1 << panels({CementStopPanel}) << true;
    QTest::newRow("stop, general") << 2 << 4 << panels({StopPanel}) << true;
}

// Each helper is asked to flip its panels; in automatic mode only the stop
// helper does.
void ControlState::panelHelpersInAutomaticMode()
{
    QFETCH(int, helper);
    QFETCH(int, channel);
    QFETCH(QList<int>, panels);
    QFETCH(bool, acts);

    TestConsole c;
    c.tick();
    // Each helper picks its panels from the channel, so the channel is set before the looks are
    // read.
    c.state().Channel = channelNo(channel);
    QStringList before;
    for (const int p : panels)
        before.append(c.look(static_cast<Component>(p)));
    // Asks for the opposite of the first panel's current look, so a helper that acts must make a
    // visible change. For the gate row, both panels get the same value.
    const bool wanted = before.first() != u"active";

    // Automatic mode is switched on after the looks are recorded, so "before" holds manual-mode
    // looks.
    c.state().AutoRegim = true;
    switch (helper) {
    case 0:
        CoreRoutines::ActiveStartPanel(c.core(), wanted);
        break;
    case 1:
        CoreRoutines::ActiveTaraPanel(c.core(), wanted);
        break;
    case 2:
        CoreRoutines::ActiveStopPanel(c.core(), wanted);
        break;
    default:
        CoreRoutines::ActiveBoltPanel(c.core(), wanted, wanted);
        break;
    }
    // A helper that acts must show the requested look on every panel it reaches; any other helper
    // must leave each panel exactly as recorded.
    for (qsizetype i = 0; i < panels.size(); ++i) {
        const QString now = c.look(static_cast<Component>(panels[i]));
        if (acts)
            QCOMPARE(now, wanted ? u"active"_s : u"inactive"_s);
        else
            QCOMPARE(now, before[i]);
    }
}

void ControlState::regimGuard_data()
{
    QTest::addColumn<bool>("cementDischarging");
    QTest::addColumn<bool>("waterDischarging");
    QTest::addColumn<bool>("inertDischarging");
    QTest::addColumn<bool>("conveyorRunning");
    QTest::addColumn<bool>("refused");

    // Only inert discharging alone is let through; cement, water or the collecting conveyor each
    // refuse, alone or together.
    QTest::newRow("all still") << false << false << false << false << false;
    QTest::newRow("cement discharging") << true << false << false << false << true;
    QTest::newRow("water discharging") << false << true << false << false << true;
    QTest::newRow("inert discharging") << false << false << true << false << false;
    QTest::newRow("collecting conveyor running") << false << false << false << true << true;
    QTest::newRow("cement and water discharging") << true << true << false << false << true;
}

// Giving the common start and the mixer gate back is refused while a cement or
// water gate discharges or the collecting conveyor runs; a refusal changes
// nothing, the caller's channel included.
void ControlState::regimGuard()
{
    QFETCH(bool, cementDischarging);
    QFETCH(bool, waterDischarging);
    QFETCH(bool, inertDischarging);
    QFETCH(bool, conveyorRunning);
    QFETCH(bool, refused);

    TestConsole c;
    c.tick();
    // Turning the regime off first makes StartingPanel and MixerBoltInPanel inactive, so an
    // accepted ActiveRegim(true) shows as a change to active.
    CoreRoutines::ActiveRegim(c.core(), false);
    PlantState &s = c.state();
    s.Unloading[CementChannel] = cementDischarging;
    s.Unloading[WaterChannel] = waterDischarging;
    s.Unloading[InertChannel] = inertDischarging;
    s.TrnsprtOn = conveyorRunning;
    // Water (2) differs from the general channel (4), so the last check tells an accepted call,
    // which leaves 4, from a refusal, which keeps 2.
    s.Channel = WaterChannel;

    CoreRoutines::ActiveRegim(c.core(), true);
    QCOMPARE(c.look(StartingPanel), refused ? u"inactive"_s : u"active"_s);
    QCOMPARE(c.look(MixerBoltInPanel), refused ? u"inactive"_s : u"active"_s);
    // The mixer close panel reads inactive whether the call was refused or accepted.
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QCOMPARE(s.Channel.number(), refused ? 2 : 4);
}

// The opposite direction: with a cement gate discharging and the cement channel set,
// ActiveRegim(false) still turns all three panels off and moves the channel to 4.
void ControlState::regimOffIsNeverRefused()
{
    TestConsole c;
    c.tick();
    c.state().Channel = GeneralChannel;
    // The close panel is made active first, so the later "inactive" check shows that
    // ActiveRegim(false) changed it.
    CoreRoutines::ActiveBoltPanel(c.core(), true, true);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    c.state().Unloading[CementChannel] = true;
    c.state().Channel = CementChannel;

    CoreRoutines::ActiveRegim(c.core(), false);
    QCOMPARE(c.look(StartingPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltInPanel), u"inactive"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QCOMPARE(c.state().Channel.number(), 4);
}

// Only the open panel of the mixer gate comes back, whatever the gate shows.
void ControlState::regimOnLeavesMixerCloseInactive()
{
    TestConsole c;
    c.tick();
    // A real click opens the mixer gate: the open picture shows and the close panel becomes
    // active, which the next two checks confirm.
    QCOMPARE(c.click(u"MixerBoltInPanel"), Delivery::Delivered);
    QCOMPARE(c.look(MixerBoltOutPanel), u"active"_s);
    QVERIFY(c.display()[MixerOpenImage].visible);

    c.state().Channel = CementChannel;
    CoreRoutines::ActiveRegim(c.core(), true);
    QCOMPARE(c.look(MixerBoltInPanel), u"active"_s);
    QCOMPARE(c.look(MixerBoltOutPanel), u"inactive"_s);
    QVERIFY(c.display()[MixerOpenImage].visible);
    QVERIFY(!c.display()[MixerCloseImage].visible);
}

// The general channel has no tare: its tare slot is the common start.
void ControlState::taraOnGeneralChannelIsCommonStart()
{
    TestConsole c;
    c.tick();
    c.state().Channel = GeneralChannel;
    CoreRoutines::ActiveTaraPanel(c.core(), false);
    // On the general channel, ActiveTaraPanel with false turns StartingPanel off, and with true
    // turns it back on.
    QCOMPARE(c.look(StartingPanel), u"inactive"_s);
    CoreRoutines::ActiveTaraPanel(c.core(), true);
    QCOMPARE(c.look(StartingPanel), u"active"_s);
    // The terminals' tare panels are not touched.
    QCOMPARE(c.look(CementTaraPanel), u"raised, disabled"_s);
}

// Runs the test class under a QCoreApplication without a GUI; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ControlState)
#include "tst_controlstate.moc"
