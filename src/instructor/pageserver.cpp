/*
 * Serves the instructor's page over plain HTTP and hands WebSocket upgrades to the feed. Each
 * accepted socket gets a Connection that peeks at the request head, routes it, answers once and
 * closes. A /ws upgrade from the page's own origin is instead passed, head still unread, to
 * QWebSocketServer::handleConnection. PageServer keeps the latest snapshot both as bytes for
 * /api/state and as text for the feed; publish pushes it to every feed client and closes those
 * whose unsent bytes pass MaxUnsentBytes. Connections enter `connections` on construction and
 * leave it on destruction, which accept's limit and the destructor rely on.
 */
#include "pageserver.h"

#include "http.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

// The page's files are a resource of a static library: registered here, as
// nothing else pulls its object file into the program.
static void registerPageFiles() { Q_INIT_RESOURCE(page); }

namespace rbu::instructor
{

namespace
{

// The page and its files, as built into the program.
struct PageFile {
    QByteArrayView path;
    QString resource;
    QByteArrayView type;
};
// Looked up by exact path after the query is cut off: "/?x=1" gives the page, "/index.html" is
// 404.
const std::array<PageFile, 3> &pageFiles()
{
    static const std::array<PageFile, 3> files{{
        {"/", u":/instructor/index.html"_s, "text/html; charset=utf-8"},
        {"/instructor.css", u":/instructor/instructor.css"_s, "text/css; charset=utf-8"},
        {"/instructor.js", u":/instructor/instructor.js"_s, "text/javascript; charset=utf-8"},
    }};
    return files;
}

// A resource that cannot be opened gives an empty body, still answered 200.
QByteArray resource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr QByteArrayView StatePath = "/api/state";
constexpr QByteArrayView FeedPath = "/ws";

} // namespace

// One HTTP client: its request's head is read, answered once, and the
// connection closed; or the socket goes on to the feed.
class PageServer::Connection : public QObject
{
public:
    Connection(QTcpSocket *client, PageServer &owner)
        : QObject(&owner), socket(client), server(owner)
    {
        // Counted from here until the destructor erases it; accept compares this count with
        // MaxConnections.
        server.connections.push_back(this);
        socket->setParent(this);
        // The head is peeked, never taken: the feed reads it again.
        socket->setReadBufferSize(MaxHeadBytes + 1);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readHead);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        timer.setSingleShot(true);
        // The same timer bounds first the head (HeadTimeoutMs) and, once answer restarts it, the
        // sending of the answer.
        connect(&timer, &QTimer::timeout, this, [this] { socket->abort(); });
        timer.start(HeadTimeoutMs);
        // A socket already closed may never signal disconnected to delete this, and bytes that
        // came before the connect may bring no readyRead, so both cases are handled here.
        if (socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
        else if (socket->bytesAvailable() > 0)
            readHead();
    }
    ~Connection() override { std::erase(server.connections, this); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

private:
    void readHead();
    void route(const Request &request);
    void answer(const Answer &reply, bool withBody = true);
    void handOverToFeed();

    QTcpSocket *socket;
    PageServer &server;
    QTimer timer;
    bool answered = false;
};

void PageServer::Connection::readHead()
{
    if (answered)
        return;
    // Example: with the limit 8192, a head whose CRLFCRLF starts at 8190 ends at 8194 and is
    // answered 431, as are 8193 bytes with no blank line; fewer bytes and no blank line mean
    // waiting for more.
    const QByteArray bytes = socket->peek(MaxHeadBytes + 1);
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > MaxHeadBytes) {
        if (bytes.size() > MaxHeadBytes || end >= 0)
            answer(plainAnswer(431));
        return;
    }
    // end + 2 keeps the last header line's CRLF, which parseRequest wants on every line, and drops
    // the blank line.
    const std::optional<Request> request = parseRequest(bytes.first(end + 2));
    if (!request) {
        answer(plainAnswer(400));
        return;
    }
    route(*request);
}

void PageServer::Connection::route(const Request &request)
{
    // Method, then body, then path: a POST to /ws is 405 and a GET with a body to any path is 413.
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        Answer refused = plainAnswer(405);
        refused.headers.emplaceBack("Allow", "GET, HEAD");
        answer(refused);
        return;
    }
    if (request.hasBody()) {
        answer(plainAnswer(413));
        return;
    }
    const QByteArrayView path = request.path();
    if (path == FeedPath) {
        if (!request.asksForWebSocket()) {
            Answer refused = plainAnswer(426);
            refused.headers.emplaceBack("Upgrade", "websocket");
            answer(refused, !head);
        } else if (!request.fromOwnOrigin()) {
            answer(plainAnswer(403));
        } else if (server.feedFull()) {
            answer(plainAnswer(503));
        } else {
            handOverToFeed();
        }
        return;
    }
    if (path == StatePath) {
        // The body is the snapshot as last published, empty until publish is first called.
        answer({200, "application/json; charset=utf-8", server.latest, {}}, !head);
        return;
    }
    const auto &files = pageFiles();
    const auto file = std::ranges::find(files, path, &PageFile::path);
    if (file == files.end()) {
        answer(plainAnswer(404), !head);
        return;
    }
    answer({200, file->type.toByteArray(), resource(file->resource), {}}, !head);
}

void PageServer::Connection::answer(const Answer &reply, bool withBody)
{
    // Guards readHead against answering a second time.
    answered = true;
    // What else the client sends is read and dropped until the connection
    // closes: a socket closed with unread bytes is reset, and a reset can
    // take the answer with it.
    disconnect(socket, &QTcpSocket::readyRead, this, &Connection::readHead);
    connect(socket, &QTcpSocket::readyRead, this, [this] { socket->readAll(); });
    socket->readAll();
    socket->write(reply.bytes(withBody));
    // disconnectFromHost closes once the written bytes are out; the disconnected signal then
    // deletes this Connection.
    socket->disconnectFromHost();
    // A client that does not take its answer is not waited for.
    timer.start(AnswerTimeoutMs);
}

void PageServer::Connection::handOverToFeed()
{
    // Each step undoes what the Connection set up, its timer, its signal handlers and the
    // read-buffer bound, and upgrade takes over parenthood, so deleting the Connection leaves the
    // socket alive with its head still buffered for the feed.
    timer.stop();
    socket->disconnect(this);
    socket->setReadBufferSize(0);
    // Nulled so nothing left in this Connection reaches the socket once it is handed over.
    QTcpSocket *handed = std::exchange(socket, nullptr);
    server.upgrade(handed);
    deleteLater();
}

PageServer::PageServer(QObject *parent)
    : QObject(parent), feed(u"rbu-instructor"_s, QWebSocketServer::NonSecureMode)
{
    registerPageFiles();
    connect(&http, &QTcpServer::newConnection, this, &PageServer::accept);
    connect(&feed, &QWebSocketServer::newConnection, this, &PageServer::takeFeedClient);
}

// The connections and the feed's sockets are children: gone with the server.
PageServer::~PageServer()
{
    // Keeps the feed sockets' disconnected signals from reaching dropFeedClient while this
    // object's members are being destroyed.
    for (FeedClient &client : clients)
        client.socket->disconnect(this);
    // Each delete erases the Connection from the vector in its destructor, hence the loop on
    // back() rather than iteration.
    while (!connections.empty())
        delete connections.back();
}

bool PageServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    // Bounds the queue of accepted sockets that accept has not yet taken.
    http.setMaxPendingConnections(MaxConnections);
    if (http.listen(address, port))
        return true;
    *error = http.errorString();
    return false;
}

QString PageServer::url() const
{
    const QHostAddress bound = http.serverAddress();
    // IPv6 addresses are bracketed so the port's colon is not read as part of the address.
    const QString host = bound.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + bound.toString() + u']'
        : bound.toString();
    return u"http://%1:%2/"_s.arg(host).arg(http.serverPort());
}

void PageServer::accept()
{
    // Every pending socket is taken at once; those beyond MaxConnections are closed instead of
    // served.
    while (QTcpSocket *socket = http.nextPendingConnection()) {
        if (connections.size() >= std::size_t{MaxConnections}) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, *this);
    }
}

bool PageServer::feedFull() const { return clients.size() >= std::size_t{MaxFeedClients}; }

void PageServer::upgrade(QTcpSocket *socket)
{
    // Until the handshake is done the feed's server owns it: it deletes the
    // socket if the handshake fails; once upgraded, the WebSocket does.
    socket->setParent(this);
    feed.handleConnection(socket);
}

void PageServer::takeFeedClient()
{
    while (QWebSocket *socket = feed.nextPendingConnection()) {
        socket->setParent(this);
        // Checked again here: route's check comes before the handshake, so several handshakes
        // begun under the limit can finish over it.
        if (feedFull()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(MaxIncomingFeedBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxIncomingFeedBytes);
        connect(
            socket, &QWebSocket::disconnected, this, [this, socket] { dropFeedClient(socket); });
        // unsent is the client's backlog: send adds each message's size, and bytesWritten takes
        // off what went out, clamped at 0.
        connect(socket, &QWebSocket::bytesWritten, this, [this, socket](qint64 written) {
            const auto client = std::ranges::find(clients, socket, &FeedClient::socket);
            if (client != clients.end())
                client->unsent = std::max<qint64>(0, client->unsent - written);
        });
        clients.push_back({socket});
        // A new client gets the latest snapshot now instead of waiting for the next publish.
        send(clients.back());
    }
}

void PageServer::dropFeedClient(QWebSocket *socket)
{
    std::erase_if(clients, [socket](const FeedClient &c) { return c.socket == socket; });
    socket->deleteLater();
}

void PageServer::send(FeedClient &client)
{
    // Before the first publish there is nothing to send.
    if (latestText.isEmpty())
        return;
    client.unsent += client.socket->sendTextMessage(latestText);
}

void PageServer::publish(const QByteArray &snapshot)
{
    latest = snapshot;
    latestText = QString::fromUtf8(snapshot);
    // Stuck clients are gathered and dropped after the loop, as dropFeedClient erases from
    // `clients` while the loop walks it. Example: a client with 8 MiB and 1 byte still unsent is
    // closed instead of being sent one more snapshot.
    std::vector<QWebSocket *> stuck;
    for (FeedClient &client : clients) {
        if (client.unsent > MaxUnsentBytes)
            stuck.push_back(client.socket);
        else
            send(client);
    }
    for (QWebSocket *socket : stuck) {
        socket->abort();
        dropFeedClient(socket);
    }
}

} // namespace rbu::instructor
