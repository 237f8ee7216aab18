#include "modbus/clientconnection.h"

#include "modbus/endpoint.h"

#include <QHostAddress>
#include <QtEndian>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

// The MBAP header before every PDU: transaction, protocol, length, unit.
constexpr qsizetype HeaderSize = 7;
// The length field counts the unit identifier and the PDU; a PDU is at most
// 253 bytes, a function code and 252 bytes of data.
constexpr quint16 ShortestLength = 2;
constexpr quint16 LongestLength = 254;
// Requests are taken from the kernel this much at a time.
constexpr std::size_t ReadChunk = 4096;
// How long a closing connection waits for its client to read the last
// answers and close its side.
constexpr std::chrono::milliseconds LastWait = std::chrono::seconds(5);

quint16 wordAt(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// The client's address and port as the recording names them; an IPv4 client
// of a server on both families as its IPv4 address.
QString originOf(int socket)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return u"Modbus client (gone)"_s;
    QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    bool isIPv4 = false;
    if (const quint32 v4 = address.toIPv4Address(&isIPv4); isIPv4)
        address = QHostAddress(v4);
    const in_port_t port = peer.ss_family == AF_INET6
        ? reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port
        : reinterpret_cast<const sockaddr_in &>(peer).sin_port;
    return u"Modbus client "_s + endpointText(address, ntohs(port));
}

// Answers go out as they are made, each batch in one segment: no waiting
// for the client's acknowledgement of the one before.
void prepare(int socket)
{
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

ClientConnection::ClientConnection(
    qintptr descriptor, std::chrono::milliseconds idleTime, QObject *parent)
    : QObject(parent),
      socket(static_cast<int>(descriptor)),
      clientOrigin(originOf(socket)),
      reading(descriptor, QSocketNotifier::Read),
      writing(descriptor, QSocketNotifier::Write),
      idle(idleTime)
{
    prepare(socket);
    writing.setEnabled(false);
    connect(&reading, &QSocketNotifier::activated, this, &ClientConnection::readRequests);
    connect(&writing, &QSocketNotifier::activated, this, &ClientConnection::sendAnswers);
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &ClientConnection::closeNow);
    deadline.start(idle);
    heard.start();
}

ClientConnection::~ClientConnection()
{
    if (socket >= 0)
        ::close(socket);
}

std::chrono::milliseconds ClientConnection::idleFor() const
{
    return std::chrono::milliseconds(heard.elapsed());
}

void ClientConnection::closeNow()
{
    if (socket < 0)
        return;
    reading.setEnabled(false);
    writing.setEnabled(false);
    deadline.stop();
    ::close(socket);
    socket = -1;
    emit closed();
}

void ClientConnection::readRequests()
{
    std::array<char, ReadChunk> chunk{};
    const ssize_t got = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (got < 0) {
        if (errno != EINTR && !wouldBlock(errno))
            closeNow();
        return;
    }
    if (got == 0) {
        // The client has sent all it will: what it sent is answered, then
        // the connection ends.
        clientDone = true;
        reading.setEnabled(false);
        stopServing();
        return;
    }
    // Past a frame that could not be followed, the rest is read only to be
    // dropped, until the client closes its side.
    if (phase != Phase::Serving)
        return;
    pending.append(chunk.data(), got);
    answerComplete();
    sendAnswers();
}

// Answers every complete request in `pending`, in order.
void ClientConnection::answerComplete()
{
    qsizetype used = 0;
    bool answered = false;
    while (phase == Phase::Serving && pending.size() - used >= HeaderSize) {
        const quint16 protocol = wordAt(pending, used + 2);
        const quint16 length = wordAt(pending, used + 4);
        if (protocol != 0 || length < ShortestLength || length > LongestLength) {
            stopServing();
            break;
        }
        const qsizetype frameSize = HeaderSize - 1 + length;
        if (pending.size() - used < frameSize)
            break;
        const QByteArray frame = pending.mid(used, frameSize);
        used += frameSize;
        const std::optional<QByteArray> pdu = answer(frame.mid(HeaderSize));
        if (!pdu) {
            stopServing();
            break;
        }
        answered = true;
        QByteArray header(HeaderSize, '\0');
        qToBigEndian<quint16>(wordAt(frame, 0), header.data()); // the transaction
        qToBigEndian<quint16>(static_cast<quint16>(pdu->size() + 1), header.data() + 4);
        header[HeaderSize - 1] = frame.at(HeaderSize - 1); // the unit, echoed
        unsent += header + *pdu;
    }
    if (phase == Phase::Serving)
        pending.remove(0, used);
    if (answered && phase == Phase::Serving) {
        heard.restart();
        deadline.start(idle);
    }
}

void ClientConnection::sendAnswers()
{
    while (!unsent.isEmpty()) {
        const ssize_t sent = ::send(
            socket, unsent.constData(), static_cast<std::size_t>(unsent.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && wouldBlock(errno))
            break;
        if (sent < 0) {
            closeNow();
            return;
        }
        unsent.remove(0, sent);
    }
    if (unsent.size() > MaxUnreadAnswers) {
        closeNow();
        return;
    }
    writing.setEnabled(!unsent.isEmpty());
    if (unsent.isEmpty() && phase == Phase::Closing)
        endOnceSent();
}

// No request is answered from here on; what was answered goes out first.
void ClientConnection::stopServing()
{
    if (phase == Phase::Serving) {
        phase = Phase::Closing;
        pending.clear();
        deadline.start(std::min(idle, LastWait));
    }
    if (unsent.isEmpty())
        endOnceSent();
}

// Every answer is with the kernel. A client that has closed its side has
// nothing more to say: the connection ends. Otherwise its side is left open
// until it closes it, after the answers: closing the socket while its bytes
// still arrive would reset the connection, and a reset can destroy the
// answers before the client reads them.
void ClientConnection::endOnceSent()
{
    if (clientDone) {
        closeNow();
        return;
    }
    ::shutdown(socket, SHUT_WR);
}

} // namespace rbu::console::modbus
