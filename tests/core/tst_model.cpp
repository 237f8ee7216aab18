// The simulated plant: fill and discharge steps of the three dispensers, the
// two cement bunkers draining and refilling, the empty bunker, and the rules
// that hold after every tick of a long automatic run.
#include "testconsole.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

using enum Component;

struct Dispenser {
    ChannelNo channel;
    Handler start, open;
};

const Dispenser &dispenser(int channel)
{
    static const Dispenser cement{
        CementChannel, &ConsoleCore::CementStartPanelClick, &ConsoleCore::CementBoltInPanelClick};
    static const Dispenser water{
        WaterChannel, &ConsoleCore::WaterStartPanelClick, &ConsoleCore::WaterBoltInPanelClick};
    static const Dispenser inert{InertChannel, &ConsoleCore::InertStartPanelClick,
        &ConsoleCore::WeightTrnsprtStartPanelClick};
    switch (channel) {
    case 1:
        return cement;
    case 2:
        return water;
    default:
        return inert;
    }
}

} // namespace

class Model : public QObject
{
    Q_OBJECT

private slots:
    void doseAndDischarge_data();
    void doseAndDischarge();
    void scaleAtZeroDischargesOnce_data();
    void scaleAtZeroDischargesOnce();
    void levelReachingZeroIsEmpty();
    void emptyBunker_data();
    void emptyBunker();
    void idleBunkerRefills_data();
    void idleBunkerRefills();
    void switchingBunkerMidDose();
    void rulesHoldThroughLongAutomaticRun();
};

void Model::doseAndDischarge_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("fillStep");
    QTest::addColumn<int>("fillTicks");
    QTest::addColumn<double>("dischargeStep");
    QTest::addColumn<int>("dischargeTicks");

    QTest::newRow("cement") << 1 << 10.0 << 11 << 20.0 << 6;
    QTest::newRow("water") << 2 << 10.0 << 16 << 20.0 << 9;
    QTest::newRow("inert") << 3 << 100.0 << 26 << 200.0 << 14;
}

// Filling stops once the weight is above the dose limit (exactly at the limit
// it goes on); the scale has emptied once the weight is below zero (at exactly
// zero it goes on for one more tick). In manual mode the end of a discharge
// counts the weighing and writes nothing.
void Model::doseAndDischarge()
{
    QFETCH(int, channel);
    QFETCH(double, fillStep);
    QFETCH(int, fillTicks);
    QFETCH(double, dischargeStep);
    QFETCH(int, dischargeTicks);

    const Dispenser &d = dispenser(channel);
    const ChannelNo ch = d.channel;
    TestConsole c;
    (c.core().*d.start)();
    c.tick(fillTicks - 1);
    QCOMPARE(c.state().Weight[ch], (fillTicks - 1) * fillStep);
    QVERIFY(c.state().Dosing[ch]);
    QVERIFY(!c.state().DoseReady[ch]);
    c.tick();
    const double dose = fillTicks * fillStep;
    QCOMPARE(c.state().Weight[ch], dose);
    QVERIFY(!c.state().Dosing[ch]);
    QVERIFY(c.state().DoseReady[ch]);

    (c.core().*d.open)();
    c.newLines();
    c.tick(dischargeTicks - 1);
    QCOMPARE(c.state().Weight[ch], dose - (dischargeTicks - 1) * dischargeStep);
    QVERIFY(c.state().Unloading[ch]);
    QCOMPARE(c.state().PlumpCount[ch], 0);
    c.tick();
    QCOMPARE(c.state().Weight[ch], 0.0);
    QVERIFY(!c.state().Unloading[ch]);
    QVERIFY(c.state().Unloaded[ch]);
    QVERIFY(!c.state().DoseReady[ch]);
    QCOMPARE(c.state().PlumpCount[ch], 1);
    QCOMPARE(c.newLines(), QStringList{});
}

void Model::scaleAtZeroDischargesOnce_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("fillTicks"); // then stopped by hand
    QTest::addColumn<int>("ticksToZero");

    QTest::newRow("cement stopped at 100 kg") << 1 << 10 << 5;
    QTest::newRow("water stopped at 100 kg") << 2 << 10 << 5;
    QTest::newRow("inert stopped at 1000 kg") << 3 << 10 << 5;
}

// A scale that reads exactly 0 during a discharge has not emptied yet: the
// weighing counts one tick later.
void Model::scaleAtZeroDischargesOnce()
{
    QFETCH(int, channel);
    QFETCH(int, fillTicks);
    QFETCH(int, ticksToZero);

    const Dispenser &d = dispenser(channel);
    TestConsole c;
    (c.core().*d.start)();
    c.tick(fillTicks);
    const Handler stops[]{&ConsoleCore::CementStopPanelClick, &ConsoleCore::WaterStopPanelClick,
        &ConsoleCore::InertStopPanelClick};
    (c.core().*stops[channel - 1])();
    (c.core().*d.open)();
    c.tick(ticksToZero);
    QCOMPARE(c.state().Weight[d.channel], 0.0);
    QVERIFY(c.state().Unloading[d.channel]);
    QCOMPARE(c.state().PlumpCount[d.channel], 0);
    c.tick();
    QVERIFY(!c.state().Unloading[d.channel]);
    QCOMPARE(c.state().PlumpCount[d.channel], 1);
    QCOMPARE(c.state().Weight[d.channel], 0.0);
}

// The bunkers move in steps that keep their levels odd, so a level of exactly
// 0 only comes from a level of 2: that bunker is empty as well.
void Model::levelReachingZeroIsEmpty()
{
    TestConsole c;
    c.state().CmntLavel[Bunker1] = 2;
    c.core().CementStartPanelClick();
    c.tick();
    QCOMPARE(c.state().CmntLavel[Bunker1], 1);
    QVERIFY(!c.state().Dosing[CementChannel]);
    QCOMPARE(c.journal().last(), lineAt(1, u"НЕТ ЦЕМЕНТА"_s));
}

void Model::emptyBunker_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("refillTicks"); // bunker 2 refills from level 1 before the start
    QTest::addColumn<int>("fillTicks");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("doseReady");

    const QStringList tenKg{u"Загружено 10кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s};
    const QStringList tenKgManual{
        u"Загружено 10кГ ЦЕМЕНТА (руч.режим)"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s};
    const QStringList dose{u"Загружено 110кГ ЦЕМЕНТА"_s, u"Откл. терминал ЦЕМЕНТ"_s};
    const QStringList doseManual{
        u"Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s};
    const QString noCement = u"НЕТ ЦЕМЕНТА"_s;

    // A selected bunker at level 1 runs out on the next filling tick.
    QTest::newRow("level 1, manual")
        << false << 0 << 1 << tenKgManual + QStringList{noCement} << 10.0 << false;
    QTest::newRow("level 1, automatic")
        << true << 0 << 1 << tenKg + QStringList{noCement} << 10.0 << false;
    // Level 21 gives out on the eleventh filling tick, the one that ends the
    // dose: the stop runs twice and the dose is ready at its full weight.
    QTest::newRow("dose ends as the bunker runs out, manual")
        << false << 5 << 11 << doseManual + doseManual + QStringList{noCement} << 110.0 << true;
    QTest::newRow("dose ends as the bunker runs out, automatic")
        << true << 5 << 11 << dose + dose + QStringList{noCement} << 110.0 << true;
}

void Model::emptyBunker()
{
    QFETCH(bool, automatic);
    QFETCH(int, refillTicks);
    QFETCH(int, fillTicks);
    QFETCH(QStringList, messages);
    QFETCH(double, weight);
    QFETCH(bool, doseReady);

    TestConsole c;
    c.tick(refillTicks);
    QCOMPARE(c.click(u"CmntBunk2LavelPanel"), Delivery::Delivered);
    QCOMPARE(c.click(automatic ? u"StartingPanel" : u"CementStartPanel"), Delivery::Delivered);
    c.tick(fillTicks - 1);
    c.newLines();
    QVERIFY(c.state().Dosing[CementChannel]);

    QCOMPARE(c.tickLines(), linesAt(refillTicks + fillTicks, messages));
    const PlantState &s = c.state();
    QCOMPARE(s.CmntLavel[Bunker2], 1);
    QCOMPARE(s.Weight[CementChannel], weight);
    QCOMPARE(s.DoseReady[CementChannel], doseReady);
    QVERIFY(!s.Dosing[CementChannel]);
    QCOMPARE(c.get(u"CementCmpnt2Panel.Height"), u"1"_s);
    QCOMPARE(c.get(u"CementCmpnt2Panel.Top"), u"78"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Caption"), u"\"Нет продукта\""_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Font.Color"), u"clRed"_s);
    QCOMPARE(c.get(u"CementWghtHeadPanel.Color"), u"clWhite"_s);
    QCOMPARE(c.look(CementStartPanel), u"active"_s);
    QCOMPARE(c.get(u"MotorM1Shape.Brush.Color"), u"clBackground"_s);

    // The empty bunker, still selected, neither drains nor refills.
    c.tick(3);
    QCOMPARE(s.CmntLavel[Bunker2], 1);
    QCOMPARE(s.Weight[CementChannel], weight);
}

void Model::idleBunkerRefills_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("readout");

    QTest::newRow("1 tick") << 1 << 5 << u"  6,3 %"_s;
    QTest::newRow("19 ticks") << 19 << 77 << u" 97,5 %"_s;
    QTest::newRow("20 ticks, full") << 20 << 79 << u"100,0 %"_s;
    QTest::newRow("21 ticks, stays full") << 21 << 79 << u"100,0 %"_s;
}

// The bunker that is not selected refills by 4 a tick up to 79, with nothing
// filling, in manual mode; the selected one keeps its level.
void Model::idleBunkerRefills()
{
    QFETCH(int, ticks);
    QFETCH(int, level);
    QFETCH(QString, readout);

    TestConsole c;
    c.tick(ticks);
    QCOMPARE(c.state().CmntLavel[Bunker2], level);
    QCOMPARE(c.get(u"CementCmpnt2Panel.Height"), QString::number(level));
    QCOMPARE(c.get(u"CementCmpnt2Panel.Top"), QString::number(79 - level));
    QCOMPARE(c.get(u"CmntBunk2LavelPanel.Caption"), u'"' + readout + u'"');
    QCOMPARE(c.state().CmntLavel[Bunker1], 79);
    QCOMPARE(c.get(u"CmntBunk1LavelPanel.Caption"), u"\"100,0 %\""_s);
}

// A new selection shows at once and drains from the next filling tick; the
// feeder motor keeps running.
void Model::switchingBunkerMidDose()
{
    TestConsole c;
    QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
    c.tick(3);
    QCOMPARE(c.state().CmntLavel[Bunker1], 73);
    QCOMPARE(c.state().CmntLavel[Bunker2], 13);

    QCOMPARE(c.click(u"CmntBunk2LavelPanel"), Delivery::Delivered);
    QVERIFY(c.display()[CementBunk2OpenImage].visible);
    QVERIFY(!c.display()[CementBunk1OpenImage].visible);
    QCOMPARE(c.state().CmntLavel[Bunker1], 73);
    QCOMPARE(c.state().CmntLavel[Bunker2], 13);
    QVERIFY(c.state().Dosing[CementChannel]);
    QCOMPARE(c.newLines(), QStringList{lineAt(0, u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s)});

    c.tick();
    QCOMPARE(c.state().CmntLavel[Bunker1], 77);
    QCOMPARE(c.state().CmntLavel[Bunker2], 11);
    QCOMPARE(c.state().Weight[CementChannel], 40.0);
    QCOMPARE(c.get(u"MotorM1Shape.Brush.Color"), u"clLime"_s);
    QCOMPARE(c.get(u"CementCmpnt1Panel.Height"), u"77"_s);
    QCOMPARE(c.get(u"CementCmpnt2Panel.Height"), u"11"_s);
    QCOMPARE(c.newLines(), QStringList{});
}

// Hours of automatic work with the operator switching bunkers whenever one
// runs dry: after every tick the weights are whole steps, the levels stay in
// range, the pumps and bin gates never contradict each other, every gate shows
// one picture, the mixer never holds more than two loads, and batches ship.
void Model::rulesHoldThroughLongAutomaticRun()
{
    using Pair = std::pair<Component, Component>;
    const Pair gates[]{{CementBunk1OpenImage, CementBunk1CloseImage},
        {CementBunk2OpenImage, CementBunk2CloseImage}, {CementWghtOpenImage, CementWghtCloseImage},
        {WaterWghtOpenImage, WaterWghtCloseImage}, {Macadam1OpenImage, Macadam1CloseImage},
        {Macadam2OpenImage, Macadam2CloseImage}, {SandOpenImage, SandCloseImage},
        {MixerOpenImage, MixerCloseImage}};

    TestConsole c;
    QCOMPARE(c.click(u"StartingPanel"), Delivery::Delivered);
    int restarts = 0;
    int batches = 0;
    for (int tick = 1; tick <= 1500; ++tick) {
        const QStringList lines = c.tickLines();
        const PlantState &s = c.state();
        const QString at = u"tick %1"_s.arg(tick);
        auto check = [&](bool ok, const char *what) {
            if (!ok)
                QFAIL(qPrintable(at + u": "_s + QString::fromLatin1(what)));
        };

        check(std::fmod(s.Weight[CementChannel], 10) == 0 && s.Weight[CementChannel] >= 0,
            "cement weight");
        check(std::fmod(s.Weight[WaterChannel], 10) == 0 && s.Weight[WaterChannel] >= 0,
            "water weight");
        check(std::fmod(s.Weight[InertChannel], 100) == 0 && s.Weight[InertChannel] >= 0,
            "inert weight");
        for (const BunkerNo b : BunkerNo::all())
            check(s.CmntLavel[b] >= 1 && s.CmntLavel[b] <= 79, "bunker level");
        check(!(s.MotorM2On && s.MotorM3On), "both pumps");
        check(!s.Macadam2BoltOpen || s.Macadam1BoltOpen, "macadam 2 without macadam 1");
        check(!(s.SandBoltOpen && (s.Macadam1BoltOpen || s.Macadam2BoltOpen)), "sand with macadam");
        check(s.PlumpCount[GeneralChannel] >= 0 && s.PlumpCount[GeneralChannel] <= 2,
            "loads in the mixer");
        for (const auto &[open, closed] : gates)
            check(c.display()[open].visible != c.display()[closed].visible, "gate pictures");
        check(s.BatchCount >= batches, "batch count");
        batches = s.BatchCount;

        const bool ranDry = std::any_of(lines.cbegin(), lines.cend(),
            [](const QString &line) { return line.endsWith(u": НЕТ ЦЕМЕНТА"); });
        if (ranDry) {
            const bool first = s.CmntBunkNo == 0;
            QCOMPARE(c.click(first ? u"CmntBunk2LavelPanel" : u"CmntBunk1LavelPanel"),
                Delivery::Delivered);
            QCOMPARE(c.click(u"CementStartPanel"), Delivery::Delivered);
            ++restarts;
        }
    }
    QVERIFY(restarts >= 2);
    QVERIFY(batches >= 10);
    QVERIFY(c.state().AutoRegim);
}

QTEST_GUILESS_MAIN(Model)
#include "tst_model.moc"
