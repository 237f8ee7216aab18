// One client of the Modbus TCP server: its socket, the bytes of a request
// not yet complete, and the answers not yet sent.
//
// The socket is the kernel's own, watched by Qt's event loop, rather than a
// QTcpSocket: Qt's socket takes a client's half-close (it sends its last
// request and shuts its side) for the end of the connection and drops the
// answers still queued, and its abort drops them too. Here every complete
// request a client sent before it half-closed, or before a frame that
// cannot be followed, is answered, and the answers are sent before the
// connection closes:
//
// - requests are taken from the kernel a few kilobytes at a time, so that a
//   flood of them waits in the kernel, not in the console;
// - answers go out as soon as they are made; a client that leaves more than
//   MaxUnreadAnswers of them unread is closed at once;
// - a client that sends no complete request for the idle time is closed.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace rbu::console::modbus
{

class ClientConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxUnreadAnswers = qint64{64} * 1024;

    // The answer to one request's PDU (its function code and data), as the
    // bytes of the answer's PDU; none when the request is no request at all
    // and the connection is to be closed.
    using Answerer = std::function<std::optional<QByteArray>(const QByteArray &pdu)>;

    // Takes the connected socket `descriptor` over.
    ClientConnection(qintptr descriptor, std::chrono::milliseconds idle, QObject *parent);
    ~ClientConnection() override;
    ClientConnection(const ClientConnection &) = delete;
    ClientConnection &operator=(const ClientConnection &) = delete;

    void setAnswerer(Answerer answerer) { answer = std::move(answerer); }

    // "Modbus client 127.0.0.1:40312": for the recording.
    const QString &origin() const { return clientOrigin; }
    // Since the last complete request, or since the client connected.
    std::chrono::milliseconds idleFor() const;
    bool isOpen() const { return socket >= 0; }

    // Closes the connection now, whatever is still unsent.
    void closeNow();

signals:
    // Once, when the socket is closed: the owner lets it go.
    void closed();

private:
    enum class Phase {
        Serving,
        // No more requests: the answers queued go out, then the end.
        Closing,
    };

    void readRequests();
    void answerComplete();
    void sendAnswers();
    void stopServing();
    void endOnceSent();

    int socket = -1;
    QString clientOrigin;
    QSocketNotifier reading;
    QSocketNotifier writing;
    QTimer deadline; // the idle time while serving; the last wait while closing
    std::chrono::milliseconds idle;
    QElapsedTimer heard;
    Answerer answer;
    QByteArray pending; // the start of a request not yet complete
    QByteArray unsent;
    Phase phase = Phase::Serving;
    bool clientDone = false; // the client sends no more
};

} // namespace rbu::console::modbus
