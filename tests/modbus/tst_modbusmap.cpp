// The Modbus map against the console's own state, in process: a random
// operator session through the real window (offscreen), and after every
// click and tick each address the server holds is compared with what the
// core says through its query names ("AutoRegim", "Weight[1]",
// "MotorM1Shape.Brush.Color", ...), read apart from the map's own code.
// Also: what --modbus accepts as an address.
#include "modbus/plantmap.h"
#include "modbus/service.h"
#include "modbus/tcpwire.h"
#include "query.h"
#include "run.h"
#include "windowtarget.h"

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
    Ticks, // two registers, the ticks the session gave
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
    };
    return served;
}

quint16 held(const modbus::Server &server, QModbusDataUnit::RegisterType table, int address)
{
    QModbusDataUnit unit(table, address, 1);
    if (!server.data(&unit))
        return 0xDEAD;
    return unit.value(0);
}

// What the address should hold, read from the core by name.
qint64 expected(const Served &s, const ConsoleCore &core, quint32 ticks)
{
    if (s.reading == Reading::Ticks)
        return ticks;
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
    case Reading::Ticks:
        break;
    }
    return -1;
}

// What the server holds at the address, in the same unit.
qint64 served(const Served &s, const modbus::Server &server)
{
    const quint16 first = held(server, s.table, s.address);
    switch (s.reading) {
    case Reading::Weight:
        return qRound64(
            double(modbus::weightOf(first, held(server, s.table, s.address + 1))) * 1000);
    case Reading::Ticks:
        return (qint64{first} << 16) | held(server, s.table, s.address + 1);
    default:
        return first;
    }
}

QString nameOf(const Served &s)
{
    const QString table = s.table == QModbusDataUnit::DiscreteInputs ? u"input"_s : u"register"_s;
    return u"%1 %2 (%3)"_s.arg(table).arg(s.address).arg(
        s.expression.isEmpty() ? u"ticks"_s : s.expression);
}

// The first address that disagrees with the core, if any.
std::optional<QString> disagreement(
    const modbus::Server &server, const ConsoleCore &core, quint32 ticks)
{
    for (const Served &s : map()) {
        const qint64 want = expected(s, core, ticks);
        const qint64 got = served(s, server);
        if (want != got)
            return u"%1: serves %2, the core says %3"_s.arg(nameOf(s)).arg(got).arg(want);
    }
    return std::nullopt;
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
    modbus::TcpWire wire(true);
    modbus::servePlant(wire, target.window());
    const modbus::Server &server = wire.server();
    SessionRun session(plan, target);
    quint32 ticks = 0;
    if (const auto fault = disagreement(server, target.core(), ticks))
        QFAIL(qPrintable(u"at start: "_s + *fault));
    bool sawAlarm = false;
    bool sawBatch = false;
    for (int i = 0; i < events; ++i) {
        const Event event = session.generator().next(target.core());
        if (const auto broken = session.apply(event))
            QFAIL(qPrintable(*broken));
        if (event.action == Action::Tick)
            ++ticks;
        if (const auto fault = disagreement(server, target.core(), ticks))
            QFAIL(qPrintable(u"after event %1 (%2): %3"_s.arg(i).arg(describe(event), *fault)));
        sawAlarm = sawAlarm || held(server, QModbusDataUnit::DiscreteInputs, 15) == 1;
        sawBatch = sawBatch || held(server, QModbusDataUnit::InputRegisters, 12) > 0;
    }
    // The session reached the states that matter, so the table was tried on
    // them.
    QVERIFY2(sawBatch || sawAlarm, "the session counted no batch and ran no bunker empty");
}

void ModbusMap::endpoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("port alone: this machine only") << u"1502"_s << true << u"127.0.0.1"_s << 1502;
    QTest::newRow("a free port") << u"0"_s << true << u"127.0.0.1"_s << 0;
    QTest::newRow("every interface") << u"0.0.0.0:1502"_s << true << u"0.0.0.0"_s << 1502;
    QTest::newRow("an interface") << u"192.168.1.20:502"_s << true << u"192.168.1.20"_s << 502;
    QTest::newRow("IPv6 in brackets") << u"[::1]:1502"_s << true << u"::1"_s << 1502;
    QTest::newRow("IPv6 without brackets") << u"::1:1502"_s << false << QString() << 0;
    QTest::newRow("IPv4 in brackets") << u"[127.0.0.1]:1502"_s << false << QString() << 0;
    QTest::newRow("a host name") << u"localhost:1502"_s << false << QString() << 0;
    QTest::newRow("port too high") << u"65536"_s << false << QString() << 0;
    QTest::newRow("negative port") << u"-1"_s << false << QString() << 0;
    QTest::newRow("signed port") << u"+502"_s << false << QString() << 0;
    QTest::newRow("no port") << u"127.0.0.1:"_s << false << QString() << 0;
    QTest::newRow("no address") << u":1502"_s << false << QString() << 0;
    QTest::newRow("empty") << QString() << false << QString() << 0;
}

void ModbusMap::endpoints()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, address);
    QFETCH(int, port);
    const auto endpoint = modbus::endpointOf(text);
    QCOMPARE(endpoint.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(endpoint->address, QHostAddress(address));
    QCOMPARE(int{endpoint->port}, port);
}

QTEST_MAIN(ModbusMap)
#include "tst_modbusmap.moc"
