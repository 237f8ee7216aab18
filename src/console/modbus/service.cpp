#include "modbus/service.h"

#include "modbus/plantmap.h"
#include "window/frmmain.h"

#include <QModbusDataUnit>
#include <QPointer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

constexpr int BadUsage = 2;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "rbu-console: %s\n", qUtf8Printable(what));
    std::exit(BadUsage);
}

std::optional<quint16> portOf(QStringView text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 0xFFFF || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<quint16>(port);
}

// The window's plant in the server's two read-only tables.
void publish(Server &server, const PlantImage &image)
{
    QModbusDataUnit inputs(QModbusDataUnit::DiscreteInputs, 0, input::Count);
    for (int i = 0; i < input::Count; ++i)
        inputs.setValue(i, image.inputs[static_cast<std::size_t>(i)] ? 1 : 0);
    QModbusDataUnit registers(QModbusDataUnit::InputRegisters, 0, reg::Count);
    for (int i = 0; i < reg::Count; ++i)
        registers.setValue(i, image.registers[static_cast<std::size_t>(i)]);
    server.setData(inputs);
    server.setData(registers);
}

} // namespace

std::optional<Endpoint> endpointOf(QStringView text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) {
        const auto port = portOf(text);
        // Only a named address serves beyond this machine.
        return port ? std::optional(Endpoint{QHostAddress(QHostAddress::LocalHost), *port})
                    : std::nullopt;
    }
    QStringView host = text.first(colon);
    const auto port = portOf(text.sliced(colon + 1));
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed)
        host = host.sliced(1, host.size() - 2);
    QHostAddress address;
    if (!port || host.isEmpty() || !address.setAddress(host.toString()))
        return std::nullopt;
    // An IPv6 address is written in brackets, so that its colons are not
    // taken for the port's.
    if ((address.protocol() == QAbstractSocket::IPv6Protocol) != bracketed)
        return std::nullopt;
    return Endpoint{address, *port};
}

std::unique_ptr<Server> serverFromCommandLine(
    const QCommandLineParser &parser, const Options &options)
{
    if (!parser.isSet(options.serve)) {
        if (parser.isSet(options.control))
            fail(u"--modbus-control without --modbus"_s);
        return nullptr;
    }
    const QString asked = parser.value(options.serve);
    const auto endpoint = endpointOf(asked);
    if (!endpoint)
        fail(u"bad --modbus value: %1 (expected [address:]port, such as 1502 or "
             "0.0.0.0:1502)"_s.arg(asked));
    auto server = std::make_unique<Server>(parser.isSet(options.control));
    server->setConnectionParameter(
        QModbusDevice::NetworkAddressParameter, endpoint->address.toString());
    server->setConnectionParameter(QModbusDevice::NetworkPortParameter, endpoint->port);
    if (!server->connectDevice())
        fail(u"cannot serve Modbus TCP on %1: %2"_s.arg(asked, server->errorString()));
    const QHostAddress bound = server->listeningAddress();
    const QString host = bound.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + bound.toString() + u']'
        : bound.toString();
    std::printf("rbu-console: Modbus TCP on %s:%u\n", qUtf8Printable(host),
        unsigned{server->listeningPort()});
    std::fflush(stdout);
    return server;
}

void servePlant(Server &server, TFrmMain &window)
{
    // Ticks are counted as they start; what a tick did is published once
    // the window shows it, so a client never reads half a tick.
    auto ticks = std::make_shared<std::uint32_t>(0);
    QObject::connect(&window, &TFrmMain::ticking, &server, [ticks] { ++*ticks; });
    const auto update
        = [&server, &window, ticks] { publish(server, imageOf(window.core(), *ticks)); };
    QObject::connect(&window, &TFrmMain::changesShown, &server, update);
    update();

    server.setPressHandler([frm = QPointer<TFrmMain>(&window)](int coil, const QString &origin) {
        if (!frm)
            return Server::Press::Refused;
        if (frm->operatorInputHeld())
            return Server::Press::Busy;
        return frm->pressFrom(pressCommands.at(static_cast<std::size_t>(coil)), origin)
            ? Server::Press::Done
            : Server::Press::Refused;
    });
}

} // namespace rbu::console::modbus
