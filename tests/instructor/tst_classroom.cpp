// The instructor's view of the class without a network: a poll decoded as
// the console's own map serves it (the map's image of a core, read back by
// name through the core's queries), the bunker readouts as the window writes
// them, a console's link by the age of its last reading and the kind of its
// last fault, the alarm's duration on the console's clock, the bounded trend,
// and the snapshot the page and /api/state show.
#include "classroom.h"
#include "modbus/plantmap.h"
#include "testconsole.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace rbu::instructor;
namespace map = rbu::console::modbus;

namespace
{

// A poll of a console whose plant is `core`, `ticks` after its start, as
// its Modbus server answers it: an older console, without registers 16-17.
PollResult pollOf(const rbu::ConsoleCore &core, std::uint32_t ticks)
{
    const map::PlantImage image = map::imageOf(core, ticks);
    PollResult poll;
    std::copy_n(image.inputs.begin(), poll.inputs.size(), poll.inputs.begin());
    std::copy_n(image.registers.begin(), poll.registers.size(), poll.registers.begin());
    return poll;
}

// A reading of a console at rest, `ticks` after its start, in alarm or not.
PollResult restingPoll(std::uint32_t ticks, bool alarm, double cementKg = 0)
{
    rbu::test::TestConsole console;
    PollResult poll = pollOf(console.core(), ticks);
    poll.inputs[map::input::NoCementAlarm] = alarm;
    const auto words = map::weightRegisters(cementKg);
    poll.registers[map::reg::FirstWeight] = words[0];
    poll.registers[map::reg::FirstWeight + 1] = words[1];
    return poll;
}

// Readings of a console, each its tick count and whether its alarm is on.
using Readings = QList<std::pair<int, bool>>;

bool quotedAs(const QString &got, const QString &text) { return got == u'"' + text + u'"'; }

ConsoleAddress at(const QString &name, quint16 port) { return {name, u"127.0.0.1"_s, port}; }

QJsonObject snapshotOf(const Classroom &room, qint64 nowMs)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(room.snapshot(nowMs), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("the snapshot is no JSON: %s", qPrintable(error.errorString()));
    return doc.object();
}

} // namespace

class TestClassroom : public QObject
{
    Q_OBJECT

private slots:
    void pollReadsAsTheCoreShows_data();
    void pollReadsAsTheCoreShows();
    void levelReadoutAsTheWindowWritesIt_data();
    void levelReadoutAsTheWindowWritesIt();
    void servedLevelsTakenAsTheyCome();
    void link_data();
    void link();
    void alarmDuration_data();
    void alarmDuration();
    void trendKeepsTwoMinutes();
    void snapshot();
};

// Sessions through the core; after every tick the decoded poll must agree
// with what the core says through its own query names.
void TestClassroom::pollReadsAsTheCoreShows_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("alarm"); // whether the session runs a bunker empty
    QTest::newRow("manual, at rest") << QStringList{} << 25 << false;
    QTest::newRow("manual cement and water doses")
        << QStringList{u"CementStartPanel"_s, u"WaterStartPanel"_s} << 14 << false;
    QTest::newRow("automatic cycle, until bunker 1 runs empty")
        << QStringList{u"StartingPanel"_s} << 150 << true;
    QTest::newRow("automatic from the nearly empty bunker")
        << QStringList{u"CmntBunk2LavelPanel"_s, u"StartingPanel"_s} << 30 << true;
}

void TestClassroom::pollReadsAsTheCoreShows()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, ticks);
    QFETCH(bool, alarm);
    rbu::test::TestConsole console;
    for (const QString &name : clicks)
        QCOMPARE(console.click(name), rbu::Delivery::Delivered);
    bool alarmSeen = false;
    for (int t = 1; t <= ticks; ++t) {
        console.tick();
        const PlantReading r = decode(pollOf(console.core(), static_cast<std::uint32_t>(t)));
        const auto flag = [&](const QString &expr) { return console.get(expr) == u"true"; };
        const auto number = [&](const QString &expr) { return console.get(expr).toDouble(); };
        QCOMPARE(r.automatic, flag(u"AutoRegim"_s));
        for (std::size_t m = 0; m < r.motors.size(); ++m)
            QCOMPARE(
                r.motors[m], console.get(u"MotorM%1Shape.Brush.Color"_s.arg(m + 1)) == u"clLime");
        for (std::size_t d = 0; d < r.weights.size(); ++d) {
            QCOMPARE(r.dosing[d], flag(u"Dosing[%1]"_s.arg(d + 1)));
            QCOMPARE(r.unloading[d], flag(u"Unloading[%1]"_s.arg(d + 1)));
            QCOMPARE(r.weights[d], double(float(number(u"Weight[%1]"_s.arg(d + 1)))));
            QCOMPARE(r.doses[d], number(u"PlumpCount[%1]"_s.arg(d + 1)));
        }
        QCOMPARE(r.mixerOpen, flag(u"MixerOpenImage.Visible"_s));
        QCOMPARE(
            r.noCement, quotedAs(console.get(u"CementWghtHeadPanel.Caption"_s), u"Нет продукта"_s));
        QCOMPARE(r.loads, number(u"PlumpCount[4]"_s));
        QCOMPARE(r.batches, number(u"BatchCount"_s));
        QCOMPARE(r.selectedBunker, number(u"CmntBunkNo"_s) + 1);
        QCOMPARE(r.ticks, std::uint32_t(t));
        QVERIFY(!r.levelsServed);
        for (std::size_t b = 0; b < r.levelTenths.size(); ++b)
            QVERIFY2(quotedAs(console.get(u"CmntBunk%1LavelPanel.Caption"_s.arg(b + 1)),
                         levelText(r.levelTenths[b])),
                qPrintable(console.get(u"CmntBunk%1LavelPanel.Caption"_s.arg(b + 1))));
        alarmSeen = alarmSeen || r.noCement;
    }
    QCOMPARE(alarmSeen, alarm);
}

// Every height the level bar takes, worked out from the raw register as the
// window's readout shows it.
void TestClassroom::levelReadoutAsTheWindowWritesIt_data()
{
    QTest::addColumn<int>("pixels");
    for (int pixels = rbu::NearlyEmptyBunker; pixels <= rbu::FullBunkerLevel; ++pixels)
        QTest::addRow("%d px", pixels) << pixels;
}

void TestClassroom::levelReadoutAsTheWindowWritesIt()
{
    QFETCH(int, pixels);
    rbu::test::TestConsole console;
    // Bunker 1 feeds the dispenser: the tick refills bunker 2 only, and
    // writes bunker 1's readout from the height set here.
    console.state().CmntLavel[rbu::Bunker1] = pixels;
    console.tick();
    QCOMPARE(u'"' + levelText(levelTenthsOfBar(pixels)) + u'"',
        console.get(u"CmntBunk1LavelPanel.Caption"_s));
}

void TestClassroom::servedLevelsTakenAsTheyCome()
{
    rbu::test::TestConsole console;
    PollResult poll = pollOf(console.core(), 1);
    poll.shownLevels = std::array<std::uint16_t, 2>{1000, 13};
    const PlantReading r = decode(poll);
    QVERIFY(r.levelsServed);
    QCOMPARE(r.levelTenths[0], 1000);
    QCOMPARE(r.levelTenths[1], 13);
    QCOMPARE(levelText(1000), u"100,0 %"_s);
    QCOMPARE(levelText(13), u"  1,3 %"_s);
}

// What a console's tile says, by when it was last read and how its last
// poll failed.
void TestClassroom::link_data()
{
    QTest::addColumn<qint64>("readAgoMs"); // -1: never read
    QTest::addColumn<Fault>("fault"); // of the polls since, None for none
    QTest::addColumn<Link>("expected");
    QTest::newRow("never read, still connecting")
        << qint64{-1} << Fault::Connecting << Link::Offline;
    QTest::newRow("never read, refused") << qint64{-1} << Fault::Refused << Link::Offline;
    QTest::newRow("never read, stalls") << qint64{-1} << Fault::NoAnswer << Link::Stale;
    QTest::newRow("never read, garbage") << qint64{-1} << Fault::Garbage << Link::Stale;
    QTest::newRow("read now") << qint64{0} << Fault::None << Link::Online;
    QTest::newRow("read 2.9 s ago, no answer since")
        << qint64{2900} << Fault::NoAnswer << Link::Online;
    QTest::newRow("read 3 s ago, no answer since")
        << qint64{3000} << Fault::NoAnswer << Link::Stale;
    QTest::newRow("read 3 s ago, exception since")
        << qint64{3000} << Fault::Exception << Link::Stale;
    QTest::newRow("read 3 s ago, nothing since") << qint64{3000} << Fault::None << Link::Stale;
    QTest::newRow("read 2 s ago, connection closed since")
        << qint64{2000} << Fault::Closed << Link::Online;
    QTest::newRow("read 10 s ago, connection closed since")
        << qint64{10000} << Fault::Closed << Link::Offline;
    QTest::newRow("read 10 s ago, refused since")
        << qint64{10000} << Fault::Refused << Link::Offline;
    QTest::newRow("read 10 s ago, unreachable since")
        << qint64{10000} << Fault::Unreachable << Link::Offline;
    QTest::newRow("read 10 s ago, connection timed out since")
        << qint64{10000} << Fault::ConnectTimeout << Link::Offline;
}

void TestClassroom::link()
{
    QFETCH(qint64, readAgoMs);
    QFETCH(Fault, fault);
    QFETCH(Link, expected);
    Classroom room({at(u"Иванов"_s, 1502)});
    constexpr qint64 Now = 100'000;
    if (readAgoMs >= 0)
        room.recordReading(0, restingPoll(10, false), Now - readAgoMs);
    if (fault != Fault::None)
        room.recordFault(0, fault, Now);
    QCOMPARE(room.link(0, Now), expected);
    QCOMPARE(room.answering(Now), expected == Link::Online ? 1 : 0);
}

// Readings of a console, each (ticks, alarm); the alarm's length and
// whether it is "at least" after the last.
void TestClassroom::alarmDuration_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<int>("seconds"); // -1: no alarm
    QTest::addColumn<bool>("atLeast");
    using R = Readings;
    QTest::newRow("no alarm") << R{{10, false}, {11, false}} << -1 << false;
    QTest::newRow("rises while watched")
        << R{{10, false}, {11, true}, {12, true}, {75, true}} << 64 << false;
    QTest::newRow("a late poll does not shorten it")
        << R{{10, false}, {11, true}, {13, true}, {14, true}} << 3 << false;
    QTest::newRow("on at the first reading") << R{{500, true}, {530, true}} << 30 << true;
    QTest::newRow("rises unseen, between readings far apart")
        << R{{10, false}, {40, true}, {45, true}} << 5 << true;
    QTest::newRow("goes on across a gap in the readings")
        << R{{10, false}, {11, true}, {40, true}} << 29 << false;
    QTest::newRow("clears") << R{{10, false}, {11, true}, {20, false}} << -1 << false;
    QTest::newRow("clears and rises again")
        << R{{10, true}, {20, false}, {21, true}, {25, true}} << 4 << false;
    QTest::newRow("the console started anew, in alarm")
        << R{{100, false}, {101, true}, {3, true}, {5, true}} << 2 << true;
}

void TestClassroom::alarmDuration()
{
    QFETCH(Readings, readings);
    QFETCH(int, seconds);
    QFETCH(bool, atLeast);
    Classroom room({at(u"Петров"_s, 1502)});
    qint64 now = 0;
    for (const auto &[ticks, alarm] : readings) {
        room.recordReading(0, restingPoll(static_cast<std::uint32_t>(ticks), alarm), now += 1000);
        room.closeRound();
    }
    const auto lasted = room.alarmSeconds(0);
    QCOMPARE(lasted ? int(*lasted) : -1, seconds);
    QCOMPARE(lasted && room.alarmAtLeast(0), atLeast);
    QCOMPARE(room.inAlarm(now), seconds >= 0 ? 1 : 0);
}

// A round a second, the last TrendLength of them; a round without a reading
// is a gap.
void TestClassroom::trendKeepsTwoMinutes()
{
    Classroom room({at(u"Сидорова"_s, 1502)});
    constexpr int Rounds = int(TrendLength) + 35;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 10 != 3)
            room.recordReading(
                0, restingPoll(std::uint32_t(round), false, round), qint64{round} * 1000);
        else
            room.recordFault(0, Fault::NoAnswer, qint64{round} * 1000);
        room.closeRound();
    }
    const QJsonObject trend
        = snapshotOf(room, qint64{Rounds} * 1000)[u"consoles"_s][0][u"trend"_s].toObject();
    const QJsonArray cement = trend[u"cement"_s].toArray();
    QCOMPARE(cement.size(), qsizetype(TrendLength));
    QCOMPARE(trend[u"water"_s].toArray().size(), qsizetype(TrendLength));
    QCOMPARE(trend[u"inert"_s].toArray().size(), qsizetype(TrendLength));
    for (qsizetype i = 0; i < cement.size(); ++i) {
        const int round = Rounds - int(TrendLength) + int(i);
        if (round % 10 == 3)
            QVERIFY2(cement[i].isNull(), qPrintable(u"round %1"_s.arg(round)));
        else
            QCOMPARE(cement[i].toDouble(), double(round));
    }
}

void TestClassroom::snapshot()
{
    Classroom room({at(u"Иванов"_s, 1502), {u"Петров \"П.\""_s, u"fe80::1"_s, 1503},
        {u"Сидорова"_s, u"pc07"_s, 1504}, at(u"Орлов"_s, 1505)});
    constexpr qint64 Now = 50'000;
    room.recordReading(0, restingPoll(40, true, 110.04), Now - 500);
    room.recordReading(1, restingPoll(40, false), Now - 400);
    room.recordReading(2, restingPoll(40, true), Now - 5000);
    room.recordFault(2, Fault::NoAnswer, Now);
    room.recordFault(3, Fault::Refused, Now);
    room.closeRound();

    const QJsonObject whole = snapshotOf(room, Now);
    QCOMPARE(whole[u"total"_s].toInt(), 4);
    QCOMPARE(whole[u"answering"_s].toInt(), 2);
    // Сидорова's alarm is five seconds old: not counted while she does not answer.
    QCOMPARE(whole[u"inAlarm"_s].toInt(), 1);
    QCOMPARE(whole[u"round"_s].toInt(), 1);
    QCOMPARE(whole[u"trendLength"_s].toInt(), int(TrendLength));
    const QJsonArray consoles = whole[u"consoles"_s].toArray();
    QCOMPARE(consoles.size(), 4);

    const QJsonObject ivanov = consoles[0].toObject();
    QCOMPARE(ivanov[u"name"_s].toString(), u"Иванов"_s);
    QCOMPARE(ivanov[u"address"_s].toString(), u"127.0.0.1:1502"_s);
    QCOMPARE(ivanov[u"link"_s].toString(), u"online"_s);
    QCOMPARE(ivanov[u"linkText"_s].toString(), u"на связи"_s);
    QCOMPARE(ivanov[u"age"_s].toInt(), 0);
    const QJsonObject plant = ivanov[u"plant"_s].toObject();
    QCOMPARE(plant[u"alarm"_s].toBool(), true);
    QCOMPARE(plant[u"alarmSeconds"_s].toInt(), 0);
    QCOMPARE(plant[u"alarmAtLeast"_s].toBool(), true);
    // To the tenth of a kilogram the window shows.
    QCOMPARE(plant[u"weights"_s].toArray()[0].toDouble(), 110.0);
    QCOMPARE(plant[u"levelTexts"_s].toArray()[0].toString(), u"100,0 %"_s);
    QCOMPARE(plant[u"levels"_s].toArray()[0].toInt(), 1000);
    QCOMPARE(plant[u"selectedBunker"_s].toInt(), 1);
    QCOMPARE(plant[u"ticks"_s].toInt(), 40);
    QCOMPARE(plant[u"motors"_s].toArray().size(), MotorCount);

    const QJsonObject petrov = consoles[1].toObject();
    QCOMPARE(petrov[u"name"_s].toString(), u"Петров \"П.\""_s);
    QCOMPARE(petrov[u"address"_s].toString(), u"[fe80::1]:1503"_s);
    QVERIFY(petrov[u"plant"_s][u"alarmSeconds"_s].isNull());

    const QJsonObject sidorova = consoles[2].toObject();
    QCOMPARE(sidorova[u"address"_s].toString(), u"pc07:1504"_s);
    QCOMPARE(sidorova[u"link"_s].toString(), u"stale"_s);
    QCOMPARE(sidorova[u"linkText"_s].toString(), u"нет ответа"_s);
    QCOMPARE(sidorova[u"fault"_s].toString(), faultText(Fault::NoAnswer));
    QCOMPARE(sidorova[u"age"_s].toInt(), 5);
    QVERIFY(sidorova[u"plant"_s].isObject()); // the last reading, shown as old

    const QJsonObject orlov = consoles[3].toObject();
    QCOMPARE(orlov[u"link"_s].toString(), u"offline"_s);
    QCOMPARE(orlov[u"linkText"_s].toString(), u"нет связи"_s);
    QCOMPARE(orlov[u"fault"_s].toString(), faultText(Fault::Refused));
    QVERIFY(orlov[u"plant"_s].isNull());
    QVERIFY(orlov[u"age"_s].isNull());
}

QTEST_GUILESS_MAIN(TestClassroom)
#include "tst_classroom.moc"
