// The instructor's page over HTTP, and its live feed over a WebSocket.
//
// A few GETs on a plain QTcpServer: the page and its two files (built into
// the program as Qt resources, nothing fetched from elsewhere), /api/state
// with the latest snapshot of the class as JSON, and /ws, the upgrade to the
// WebSocket feed, handed to QWebSocketServer::handleConnection. Everything is
// read-only: what a client sends on the feed is dropped.
//
// Bounds: a request's head is at most MaxHeadBytes and must come within
// HeadTimeoutMs; a request with a body is refused (413), a method other than
// GET and HEAD is answered 405, an unknown path 404; at most MaxConnections
// HTTP connections and MaxFeedClients feed clients at once. The upgrade is
// taken only from the page's own origin: an Origin header other than
// http://HOST with HOST as the request names it is refused (403). A request
// without Origin comes from no browser (browsers send it on every WebSocket
// handshake) and is let in: it cannot carry a foreign page's requests.
// A feed client that leaves more than MaxUnsentBytes of snapshots unread is
// closed.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>

#include <vector>

class QTcpSocket;
class QWebSocket;

namespace rbu::instructor
{

class PageServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxHeadBytes = qsizetype{8} * 1024;
    static constexpr int HeadTimeoutMs = 10'000;
    static constexpr int AnswerTimeoutMs = 30'000;
    static constexpr int MaxConnections = 64;
    static constexpr int MaxFeedClients = 32;
    static constexpr qint64 MaxUnsentBytes = qint64{8} * 1024 * 1024;
    static constexpr qint64 MaxIncomingFeedBytes = 1024;

    explicit PageServer(QObject *parent = nullptr);
    ~PageServer() override;
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // Listens; false, and in `error` why, when it cannot.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    // "http://127.0.0.1:8502/", "http://[::1]:8502/".
    QString url() const;

    // The latest snapshot: /api/state gives it from now on, and every feed
    // client gets it now.
    void publish(const QByteArray &snapshot);

    int feedClients() const { return static_cast<int>(clients.size()); }

private:
    class Connection;
    struct FeedClient {
        QWebSocket *socket;
        qint64 unsent = 0;
    };

    void accept();
    void takeFeedClient();
    void dropFeedClient(QWebSocket *socket);
    void send(FeedClient &client);
    bool feedFull() const;
    void upgrade(QTcpSocket *socket);

    QTcpServer http;
    QWebSocketServer feed;
    QByteArray latest;
    QString latestText;
    std::vector<Connection *> connections; // children
    std::vector<FeedClient> clients; // sockets are children
};

} // namespace rbu::instructor
