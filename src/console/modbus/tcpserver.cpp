#include "modbus/tcpserver.h"

#include "modbus/clientconnection.h"
#include "modbus/plantmap.h"
#include "version.h"

#include <QDataStream>
#include <QModbusDataUnitMap>
#include <QModbusDeviceIdentification>
#include <QTcpServer>
#include <QtEndian>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

constexpr quint8 ExceptionBit = 0x80;

constexpr quint16 CoilOn = 0xFF00;
constexpr quint16 CoilOff = 0x0000;
// Function 15 writes at most this many coils in one request.
constexpr quint16 MostCoilsWritten = 0x07B0;

using Code = QModbusExceptionResponse::ExceptionCode;

// An exception answer. It holds nothing beyond a response's fields: taken as
// the plain response the server hands on, it loses nothing.
QModbusResponse refusal(const QModbusPdu &request, Code code)
{
    const QModbusExceptionResponse exception(request.functionCode(), code);
    return QModbusResponse(static_cast<const QModbusPdu &>(exception));
}

quint16 wordAt(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

// Function 3 reads the holding registers: they hold what the input
// registers hold, for the clients that read only those.
QModbusDataUnitMap tables(bool control)
{
    QModbusDataUnitMap map;
    map.insert(QModbusDataUnit::DiscreteInputs, {QModbusDataUnit::DiscreteInputs, 0, input::Count});
    map.insert(QModbusDataUnit::InputRegisters, {QModbusDataUnit::InputRegisters, 0, reg::Count});
    map.insert(
        QModbusDataUnit::HoldingRegisters, {QModbusDataUnit::HoldingRegisters, 0, reg::Count});
    // Coils read 0: a press is an event, not a state.
    if (control)
        map.insert(QModbusDataUnit::Coils, {QModbusDataUnit::Coils, 0, CoilCount});
    return map;
}

// What function 43 / MEI 14 tells of the device: the basic objects and the
// regular ones that have something to say.
QModbusDeviceIdentification identification()
{
    QModbusDeviceIdentification id;
    id.insert(QModbusDeviceIdentification::VendorNameObjectId, RBU_PROJECT_NAME);
    id.insert(QModbusDeviceIdentification::ProductCodeObjectId, RBU_PROJECT_NAME);
    id.insert(QModbusDeviceIdentification::MajorMinorRevisionObjectId, rbu::version);
    id.insert(QModbusDeviceIdentification::ProductNameObjectId, "RBU Console");
    id.insert(QModbusDeviceIdentification::ModelNameObjectId,
        "Operator console of a mortar and concrete batching plant");
    id.setConformityLevel(QModbusDeviceIdentification::RegularIndividualConformityLevel);
    return id;
}

// Hands each accepted connection's socket on as it is, for a transport of
// our own.
class Listener final : public QTcpServer
{
public:
    Listener(std::function<void(qintptr)> take, QObject *parent)
        : QTcpServer(parent), taken(std::move(take))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { taken(descriptor); }

private:
    std::function<void(qintptr)> taken;
};

} // namespace

TcpServer::TcpServer(const ServerSettings &serverSettings, QObject *parent)
    : QModbusServer(parent),
      settings(serverSettings),
      listener(new Listener([this](qintptr descriptor) { accept(descriptor); }, this))
{
    setMap(tables(settings.control));
    setValue(QModbusServer::DeviceIdentification, QVariant::fromValue(identification()));
}

// The connections take themselves off the list while the server still holds it.
TcpServer::~TcpServer()
{
    while (!connections.empty())
        delete connections.back();
}

bool TcpServer::listen(QString *error)
{
    QString why;
    const auto endpoint = endpointOf(settings.endpoint, &why);
    if (!endpoint) {
        *error = u"bad --modbus value: %1 (%2)"_s.arg(settings.endpoint, why);
        return false;
    }
    if (!listener->listen(endpoint->address, endpoint->port)) {
        *error = u"cannot serve Modbus TCP on %1: %2"_s.arg(
            settings.endpoint, listener->errorString());
        return false;
    }
    setState(ConnectedState);
    return true;
}

void TcpServer::publish(const PlantImage &image)
{
    QModbusDataUnit inputs(QModbusDataUnit::DiscreteInputs, 0, input::Count);
    for (int i = 0; i < input::Count; ++i)
        inputs.setValue(i, image.inputs[static_cast<std::size_t>(i)] ? 1 : 0);
    QModbusDataUnit registers(QModbusDataUnit::InputRegisters, 0, reg::Count);
    for (int i = 0; i < reg::Count; ++i)
        registers.setValue(i, image.registers[static_cast<std::size_t>(i)]);
    setData(inputs);
    setData(registers);
    registers.setRegisterType(QModbusDataUnit::HoldingRegisters);
    setData(registers);
}

QString TcpServer::listening() const
{
    return endpointText(listener->serverAddress(), listener->serverPort());
}

// The listener is opened by listen(), where the address is told apart.
bool TcpServer::open() { return state() == ConnectedState; }

void TcpServer::close()
{
    listener->close();
    for (ClientConnection *connection : std::vector(connections))
        connection->closeNow();
    setState(UnconnectedState);
}

void TcpServer::accept(qintptr descriptor)
{
    auto *connection = new ClientConnection(descriptor, settings.idle, this);
    if (!makeRoom()) {
        delete connection;
        return;
    }
    connections.push_back(connection);
    connection->setAnswerer([this, origin = connection->origin()](
                                const QByteArray &pdu) { return answer(pdu, origin); });
    connect(connection, &ClientConnection::closed, this, [this, connection] {
        std::erase(connections, connection);
        connection->deleteLater();
    });
}

// A slot for one more client: free, or taken from the client idle longest
// when it has been idle long enough that it is no poller between two polls.
bool TcpServer::makeRoom()
{
    if (clientCount() < MaxClients)
        return true;
    const auto idlest = std::ranges::max_element(connections, {}, &ClientConnection::idleFor);
    if ((*idlest)->idleFor() < EvictableAfter)
        return false;
    (*idlest)->closeNow();
    return true;
}

std::optional<QByteArray> TcpServer::answer(const QByteArray &pdu, const QString &origin)
{
    const auto function = static_cast<quint8>(pdu.at(0));
    if (function == 0 || (function & ExceptionBit) != 0)
        return std::nullopt;
    requestOrigin = origin;
    const QModbusResponse response = processRequest(
        QModbusRequest(static_cast<QModbusPdu::FunctionCode>(function), pdu.mid(1)));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << response;
    return bytes;
}

QModbusResponse TcpServer::processRequest(const QModbusPdu &request)
{
    const bool control = settings.control;
    switch (request.functionCode()) {
    case QModbusPdu::ReadDiscreteInputs:
    case QModbusPdu::ReadInputRegisters:
    case QModbusPdu::ReadHoldingRegisters:
        return readRequest(request);
    case QModbusPdu::ReadCoils:
        return control ? readRequest(request) : refusal(request, Code::IllegalFunction);
    case QModbusPdu::WriteSingleCoil:
        return control ? writeSingleCoil(request) : refusal(request, Code::IllegalFunction);
    case QModbusPdu::WriteMultipleCoils:
        return control ? writeMultipleCoils(request) : refusal(request, Code::IllegalFunction);
    case QModbusPdu::EncapsulatedInterfaceTransport:
        return QModbusServer::processRequest(request);
    default:
        return refusal(request, Code::IllegalFunction);
    }
}
// Address and count; Qt checks the count and the range against the tables.
QModbusResponse TcpServer::readRequest(const QModbusPdu &request)
{
    constexpr qsizetype AddressAndCount = 4;
    if (request.dataSize() != AddressAndCount)
        return refusal(request, Code::IllegalDataValue);
    return QModbusServer::processRequest(request);
}

QModbusResponse TcpServer::writeSingleCoil(const QModbusPdu &request)
{
    constexpr qsizetype AddressAndValue = 4;
    if (request.dataSize() != AddressAndValue)
        return refusal(request, Code::IllegalDataValue);
    const QByteArray data = request.data();
    const quint16 address = wordAt(data, 0);
    const quint16 value = wordAt(data, 2);
    if (value != CoilOn && value != CoilOff)
        return refusal(request, Code::IllegalDataValue);
    if (address >= CoilCount)
        return refusal(request, Code::IllegalDataAddress);
    if (value == CoilOn)
        if (const auto refused = pressCoil(address))
            return refusal(request, *refused);
    return QModbusResponse(request.functionCode(), data);
}

// Any number of coils may be written, as clients write a whole block, but at
// most one of them 1: an operator presses one panel at a time, and a request
// either presses or changes nothing.
QModbusResponse TcpServer::writeMultipleCoils(const QModbusPdu &request)
{
    constexpr qsizetype Head = 5; // address, count, byte count
    const QByteArray data = request.data();
    if (data.size() < Head)
        return refusal(request, Code::IllegalDataValue);
    const quint16 address = wordAt(data, 0);
    const quint16 count = wordAt(data, 2);
    const auto bytes = static_cast<quint8>(data.at(4));
    if (count < 1 || count > MostCoilsWritten || bytes != (count + 7) / 8
        || data.size() != Head + bytes)
        return refusal(request, Code::IllegalDataValue);
    if (address + count > CoilCount)
        return refusal(request, Code::IllegalDataAddress);
    std::vector<int> pressed;
    for (int i = 0; i < count; ++i)
        if ((static_cast<quint8>(data.at(Head + i / 8)) >> (i % 8)) & 1U)
            pressed.push_back(address + i);
    if (pressed.size() > 1)
        return refusal(request, Code::IllegalDataValue);
    if (!pressed.empty())
        if (const auto refused = pressCoil(pressed.front()))
            return refusal(request, *refused);
    return QModbusResponse(request.functionCode(), address, count);
}

std::optional<Code> TcpServer::pressCoil(int coil)
{
    switch (press ? press(coil, requestOrigin) : Press::Refused) {
    case Press::Done:
        return std::nullopt;
    case Press::Busy:
        return Code::ServerDeviceBusy;
    case Press::Refused:
        break;
    }
    return Code::ServerDeviceFailure;
}

} // namespace rbu::console::modbus
