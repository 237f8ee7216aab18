// The Modbus map against the console's own state, in process: a random
// operator session through the real window (offscreen), and after every
// click and tick each address the server holds is compared with what the
// core says through its query names ("AutoRegim", "Weight[1]",
// "MotorM1Shape.Brush.Color", "CmntBunk1LavelPanel.Caption", ...), read
// apart from the map's own code, and with the totals of its facts. Also: the
// coils against the component list and the map's pages (the README and the
// manual page), and what --modbus accepts as an address.
#include "events.h"
#include "modbus/endpoint.h"
#include "modbus/plantmap.h"
#include "modbus/tcpserver.h"
#include "modbus/windowlink.h"
#include "query.h"
#include "run.h"
#include "windowtarget.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <variant>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::sessions;
namespace modbus = rbu::console::modbus;

namespace
{

// How an address reads the core's value.
enum class Reading {
    Flag, // a bool field or property: 1 or 0
    Lime, // a brush colour: 1 while lime, a running motor
    NoCement, // a caption: 1 while it reads "Нет продукта"
    Weight, // two registers, float32 high word first
    Number, // an int
    BunkerNumber, // CmntBunkNo 0 or 1 served as bunker 1 or 2
    LevelShown, // a level readout's caption, "98,7 %", in tenths of a percent
    Ticks, // two registers, the ticks the session gave
    DischargedKg, // two registers, float32: the facts' total of the dispenser in `expression`
    Doses, // two registers, unsigned: the same
    Loads, // two registers, unsigned: the facts' total
    Batches,
};

struct Served {
    QModbusDataUnit::RegisterType table;
    int address;
    QString expression;
    Reading reading;
};

const QList<Served> &map()
{
    using enum Reading;
    constexpr auto In = QModbusDataUnit::DiscreteInputs;
    constexpr auto Reg = QModbusDataUnit::InputRegisters;
    static const QList<Served> served{
        {In, 0, u"AutoRegim"_s, Flag},
        {In, 1, u"MotorM1Shape.Brush.Color"_s, Lime},
        {In, 2, u"MotorM2Shape.Brush.Color"_s, Lime},
        {In, 3, u"MotorM3Shape.Brush.Color"_s, Lime},
        {In, 4, u"MotorM4Shape.Brush.Color"_s, Lime},
        {In, 5, u"MotorM5Shape.Brush.Color"_s, Lime},
        {In, 6, u"MotorM6Shape.Brush.Color"_s, Lime},
        {In, 7, u"MotorM7Shape.Brush.Color"_s, Lime},
        {In, 8, u"Dosing[1]"_s, Flag},
        {In, 9, u"Dosing[2]"_s, Flag},
        {In, 10, u"Dosing[3]"_s, Flag},
        {In, 11, u"Unloading[1]"_s, Flag},
        {In, 12, u"Unloading[2]"_s, Flag},
        {In, 13, u"Unloading[3]"_s, Flag},
        {In, 14, u"MixerOpenImage.Visible"_s, Flag},
        {In, 15, u"CementWghtHeadPanel.Caption"_s, NoCement},
        {Reg, 0, u"Weight[1]"_s, Weight},
        {Reg, 2, u"Weight[2]"_s, Weight},
        {Reg, 4, u"Weight[3]"_s, Weight},
        {Reg, 6, u"CmntLavel[1]"_s, Number},
        {Reg, 7, u"CmntLavel[2]"_s, Number},
        {Reg, 8, u"PlumpCount[1]"_s, Number},
        {Reg, 9, u"PlumpCount[2]"_s, Number},
        {Reg, 10, u"PlumpCount[3]"_s, Number},
        {Reg, 11, u"PlumpCount[4]"_s, Number},
        {Reg, 12, u"BatchCount"_s, Number},
        {Reg, 13, u"CmntBunkNo"_s, BunkerNumber},
        {Reg, 14, {}, Ticks},
        {Reg, 16, u"CmntBunk1LavelPanel.Caption"_s, LevelShown},
        {Reg, 17, u"CmntBunk2LavelPanel.Caption"_s, LevelShown},
        {Reg, 18, u"1"_s, DischargedKg},
        {Reg, 20, u"2"_s, DischargedKg},
        {Reg, 22, u"3"_s, DischargedKg},
        {Reg, 24, u"1"_s, Doses},
        {Reg, 26, u"2"_s, Doses},
        {Reg, 28, u"3"_s, Doses},
        {Reg, 30, {}, Loads},
        {Reg, 32, {}, Batches},
    };
    return served;
}

quint16 held(const modbus::TcpServer &server, QModbusDataUnit::RegisterType table, int address)
{
    QModbusDataUnit unit(table, address, 1);
    if (!server.data(&unit))
        return 0xDEAD;
    return unit.value(0);
}

// "100,0 %", "0%": the number in tenths.
qint64 tenthsOf(QString caption)
{
    caption.remove(u'%').replace(u',', u'.');
    bool ok = false;
    const double percent = caption.trimmed().toDouble(&ok);
    return ok ? qRound64(percent * 10) : -1;
}

// What a total of the facts should be served as.
qint64 expectedTotal(const Served &s, const PlantTotals &totals)
{
    const auto dispenser = static_cast<std::size_t>(s.expression.toInt() - 1);
    switch (s.reading) {
    case Reading::DischargedKg:
        return qRound64(double(float(totals.dischargedKg.at(dispenser))) * 1000);
    case Reading::Doses:
        return totals.doses.at(dispenser);
    case Reading::Loads:
        return totals.loads;
    case Reading::Batches:
        return totals.batches;
    default:
        return -1;
    }
}

// What the address should hold, read from the core by name.
qint64 expected(const Served &s, const ConsoleCore &core, quint32 ticks)
{
    if (s.reading == Reading::Ticks)
        return ticks;
    if (const qint64 total = expectedTotal(s, core.facts().totals()); total >= 0)
        return total;
    const std::optional<Value> value = query(core, s.expression);
    if (!value)
        return -1;
    switch (s.reading) {
    case Reading::Flag:
        return std::get<bool>(*value) ? 1 : 0;
    case Reading::Lime:
        return std::get<Color>(*value) == Color::clLime ? 1 : 0;
    case Reading::NoCement:
        return std::get<QString>(*value) == u"Нет продукта" ? 1 : 0;
    case Reading::Weight:
        return qRound64(std::get<rbu::Weight>(*value).kg * 1000);
    case Reading::Number:
        return std::get<int>(*value);
    case Reading::BunkerNumber:
        return std::get<int>(*value) + 1;
    case Reading::LevelShown:
        return tenthsOf(std::get<QString>(*value));
    default:
        break;
    }
    return -1;
}

// What the server holds at the address, in the same unit.
qint64 served(const Served &s, const modbus::TcpServer &server)
{
    const quint16 first = held(server, s.table, s.address);
    switch (s.reading) {
    case Reading::Weight:
    case Reading::DischargedKg:
        return qRound64(
            double(modbus::weightOf(first, held(server, s.table, s.address + 1))) * 1000);
    case Reading::Ticks:
    case Reading::Doses:
    case Reading::Loads:
    case Reading::Batches:
        return (qint64{first} << 16) | held(server, s.table, s.address + 1);
    default:
        return first;
    }
}

QString nameOf(const Served &s)
{
    const QString table = s.table == QModbusDataUnit::DiscreteInputs ? u"input"_s : u"register"_s;
    return u"%1 %2 (%3)"_s.arg(table).arg(s.address).arg(
        s.expression.isEmpty() ? u"a count"_s : s.expression);
}

// The first address that disagrees with the core, if any.
std::optional<QString> disagreement(
    const modbus::TcpServer &server, const ConsoleCore &core, quint32 ticks)
{
    for (const Served &s : map()) {
        const qint64 want = expected(s, core, ticks);
        const qint64 got = served(s, server);
        if (want != got)
            return u"%1: serves %2, the core says %3"_s.arg(nameOf(s)).arg(got).arg(want);
        // Function 3 reads the same registers.
        if (s.table == QModbusDataUnit::InputRegisters)
            for (int word = s.address; word < s.address + 2 && word < modbus::reg::Count; ++word)
                if (held(server, QModbusDataUnit::HoldingRegisters, word)
                    != held(server, QModbusDataUnit::InputRegisters, word))
                    return u"holding register %1 differs from input register %1"_s.arg(word);
    }
    return std::nullopt;
}

// The coils as the server serves them, coil 0 first.
QStringList coils()
{
    QStringList names;
    for (int coil = 0; coil < modbus::CoilCount; ++coil)
        names.append(modbus::pressCommand(coil).toString());
    return names;
}

Plan windowPlan(quint64 seed)
{
    Plan plan = planFor(seed);
    plan.localeName = QLocale::system().name();
    plan.endsWithExit = false;
    return plan;
}

} // namespace

class ModbusMap : public QObject
{
    Q_OBJECT

private slots:
    void everyAddressFollowsTheCore_data();
    void everyAddressFollowsTheCore();
    void coilsFromTheComponentList();
    void coilsAsDocumented_data();
    void coilsAsDocumented();
    void endpoints_data();
    void endpoints();
};

void ModbusMap::everyAddressFollowsTheCore_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("events");
    // Seeds whose sessions between them run the automatic cycle through
    // batches and an empty bunker, and the terminals by hand.
    for (const quint64 seed : {3ULL, 11ULL, 42ULL})
        QTest::addRow("seed %llu", seed) << seed << 1500;
}

void ModbusMap::everyAddressFollowsTheCore()
{
    QFETCH(quint64, seed);
    QFETCH(int, events);
    const Plan plan = windowPlan(seed);
    WindowTarget target(plan);
    QVERIFY(target.shown());
    modbus::TcpServer server({u"0"_s, true});
    modbus::servePlant(server, target.window());
    SessionRun session(plan, target);
    quint32 ticks = 0;
    if (const auto fault = disagreement(server, target.core(), ticks))
        QFAIL(qPrintable(u"at start: "_s + *fault));
    bool sawAlarm = false;
    bool sawBatch = false;
    bool sawLevelChange = false;
    for (int i = 0; i < events; ++i) {
        const Event event = session.generator().next(target.core());
        if (const auto broken = session.apply(event))
            QFAIL(qPrintable(*broken));
        if (event.action == Action::Tick)
            ++ticks;
        if (const auto fault = disagreement(server, target.core(), ticks))
            QFAIL(qPrintable(u"after event %1 (%2): %3"_s.arg(i).arg(describe(event), *fault)));
        sawAlarm = sawAlarm || held(server, QModbusDataUnit::DiscreteInputs, 15) == 1;
        sawBatch = sawBatch || held(server, QModbusDataUnit::InputRegisters, 32) > 0
            || held(server, QModbusDataUnit::InputRegisters, 33) > 0;
        sawLevelChange = sawLevelChange || held(server, QModbusDataUnit::InputRegisters, 16) < 1000;
    }
    // The session reached the states that matter, so the table was tried on
    // them.
    QVERIFY2(sawBatch || sawAlarm, "the session counted no batch and ran no bunker empty");
    QVERIFY2(sawLevelChange, "bunker 1 stayed full");
}

// Every component of the list that takes a click is a coil, once, and
// nothing else is. (The pages below keep the addresses.)
void ModbusMap::coilsFromTheComponentList()
{
    QStringList missing;
    for (std::size_t i = 0; i < ComponentCount; ++i) {
        const QString name = componentName(static_cast<Component>(i));
        if (isClickTarget(name) && !coils().contains(name))
            missing.append(name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"no coil for "_s + missing.join(u", "_s)));
    const QStringList served = coils();
    QCOMPARE(QSet<QString>(served.begin(), served.end()).size(), served.size());
    for (const QString &coil : served)
        QVERIFY2(isClickTarget(coil), qPrintable(coil + u" takes no click"_s));
}

// The README and the manual page list the coils as the server serves them.
void ModbusMap::coilsAsDocumented_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pattern"); // each match: a coil's address and its panel
    QTest::newRow("README.md") << u"README.md"_s << u"\\| coil \\d+ \\| `(\\w+)`"_s;
    QTest::newRow("man/rbu-console.1")
        << u"man/rbu-console.1"_s << u"\\.TP 8\\n(?:\\d+)\\n\\.BR (\\w+) :"_s;
}

void ModbusMap::coilsAsDocumented()
{
    QFETCH(QString, page);
    QFETCH(QString, pattern);
    QFile file(QStringLiteral(RBU_SOURCE_DIR "/") + page);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList documented;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();)
        documented.append(it.next().captured(1));
    QStringList lacking;
    for (const QString &coil : coils())
        if (!documented.contains(coil))
            lacking.append(coil);
    QVERIFY2(
        lacking.isEmpty(), qPrintable(page + u" lists no coil for "_s + lacking.join(u", "_s)));
    QCOMPARE(documented, coils());
}

void ModbusMap::endpoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("why"); // what the refusal says to give
    const QString usage = u"expected [address:]port"_s;
    QTest::newRow("port alone: this machine only")
        << u"1502"_s << u"127.0.0.1"_s << 1502 << QString();
    QTest::newRow("a free port") << u"0"_s << u"127.0.0.1"_s << 0 << QString();
    QTest::newRow("every IPv4 interface") << u"0.0.0.0:1502"_s << u"0.0.0.0"_s << 1502 << QString();
    QTest::newRow("an interface") << u"192.168.1.20:502"_s << u"192.168.1.20"_s << 502 << QString();
    QTest::newRow("localhost: the loopback")
        << u"localhost:1502"_s << u"127.0.0.1"_s << 1502 << QString();
    QTest::newRow("LOCALHOST") << u"LOCALHOST:1502"_s << u"127.0.0.1"_s << 1502 << QString();
    QTest::newRow("IPv6 in brackets") << u"[::1]:1502"_s << u"::1"_s << 1502 << QString();
    QTest::newRow("[::]: both families") << u"[::]:1502"_s << u"any"_s << 1502 << QString();
    QTest::newRow("IPv4-mapped: its IPv4 address")
        << u"[::ffff:127.0.0.1]:1502"_s << u"127.0.0.1"_s << 1502 << QString();
    QTest::newRow("link-local with its interface")
        << u"[fe80::1%lo]:1502"_s << u"fe80::1%lo"_s << 1502 << QString();
    QTest::newRow("link-local without its interface")
        << u"[fe80::1]:1502"_s << QString() << 0 << u"[fe80::1%eth0]:1502"_s;
    QTest::newRow("IPv6 without brackets") << u"::1:1502"_s << QString() << 0 << u"[::1]:1502"_s;
    QTest::newRow("IPv4 in brackets")
        << u"[127.0.0.1]:1502"_s << QString() << 0 << u"without brackets"_s;
    QTest::newRow("a host name") << u"plant.example:1502"_s << QString() << 0
                                 << u"host names are not taken"_s;
    QTest::newRow("port too high") << u"65536"_s << QString() << 0 << usage;
    QTest::newRow("negative port") << u"-1"_s << QString() << 0 << usage;
    QTest::newRow("signed port") << u"+502"_s << QString() << 0 << usage;
    QTest::newRow("no port") << u"127.0.0.1:"_s << QString() << 0 << u"the port is a number"_s;
    QTest::newRow("no address") << u":1502"_s << QString() << 0 << usage;
    QTest::newRow("empty") << QString() << QString() << 0 << usage;
}

void ModbusMap::endpoints()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, why);
    QString told;
    const auto endpoint = modbus::endpointOf(text, &told);
    QCOMPARE(endpoint.has_value(), !address.isEmpty());
    if (!endpoint) {
        QVERIFY2(told.contains(why), qPrintable(told));
        return;
    }
    const QHostAddress wanted
        = address == u"any" ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    QCOMPARE(endpoint->address, wanted);
    QCOMPARE(endpoint->address.protocol(), wanted.protocol());
    QCOMPARE(int{endpoint->port}, port);
}

QTEST_MAIN(ModbusMap)
#include "tst_modbusmap.moc"
