// What the console shows and how it takes the operator's input: the look of
// every component at start-up and after the first tick, reading values by
// name, which clicks and double-clicks reach their handlers, the information
// memos, and the indicators (motors, bunker selection, bin gates, level bars).
#include "coreroutines.h"
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

// Turns a Delivery into text so the data rows can hold it as a QString column. The final return is
// reached only for a value outside the three enumerators.
QString deliveryName(Delivery d)
{
    switch (d) {
    case Delivery::Delivered:
        return u"delivered"_s;
    case Delivery::NotDelivered:
        return u"not delivered"_s;
    case Delivery::UnknownName:
        return u"unknown name"_s;
    }
    return {};
}

// String properties come back from get wrapped in double quotes: a caption 0 is compared as
// "\"0\"".
QString quoted(const QString &text) { return u'"' + text + u'"'; }

// Names the data row after the expression itself, so a failing row shows which property it read.
void row(const QString &expression, const QString &before, const QString &after)
{
    QTest::addRow("%s", qPrintable(expression)) << expression << before << after;
}
// For a property that the first tick leaves unchanged.
void row(const QString &expression, const QString &both) { row(expression, both, both); }

// Each command panel is checked by two rows: whether it takes clicks, and how it is drawn.
void commandPanel(const QString &name, const QString &enabled, const QString &bevel)
{
    row(name + u".Enabled"_s, enabled);
    row(name + u".BevelInner"_s, bevel);
}

} // namespace

class Display : public QObject
{
    Q_OBJECT

private slots:
    void startUpAndFirstTick_data();
    void startUpAndFirstTick();
    void queryNames_data();
    void queryNames();
    void clickDelivery_data();
    void clickDelivery();
    void menuAlwaysTakesClicks();
    void doubleClickDelivery();
    void menuShowsItsMemo_data();
    void menuShowsItsMemo();
    void doubleClickHidesOnlyThatMemo();
    void whichCommandsCloseMemos_data();
    void whichCommandsCloseMemos();
    void motorsFollowAtTheEndOfTheTick();
    void bunkerSelection_data();
    void bunkerSelection();
    void binGates_data();
    void binGates();
    void levelBar_data();
    void levelBar();
};

// One row per expression, holding the value read on a fresh console and again after its first
// tick.
void Display::startUpAndFirstTick_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("beforeFirstTick");
    QTest::addColumn<QString>("afterFirstTick");

    const QString on = u"true"_s;
    const QString off = u"false"_s;
    const QString raised = u"bvRaised"_s;
    const QString lowered = u"bvLowered"_s;

    // Start-type panels begin enabled and raised.
    for (const QString &name : {u"StartingPanel"_s, u"MixerBoltInPanel"_s, u"CementStartPanel"_s,
             u"WaterStartPanel"_s, u"InertStartPanel"_s, u"CementBoltInPanel"_s,
             u"WaterBoltInPanel"_s, u"WeightTrnsprtStartPanel"_s})
        commandPanel(name, on, raised);
    // Stop-type panels and the close panels begin disabled and lowered.
    for (const QString &name : {u"StopPanel"_s, u"StopCyclePanel"_s, u"MixerBoltOutPanel"_s,
             u"CementStopPanel"_s, u"WaterStopPanel"_s, u"InertStopPanel"_s,
             u"CementBoltOutPanel"_s, u"WaterBoltOutPanel"_s, u"WeightTrnsprtStopPanel"_s})
        commandPanel(name, off, lowered);
    // Drawn raised, but not clickable until their terminal first sets them.
    for (const QString &name : {u"CementTaraPanel"_s, u"WaterTaraPanel"_s, u"InertTaraPanel"_s})
        commandPanel(name, off, raised);

    // Start-up writes bunker 1's level; bunker 2 and the scales wait for the
    // first tick.
    row(u"CmntBunk1LavelPanel.Caption"_s, quoted(u"100,0 %"_s));
    row(u"CmntBunk1LavelPanel.BevelInner"_s, lowered);
    row(u"CmntBunk1LavelPanel.Enabled"_s, on);
    // The captions fit level over 79: bunker 1 at 79 reads 100,0 %, and bunker 2 at 5 after the
    // first tick reads 6,3 %.
    row(u"CmntBunk2LavelPanel.Caption"_s, quoted(u"0%"_s), quoted(u"  6,3 %"_s));
    row(u"CmntBunk2LavelPanel.BevelInner"_s, raised);
    row(u"CmntBunk2LavelPanel.Enabled"_s, on);
    row(u"CementCmpnt1Panel.Height"_s, u"79"_s);
    row(u"CementCmpnt1Panel.Top"_s, u"0"_s);
    // After the first tick, bunker 2's bar follows the levelBar rule: height 5 and top 79 − 5 =
    // 74.
    row(u"CementCmpnt2Panel.Height"_s, u"4"_s, u"5"_s);
    row(u"CementCmpnt2Panel.Top"_s, u"77"_s, u"74"_s);
    // The scales go from a bare "0 кГ" to a padded value with one decimal at the first tick.
    for (const QString &name :
        {u"CementWeightPanel"_s, u"WaterWeightPanel"_s, u"WeightTrnsprtPanel"_s})
        row(name + u".Caption"_s, quoted(u"0 кГ"_s), quoted(u"   0,0 кГ"_s));
    // The load counters read 0 and stay disabled through the first tick.
    for (const QString &name :
        {u"CementPlumpPanel"_s, u"WaterPlumpPanel"_s, u"InertPlumpPanel"_s, u"SumPlumpPanel"_s}) {
        row(name + u".Caption"_s, quoted(u"0"_s));
        row(name + u".Enabled"_s, off);
    }
    row(u"PlumpSumPanel.Caption"_s, quoted(u"0"_s));
    row(u"CementWghtHeadPanel.Caption"_s, quoted(u"ЦЕМЕНТ"_s));
    row(u"CementWghtHeadPanel.Color"_s, u"clBackground"_s);
    row(u"CementWghtHeadPanel.Font.Color"_s, u"clWhite"_s);
    row(u"RegimPanel.Caption"_s, quoted(u"= РУЧНОЙ Режим ="_s));

    // Bunker 1 is selected: its gate shows open. Every other gate is closed.
    row(u"CementBunk1OpenImage.Visible"_s, on);
    row(u"CementBunk1CloseImage.Visible"_s, off);
    for (const QString &gate : {u"CementBunk2"_s, u"CementWght"_s, u"WaterWght"_s, u"Macadam1"_s,
             u"Macadam2"_s, u"Sand"_s, u"Mixer"_s}) {
        row(gate + u"OpenImage.Visible"_s, off);
        row(gate + u"CloseImage.Visible"_s, on);
    }

    // The motors other than M4 and M5 show stopped, on both the motor and the base shapes.
    for (const QString &motor : {u"M1"_s, u"M2"_s, u"M3"_s, u"M6"_s, u"M7"_s}) {
        row(u"Motor"_s + motor + u"Shape.Brush.Color"_s, u"clBackground"_s);
        row(u"Base"_s + motor + u"Shape.Brush.Color"_s, u"clBackground"_s);
    }
    // The compressor and the mixer motor always show running.
    for (const QString &motor : {u"M4"_s, u"M5"_s}) {
        row(u"Motor"_s + motor + u"Shape.Brush.Color"_s, u"clLime"_s);
        row(u"Base"_s + motor + u"Shape.Brush.Color"_s, u"clLime"_s);
    }
    for (const QString &memo : {u"RecipeMemo"_s, u"ParamMemo"_s, u"ReportMemo"_s})
        row(memo + u".Visible"_s, off);

    // Status panels 0 to 3 start as an empty quoted string; panels 4 and 5 have their text and
    // spacing rewritten by the first tick.
    for (int panel = 0; panel < 4; ++panel)
        row(u"StatusBar.Panels[%1].Text"_s.arg(panel), quoted(QString()));
    row(u"StatusBar.Panels[4].Text"_s, quoted(u" Сегодня: 07.07.07"_s),
        quoted(u"  Сегодня :15.12.26"_s));
    row(u"StatusBar.Panels[5].Text"_s, quoted(u" Время: 20:15:00"_s),
        quoted(u"  Время :08:00:01"_s));
    row(u"MemoJournal.Lines.Count"_s, u"0"_s);

    // The plant state record.
    for (const QString &flag : {u"AutoRegim"_s, u"MotorM2On"_s, u"MotorM3On"_s, u"MixerBoltTimed"_s,
             u"SandBoltOpen"_s, u"Macadam1BoltOpen"_s, u"Macadam2BoltOpen"_s, u"WghtTrnsprtOn"_s,
             u"TrnsprtOn"_s, u"TrnsprtStopPending"_s})
        row(flag, off);
    // Per-channel arrays are indexed 1 to 4, matching the index range that queryNames accepts.
    for (int ch = 1; ch <= 4; ++ch) {
        for (const QString &flags :
            {u"Dosing[%1]"_s, u"Unloading[%1]"_s, u"Unloaded[%1]"_s, u"DoseReady[%1]"_s})
            row(flags.arg(ch), off);
        row(u"PlumpCount[%1]"_s.arg(ch), u"0"_s);
        row(u"Weight[%1]"_s.arg(ch), u"0"_s);
    }
    row(u"CmntBunkNo"_s, u"0"_s);
    row(u"BatchCount"_s, u"0"_s);
    // Channel reads 0 until a helper or handler sets it.
    row(u"Channel"_s, u"0"_s);
    row(u"CmntLavel[1]"_s, u"79"_s);
    // Bunker 2's level is 1 at start-up and 5 after the first tick, while bunker 1 stays at 79.
    row(u"CmntLavel[2]"_s, u"1"_s, u"5"_s);
}

// The same console is read before and after exactly one tick, so each row tests the start-up
// values and what the first tick writes.
void Display::startUpAndFirstTick()
{
    QFETCH(QString, expression);
    QFETCH(QString, beforeFirstTick);
    QFETCH(QString, afterFirstTick);

    TestConsole c;
    QCOMPARE(c.get(expression), beforeFirstTick);
    c.tick();
    QCOMPARE(c.get(expression), afterFirstTick);
}

void Display::queryNames_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");

    const QString none = u"<none>"_s;
    QTest::newRow("channel 0") << u"Weight[0]"_s << none;
    QTest::newRow("channel 5") << u"Weight[5]"_s << none;
    QTest::newRow("unclosed bracket") << u"Weight[1"_s << none;
    QTest::newRow("not a number") << u"Weight[x]"_s << none;
    QTest::newRow("empty index") << u"Weight[]"_s << none;
    QTest::newRow("signed index") << u"Weight[+1]"_s << none;
    QTest::newRow("bunker 3") << u"CmntLavel[3]"_s << none;
    QTest::newRow("bunker 0") << u"CmntLavel[0]"_s << none;
    QTest::newRow("array without index") << u"Dosing"_s << none;
    QTest::newRow("index on a flag") << u"AutoRegim[1]"_s << none;
    QTest::newRow("unknown field") << u"NoSuchField"_s << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("unknown component") << u"NoSuchPanel.Enabled"_s << none;
    QTest::newRow("unknown property") << u"CementStartPanel.NoSuchProperty"_s << none;
    QTest::newRow("status panel 6") << u"StatusBar.Panels[6].Text"_s << none;
    QTest::newRow("status panel -1") << u"StatusBar.Panels[-1].Text"_s << none;
    QTest::newRow("status panel caption") << u"StatusBar.Panels[4].Caption"_s << none;

    // Valid counterparts of the rejected forms: the highest channel index, the second bunker, and
    // nested Brush and Font properties.
    QTest::newRow("weight of channel 4") << u"Weight[4]"_s << u"0"_s;
    QTest::newRow("bunker 2") << u"CmntLavel[2]"_s << u"1"_s;
    QTest::newRow("brush colour") << u"MotorM1Shape.Brush.Color"_s << u"clBackground"_s;
    QTest::newRow("font colour") << u"CementWghtHeadPanel.Font.Color"_s << u"clWhite"_s;
    QTest::newRow("status panel 0") << u"StatusBar.Panels[0].Text"_s << u"\"\""_s;
}

// No tick: the queries run against the start-up state.
void Display::queryNames()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    TestConsole c;
    QCOMPARE(c.get(expression), value);
}

void Display::clickDelivery_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("delivery");
    // The number of journal lines the click adds; the common start writes four, as
    // tst_dosingpanel's commonStart lists.
    QTest::addColumn<int>("lines");

    const QString delivered = u"delivered"_s;
    const QString refused = u"not delivered"_s;
    QTest::newRow("disabled stop panel") << u"CementStopPanel"_s << refused << 0;
    QTest::newRow("tare, raised but disabled") << u"CementTaraPanel"_s << refused << 0;
    QTest::newRow("common stop") << u"StopPanel"_s << refused << 0;
    QTest::newRow("stop after the batch") << u"StopCyclePanel"_s << refused << 0;
    QTest::newRow("mixer close") << u"MixerBoltOutPanel"_s << refused << 0;
    QTest::newRow("cement start") << u"CementStartPanel"_s << delivered << 1;
    QTest::newRow("common start") << u"StartingPanel"_s << delivered << 4;
    QTest::newRow("mixer open") << u"MixerBoltInPanel"_s << delivered << 1;
    QTest::newRow("bunker 2 readout") << u"CmntBunk2LavelPanel"_s << delivered << 0;
    QTest::newRow("menu item") << u"RecipeItemMenu"_s << delivered << 0;
    QTest::newRow("unknown") << u"NoSuchPanel"_s << u"unknown name"_s << 0;
}

// A click on a disabled panel does nothing at all.
void Display::clickDelivery()
{
    QFETCH(QString, name);
    QFETCH(QString, delivery);
    QFETCH(int, lines);

    TestConsole c;
    c.tick();
    // Drains the changes from construction and the first tick, so the later any() sees only what
    // the click changed.
    c.core().takeDisplayChanges();
    QCOMPARE(deliveryName(c.click(name)), delivery);
    QCOMPARE(c.newLines().size(), lines);
    if (delivery != u"delivered")
        QVERIFY(!c.core().takeDisplayChanges().any());
}

// The menu works in every mode; "Выход" only asks for the window to close.
void Display::menuAlwaysTakesClicks()
{
    TestConsole c;
    // The common start puts the console into automatic mode, and the five ticks let the cycle run
    // before the menu is used.
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    c.tick(5);
    // Drains the journal so the final check sees only lines written by the menu clicks.
    c.newLines();
    QCOMPARE(c.click(u"ParamItemMenu"), Delivery::Delivered);
    QVERIFY(c.display()[ParamMemo].visible);
    QVERIFY(!c.core().closeRequested());
    QCOMPARE(c.click(u"ExitItemMenu"), Delivery::Delivered);
    QVERIFY(c.core().closeRequested());
    QCOMPARE(c.newLines(), QStringList{});
}

void Display::doubleClickDelivery()
{
    TestConsole c;
    // A hidden memo refuses the double-click; a component with no double-click handler is reported
    // as an unknown name.
    QCOMPARE(c.doubleClick(u"RecipeMemo"), Delivery::NotDelivered);
    QCOMPARE(c.doubleClick(u"CementStartPanel"), Delivery::UnknownName);
    QCOMPARE(c.click(u"RecipeItemMenu"), Delivery::Delivered);
    QCOMPARE(c.doubleClick(u"RecipeMemo"), Delivery::Delivered);
    QVERIFY(!c.display()[RecipeMemo].visible);
}

void Display::menuShowsItsMemo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("memo");
    QTest::newRow("Рецепты") << u"RecipeItemMenu"_s << static_cast<int>(RecipeMemo);
    QTest::newRow("Параметры") << u"ParamItemMenu"_s << static_cast<int>(ParamMemo);
    QTest::newRow("Отчеты") << u"ReportItemMenu"_s << static_cast<int>(ReportMemo);
}

// The memo shows (and stays shown on a second click); the others keep their
// visibility; nothing goes into the journal.
void Display::menuShowsItsMemo()
{
    QFETCH(QString, item);
    QFETCH(int, memo);
    // The memo arrives as an int because of the column type and is cast back to a Component.
    const auto shown = static_cast<Component>(memo);

    TestConsole c;
    c.tick();
    QCOMPARE(c.click(item), Delivery::Delivered);
    for (const Component m : {RecipeMemo, ParamMemo, ReportMemo})
        QCOMPARE(c.display()[m].visible, m == shown);
    QCOMPARE(c.click(item), Delivery::Delivered);
    QVERIFY(c.display()[shown].visible);
    QCOMPARE(c.newLines(), QStringList{});
}

void Display::doubleClickHidesOnlyThatMemo()
{
    TestConsole c;
    for (const QStringView item : {u"RecipeItemMenu", u"ParamItemMenu", u"ReportItemMenu"})
        QCOMPARE(c.click(item), Delivery::Delivered);
    QCOMPARE(c.doubleClick(u"ParamMemo"), Delivery::Delivered);
    QVERIFY(c.display()[RecipeMemo].visible);
    QVERIFY(!c.display()[ParamMemo].visible);
    QVERIFY(c.display()[ReportMemo].visible);
    // Once hidden, the memo no longer takes the double-click.
    QCOMPARE(c.doubleClick(u"ParamMemo"), Delivery::NotDelivered);
}

void Display::whichCommandsCloseMemos_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("channel"); // whose scale holds `weight` beforehand
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("closes");

    QTest::newRow("common start") << u"StartingPanel"_s << 1 << 0.0 << true;
    QTest::newRow("cement start") << u"CementStartPanel"_s << 1 << 0.0 << true;
    QTest::newRow("water start") << u"WaterStartPanel"_s << 2 << 0.0 << true;
    QTest::newRow("inert start") << u"InertStartPanel"_s << 3 << 0.0 << true;
    // These weights are ones the starts refuse to dose onto; the rows still expect the memos to
    // close, because closing comes before the check.
    QTest::newRow("cement start refused") << u"CementStartPanel"_s << 1 << 110.0 << true;
    QTest::newRow("water start refused") << u"WaterStartPanel"_s << 2 << 160.0 << true;
    QTest::newRow("inert start refused") << u"InertStartPanel"_s << 3 << 2600.0 << true;
    QTest::newRow("cement tare") << u"CementTaraPanel"_s << 1 << 50.0 << false;
    QTest::newRow("water stop") << u"WaterStopPanel"_s << 2 << 50.0 << false;
    QTest::newRow("cement gate") << u"CementBoltInPanel"_s << 1 << 50.0 << false;
    QTest::newRow("weighing conveyor") << u"WeightTrnsprtStartPanel"_s << 3 << 50.0 << false;
    QTest::newRow("common stop") << u"StopPanel"_s << 1 << 0.0 << false;
    QTest::newRow("mixer gate") << u"MixerBoltInPanel"_s << 1 << 0.0 << false;
    QTest::newRow("bunker 2") << u"CmntBunk2LavelPanel"_s << 1 << 0.0 << false;
}

// Every start closes all three memos, before its own checks; nothing else does.
void Display::whichCommandsCloseMemos()
{
    QFETCH(QString, panel);
    QFETCH(int, channel);
    QFETCH(double, weight);
    QFETCH(bool, closes);

    TestConsole c;
    c.tick();
    // The weight goes on the row's scale before the handler runs, so the start's own checks see
    // it.
    c.state().Weight[ChannelNo::fromNumber(channel).value()] = weight;
    for (const QStringView item : {u"RecipeItemMenu", u"ParamItemMenu", u"ReportItemMenu"})
        QCOMPARE(c.click(item), Delivery::Delivered);
    // Looks the handler up by component name and calls it on the core directly, not through click,
    // so disabled panels such as StopPanel still run their handler.
    const std::optional<Handler> handler = clickHandler(panel);
    QVERIFY(handler);
    (c.core().**handler)();
    for (const Component m : {RecipeMemo, ParamMemo, ReportMemo})
        QCOMPARE(c.display()[m].visible, !closes);
}

// A handler changes the flags at once; the motor symbols follow at the end
// of the next tick.
void Display::motorsFollowAtTheEndOfTheTick()
{
    TestConsole c;
    c.tick();
    QCOMPARE(c.click(u"WeightTrnsprtStartPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    // Right after the clicks, the motor shapes still show stopped; only the flags have changed.
    for (const QStringView shape : {u"MotorM1Shape.Brush.Color", u"BaseM1Shape.Brush.Color",
             u"MotorM6Shape.Brush.Color", u"MotorM7Shape.Brush.Color"})
        QCOMPARE(c.get(shape), u"clBackground"_s);
    c.tick();
    for (const QStringView shape :
        {u"MotorM1Shape.Brush.Color", u"BaseM1Shape.Brush.Color", u"MotorM6Shape.Brush.Color",
            u"BaseM6Shape.Brush.Color", u"MotorM7Shape.Brush.Color", u"BaseM7Shape.Brush.Color"})
        QCOMPARE(c.get(shape), u"clLime"_s);

    QCOMPARE(c.click(u"CementStopPanel"), Delivery::Delivered);
    // After the stop, M1 keeps showing running until the tick repaints it.
    QCOMPARE(c.get(u"MotorM1Shape.Brush.Color"), u"clLime"_s);
    c.tick();
    QCOMPARE(c.get(u"MotorM1Shape.Brush.Color"), u"clBackground"_s);
    // M4 stays running through all of this.
    QCOMPARE(c.get(u"MotorM4Shape.Brush.Color"), u"clLime"_s);
}

// The selected bunker shows its gate open and its readout pressed in; both
// readouts stay clickable, and a change of bunker writes nothing.
void Display::bunkerSelection_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("changesDisplay");
    // The column holds eight values, in the order of the property list in bunkerSelection.
    QTest::addColumn<QStringList>("look"); // gates 1 open, 1 shut, 2 open, 2 shut; readouts

    const QStringList bunker1{u"true"_s, u"false"_s, u"false"_s, u"true"_s, u"bvLowered"_s,
        u"bvRaised"_s, u"true"_s, u"true"_s};
    const QStringList bunker2{u"false"_s, u"true"_s, u"true"_s, u"false"_s, u"bvRaised"_s,
        u"bvLowered"_s, u"true"_s, u"true"_s};
    // CmntBunkNo counts from 0, so bunker 1 reads 0 and bunker 2 reads 1; clicking the bunker
    // already selected changes no display value.
    QTest::newRow("bunker 1 again")
        << QStringList{u"CmntBunk1LavelPanel"_s} << 0 << false << bunker1;
    QTest::newRow("to bunker 2") << QStringList{u"CmntBunk2LavelPanel"_s} << 1 << true << bunker2;
    QTest::newRow("to bunker 2 and back")
        << QStringList{u"CmntBunk2LavelPanel"_s, u"CmntBunk1LavelPanel"_s} << 0 << true << bunker1;
}

void Display::bunkerSelection()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, selected);
    QFETCH(bool, changesDisplay);
    QFETCH(QStringList, look);

    TestConsole c;
    c.tick();
    // Drains earlier changes so the check after the clicks counts only what the clicks changed.
    c.core().takeDisplayChanges();
    for (const QString &name : clicks)
        QCOMPARE(c.click(name), Delivery::Delivered);
    QCOMPARE(c.core().takeDisplayChanges().any(), changesDisplay);
    QCOMPARE(c.state().CmntBunkNo, selected);
    QStringList shown;
    for (const QStringView property :
        {u"CementBunk1OpenImage.Visible", u"CementBunk1CloseImage.Visible",
            u"CementBunk2OpenImage.Visible", u"CementBunk2CloseImage.Visible",
            u"CmntBunk1LavelPanel.BevelInner", u"CmntBunk2LavelPanel.BevelInner",
            u"CmntBunk1LavelPanel.Enabled", u"CmntBunk2LavelPanel.Enabled"})
        shown.append(c.get(property));
    QCOMPARE(shown, look);
    // A change of bunker writes nothing to the journal.
    QCOMPARE(c.newLines(), QStringList{});
}

void Display::binGates_data()
{
    QTest::addColumn<bool>("sand");
    QTest::addColumn<bool>("macadam1");
    QTest::addColumn<bool>("macadam2");
    // Eight rows cover every combination: bit 0 is sand, bit 1 is macadam 1 and bit 2 is macadam
    // 2. For example, bits 5 opens sand and macadam 2.
    for (int bits = 0; bits < 8; ++bits) {
        const bool sand = (bits & 1) != 0;
        const bool m1 = (bits & 2) != 0;
        const bool m2 = (bits & 4) != 0;
        QTest::addRow("sand %d, macadam 1 %d, macadam 2 %d", sand, m1, m2) << sand << m1 << m2;
    }
}

// Each bin shows its own gate, whatever the others show.
void Display::binGates()
{
    QFETCH(bool, sand);
    QFETCH(bool, macadam1);
    QFETCH(bool, macadam2);

    TestConsole c;
    c.state().SandBoltOpen = sand;
    c.state().Macadam1BoltOpen = macadam1;
    c.state().Macadam2BoltOpen = macadam2;
    // Called on a fresh console without a tick, so the pictures come from the three flags alone.
    CoreRoutines::ActiveInrtBolt(c.core());
    const DisplayState &d = c.display();
    QCOMPARE(d[SandOpenImage].visible, sand);
    QCOMPARE(d[SandCloseImage].visible, !sand);
    QCOMPARE(d[Macadam1OpenImage].visible, macadam1);
    QCOMPARE(d[Macadam1CloseImage].visible, !macadam1);
    QCOMPARE(d[Macadam2OpenImage].visible, macadam2);
    QCOMPARE(d[Macadam2CloseImage].visible, !macadam2);
}

void Display::levelBar_data()
{
    QTest::addColumn<int>("bunker");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("top");

    // The expected top is 79 minus the level: a level of 40 gives top 39, and 79 gives top 0.
    QTest::newRow("bunker 1 full") << 1 << 79 << 0;
    QTest::newRow("bunker 1 at 1") << 1 << 1 << 78;
    QTest::newRow("bunker 2 full") << 2 << 79 << 0;
    QTest::newRow("bunker 2 half") << 2 << 40 << 39;
}

// The bar stands on a bottom edge 79 pixels below the top of its area.
void Display::levelBar()
{
    QFETCH(int, bunker);
    QFETCH(int, level);
    QFETCH(int, top);

    // Rows use only bunkers 1 and 2, which fromNumber accepts.
    const BunkerNo b = BunkerNo::fromNumber(bunker).value();
    const Component bar = bunker == 1 ? CementCmpnt1Panel : CementCmpnt2Panel;
    TestConsole c;
    c.state().CmntLavel[b] = level;
    // Drawn straight from CmntLavel, with no tick involved.
    CoreRoutines::LavelCmntBunk(c.core(), b);
    // The bar's height equals the level in pixels.
    QCOMPARE(c.display()[bar].height, level);
    QCOMPARE(c.display()[bar].top, top);
}

// Runs the Display tests under a QCoreApplication without a GUI; the .moc include serves the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(Display)
#include "tst_display.moc"
