/*
 * A Modbus TCP server built on QModbusServer, which keeps the data tables and answers reads, while
 * this file does the TCP work itself. The QTcpServer listener hands each socket to a Connection,
 * which buffers the bytes and splits them into MBAP frames. Each frame's PDU goes to
 * Server::answer, which records the client in requestOrigin and calls processRequest. That call
 * either defers to Qt's tables or turns coil writes into presses through the press handler.
 * Connections add themselves to the server's connections list when built and remove themselves
 * when destroyed, so clientCount and the server's destructor depend on that list.
 */
#include "modbus/server.h"

#include "modbus/plantmap.h"

#include <QDataStream>
#include <QModbusDataUnitMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

// The MBAP header before every PDU: transaction, protocol, length, unit.
constexpr int HeaderSize = 7;
// The length field counts the unit identifier and the PDU; a PDU is at most
// 253 bytes, a function code and 252 bytes of data.
constexpr quint16 ShortestLength = 2;
// One unit identifier plus a PDU of at most 253 bytes.
constexpr quint16 LongestLength = 254;
// A function code with this bit set is an exception reply, never a request.
constexpr quint8 ExceptionBit = 0x80;
// Requests are taken from the kernel this much at a time.
constexpr qint64 ReadChunk = 4096;

// The only two values function 5 accepts.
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
    // Reads a big-endian word; the caller must ensure two bytes exist at offset.
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

// Coils exist in the map only when clients may control, so coil reads fail range checks otherwise.
QModbusDataUnitMap tables(bool control)
{
    QModbusDataUnitMap map;
    map.insert(QModbusDataUnit::DiscreteInputs, {QModbusDataUnit::DiscreteInputs, 0, input::Count});
    map.insert(QModbusDataUnit::InputRegisters, {QModbusDataUnit::InputRegisters, 0, reg::Count});
    // Coils read 0: a press is an event, not a state.
    if (control)
        map.insert(QModbusDataUnit::Coils, {QModbusDataUnit::Coils, 0, CoilCount});
    return map;
}

} // namespace

// One client: its socket, and the bytes of a request not yet complete.
class Server::Connection : public QObject
{
public:
    Connection(QTcpSocket *client, Server &owner)
        : QObject(&owner), socket(client), server(owner), origin(originOf(*client))
    {
        // Registering here makes clientCount count this client at once; the destructor removes it.
        server.connections.push_back(this);
        socket->setParent(this);
        // Caps Qt's buffer so unread requests stay in the kernel.
        socket->setReadBufferSize(ReadChunk);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Gone before it was taken: no disconnection will tell.
        if (socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    }
    // Keeps the server's list exact, which the server's destructor loop relies on to end.
    ~Connection() override { std::erase(server.connections, this); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void drop() { socket->abort(); }

private:
    void readRequests();
    bool answerOne(const QByteArray &frame);

    QTcpSocket *socket;
    Server &server;
    QString origin;
    QByteArray pending;
};

void Server::Connection::readRequests()
{
    pending.append(socket->readAll());
    qsizetype used = 0;
    // A frame's header is checked only once all seven of its bytes have arrived.
    while (pending.size() - used >= HeaderSize) {
        const quint16 protocol = wordAt(pending, used + 2);
        const quint16 length = wordAt(pending, used + 4);
        // Dropping returns without trimming pending, since the connection is being closed.
        if (protocol != 0 || length < ShortestLength || length > LongestLength) {
            drop();
            return;
        }
        // The length counts the unit identifier, the header's last byte, so a read request with
        // length 6 makes a frame of 6 + 6 = 12 bytes.
        const qsizetype frameSize = HeaderSize - 1 + length;
        if (pending.size() - used < frameSize)
            break;
        const QByteArray frame = pending.mid(used, frameSize);
        used += frameSize;
        // A false result means the socket was aborted, so nothing more is parsed.
        if (!answerOne(frame))
            return;
    }
    // Bytes of an incomplete frame stay in pending for the next readyRead.
    pending.remove(0, used);
}

bool Server::Connection::answerOne(const QByteArray &frame)
{
    // The PDU follows the seven header bytes; since the length is at least 2, it holds at least a
    // function code.
    const std::optional<QModbusResponse> response = server.answer(frame.mid(HeaderSize), origin);
    if (!response) {
        drop();
        return false;
    }
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    // Echoes the transaction and unit identifier; the length is the PDU's size plus one for the
    // unit byte.
    out << wordAt(frame, 0) << quint16{0} << static_cast<quint16>(response->size() + 1)
        << static_cast<quint8>(frame.at(HeaderSize - 1)) << *response;
    socket->write(reply);
    // Unsent bytes above the limit mean the client is not reading its answers.
    if (socket->bytesToWrite() > MaxUnreadAnswers) {
        drop();
        return false;
    }
    return true;
}

Server::Server(bool controlled, QObject *parent)
    : QModbusServer(parent), control(controlled), listener(new QTcpServer(this))
{
    // The tables must exist before any request reaches Qt's read handling.
    setMap(tables(control));
    connect(listener, &QTcpServer::newConnection, this, &Server::accept);
}

// The connections take themselves off the list while the server still holds it.
Server::~Server()
{
    // Each delete erases the last entry through the Connection destructor, so the loop ends.
    while (!connections.empty())
        delete connections.back();
}

QHostAddress Server::listeningAddress() const { return listener->serverAddress(); }

quint16 Server::listeningPort() const { return listener->serverPort(); }

QString Server::originOf(const QTcpSocket &socket)
{
    QHostAddress peer = socket.peerAddress();
    bool isIPv4 = false;
    if (const quint32 v4 = peer.toIPv4Address(&isIPv4); isIPv4)
        peer = QHostAddress(v4);
    // Brackets keep an IPv6 address's colons apart from the port.
    const QString host = peer.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + peer.toString() + u']'
        : peer.toString();
    return u"Modbus client %1:%2"_s.arg(host).arg(socket.peerPort());
}

bool Server::open()
{
    if (state() == ConnectedState)
        return true;
    const QHostAddress address(connectionParameter(NetworkAddressParameter).toString());
    // The port parameter is cut to 16 bits.
    const auto port = static_cast<quint16>(connectionParameter(NetworkPortParameter).toUInt());
    if (!listener->listen(address, port)) {
        setError(listener->errorString(), ConnectionError);
        return false;
    }
    setState(ConnectedState);
    return true;
}

void Server::close()
{
    listener->close();
    // Iterates over a copy, so the loop is unaffected if the list changes while connections are
    // dropped.
    for (Connection *connection : std::vector(connections))
        connection->drop();
    setState(UnconnectedState);
}

void Server::accept()
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        // Clients past the limit are closed at once and never registered.
        if (clientCount() >= MaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The server is the QObject parent, so it owns the connection.
        new Connection(socket, *this);
    }
}

std::optional<QModbusResponse> Server::answer(const QByteArray &pdu, const QString &origin)
{
    // The function code is checked before requestOrigin is touched or the request is processed.
    const auto function = static_cast<quint8>(pdu.at(0));
    if (function == 0 || (function & ExceptionBit) != 0)
        return std::nullopt;
    // pressCoil reads this during the processRequest call below.
    requestOrigin = origin;
    return processRequest(
        QModbusRequest(static_cast<QModbusPdu::FunctionCode>(function), pdu.mid(1)));
}

QModbusResponse Server::processRequest(const QModbusPdu &request)
{
    switch (request.functionCode()) {
    case QModbusPdu::ReadDiscreteInputs:
    case QModbusPdu::ReadInputRegisters:
        return readRequest(request);
    case QModbusPdu::ReadCoils:
        // Coils are readable only in control mode, matching the map built by tables().
        return control ? readRequest(request) : refusal(request, Code::IllegalFunction);
    case QModbusPdu::WriteSingleCoil:
        return control ? writeSingleCoil(request) : refusal(request, Code::IllegalFunction);
    case QModbusPdu::WriteMultipleCoils:
        return control ? writeMultipleCoils(request) : refusal(request, Code::IllegalFunction);
    default:
        return refusal(request, Code::IllegalFunction);
    }
}

// Address and count; Qt checks the count and the range against the tables.
QModbusResponse Server::readRequest(const QModbusPdu &request)
{
    constexpr qsizetype AddressAndCount = 4;
    if (request.dataSize() != AddressAndCount)
        return refusal(request, Code::IllegalDataValue);
    return QModbusServer::processRequest(request);
}

QModbusResponse Server::writeSingleCoil(const QModbusPdu &request)
{
    constexpr qsizetype AddressAndValue = 4;
    if (request.dataSize() != AddressAndValue)
        return refusal(request, Code::IllegalDataValue);
    const QByteArray data = request.data();
    const quint16 address = wordAt(data, 0);
    const quint16 value = wordAt(data, 2);
    // The value is checked before the address, so a bad value with a bad address reports
    // IllegalDataValue.
    if (value != CoilOn && value != CoilOff)
        return refusal(request, Code::IllegalDataValue);
    if (address >= CoilCount)
        return refusal(request, Code::IllegalDataAddress);
    // Writing 0 changes nothing but is still echoed as accepted.
    if (value == CoilOn)
        if (const auto refused = pressCoil(address))
            return refusal(request, *refused);
    return QModbusResponse(request.functionCode(), data);
}

// Any number of coils may be written, as clients write a whole block, but at
// most one of them 1: an operator presses one panel at a time, and a request
// either presses or changes nothing.
QModbusResponse Server::writeMultipleCoils(const QModbusPdu &request)
{
    constexpr qsizetype Head = 5; // address, count, byte count
    const QByteArray data = request.data();
    if (data.size() < Head)
        return refusal(request, Code::IllegalDataValue);
    const quint16 address = wordAt(data, 0);
    const quint16 count = wordAt(data, 2);
    const auto bytes = static_cast<quint8>(data.at(4));
    // The byte count must fit the coil count exactly: 10 coils need (10 + 7) / 8 = 2 bytes, so
    // data must be 7 bytes.
    if (count < 1 || count > MostCoilsWritten || bytes != (count + 7) / 8
        || data.size() != Head + bytes)
        return refusal(request, Code::IllegalDataValue);
    // The sum is computed as int, so a large address cannot wrap past the check.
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
    // Function 15 answers with the start address and count, not the values.
    return QModbusResponse(request.functionCode(), address, count);
}

std::optional<Code> Server::pressCoil(int coil)
{
    // With no handler set, a press is refused and reported as ServerDeviceFailure.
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
