/*
 * Parses the --modbus text into an address and a port, binds the Modbus server to them, and copies
 * each plant image into the server's discrete inputs and input registers. listen has to succeed
 * before clients can reach what publish stores. listening reports the bound address in the same
 * form that endpointOf accepts, with brackets for IPv6. Press handling is handed straight to the
 * server.
 */
#include "modbus/tcpwire.h"

#include <QModbusDataUnit>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

std::optional<quint16> portOf(QStringView text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // 70000 does not fit in 16 bits and is refused, and so is a leading plus sign.
    if (!ok || port > 0xFFFF || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

std::optional<Endpoint> endpointOf(QStringView text)
{
    // The last colon is the one before the port, so "[::1]:1502" splits into "[::1]" and "1502"
    // rather than inside the address.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) {
        const auto port = portOf(text);
        // Only a named address serves beyond this machine.
        return port ? std::optional(Endpoint{QHostAddress(QHostAddress::LocalHost), *port})
                    : std::nullopt;
    }
    QStringView host = text.first(colon);
    const auto port = portOf(text.sliced(colon + 1));
    // With "::1:1502" the host is "::1" without brackets, so the protocol check below refuses it.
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

bool TcpWire::listen(const QString &asked, QString *error)
{
    const auto endpoint = endpointOf(asked);
    if (!endpoint) {
        *error = u"bad --modbus value: %1 (expected [address:]port, such as 1502 or "
                 "0.0.0.0:1502)"_s.arg(asked);
        return false;
    }
    modbusServer.setConnectionParameter(
        QModbusDevice::NetworkAddressParameter, endpoint->address.toString());
    modbusServer.setConnectionParameter(QModbusDevice::NetworkPortParameter, endpoint->port);
    if (!modbusServer.connectDevice()) {
        *error = u"cannot serve Modbus TCP on %1: %2"_s.arg(asked, modbusServer.errorString());
        return false;
    }
    return true;
}

void TcpWire::publish(const PlantImage &image)
{
    // Discrete inputs start at address 0, and each flag is stored as 1 or 0.
    QModbusDataUnit inputs(QModbusDataUnit::DiscreteInputs, 0, input::Count);
    for (int i = 0; i < input::Count; ++i)
        inputs.setValue(i, image.inputs[static_cast<std::size_t>(i)] ? 1 : 0);
    QModbusDataUnit registers(QModbusDataUnit::InputRegisters, 0, reg::Count);
    for (int i = 0; i < reg::Count; ++i)
        registers.setValue(i, image.registers[static_cast<std::size_t>(i)]);
    modbusServer.setData(inputs);
    modbusServer.setData(registers);
}

void TcpWire::setPressHandler(PressHandler handler)
{
    modbusServer.setPressHandler(std::move(handler));
}

QString TcpWire::listening() const
{
    const QHostAddress bound = modbusServer.listeningAddress();
    // Brackets keep an IPv6 answer such as "[::1]:1502" readable by endpointOf.
    const QString host = bound.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + bound.toString() + u']'
        : bound.toString();
    return u"%1:%2"_s.arg(host).arg(modbusServer.listeningPort());
}

} // namespace rbu::console::modbus
