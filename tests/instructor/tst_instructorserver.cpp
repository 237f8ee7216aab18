// rbu-instructor from outside: its options refused with status 2, its HTTP
// side (the page, /api/state, unknown paths and methods, bounds, the
// WebSocket upgrade and its origin check) through plain sockets and
// QWebSocket, and its Modbus side against consoles made up in this test: an
// older console and a newer one (levels served in registers 16-17), one that
// answers garbage, one that stalls, and an address where nothing listens.
// The made-up consoles record every request: the program only ever reads.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int UsageStatus = 2;

// Runs in the child between fork and exec: PR_SET_PDEATHSIG asks the kernel to send SIGKILL to the
// program when its parent dies, so an aborted or crashed test leaves no rbu-instructor behind
// holding a port.
void endsWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The result of a finished run; status stays -1 when the run timed out or crashed, so a comparison
// with 0 or UsageStatus fails rather than passing by chance.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// A run of the program that ends by itself (a refusal, --help, --version).
Run runOnce(const QStringList &arguments)
{
    QProcess process;
    endsWithTheTest(process);
    process.start(QStringLiteral(RBU_INSTRUCTOR), arguments);
    Run run;
    // Ten seconds at most; on a timeout the program is killed and reaped, and the Run goes back
    // untouched: status -1, empty out and err.
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash has no meaningful exit code, so CrashExit is reported as -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The program serving the page on a free port of 127.0.0.1.
class Instructor
{
public:
    // Listening on port 0 lets the system pick a free port; the program's announcement on standard
    // output is the only way to learn which one, so port stays 0 if the program exits or stays
    // silent for ten seconds, and callers check port != 0.
    explicit Instructor(const QStringList &consoles)
    {
        endsWithTheTest(process);
        process.start(QStringLiteral(RBU_INSTRUCTOR),
            QStringList{u"--listen"_s, u"127.0.0.1:0"_s} + consoles);
        static const QRegularExpression announced(u"on http://127\\.0\\.0\\.1:(\\d+)/"_s);
        QByteArray out;
        // The test's own servers keep answering while it starts.
        QElapsedTimer waited;
        waited.start();
        // qWait turns the event loop, which a blocking waitForReadyRead would not; the output is
        // gathered across polls because the announcement may arrive in pieces, and the pattern is
        // matched against all of it each time.
        while (waited.elapsed() < 10'000 && process.state() != QProcess::NotRunning) {
            QTest::qWait(20);
            out += process.readAllStandardOutput();
            const auto match = announced.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                port = match.captured(1).toUShort();
                return;
            }
        }
    }
    // Killed outright, not asked to stop; waitForFinished reaps the process before the QProcess
    // goes away.
    ~Instructor()
    {
        process.kill();
        process.waitForFinished();
    }
    // One object owns one running program, and its destructor kills that program once.
    Instructor(const Instructor &) = delete;
    Instructor &operator=(const Instructor &) = delete;

    // 0 means the program never announced where it listens.
    quint16 port = 0;
    QProcess process;
};

// One exchange over a plain socket: the request's bytes, the answer's bytes
// until the program closes the connection.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // Returns an empty answer when no connection is made within five seconds.
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    // The program closing its side ends the loop, so a plain answer is read whole; five seconds
    // bound a connection that is never closed.
    while (socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < 5000) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
        // An upgraded connection stays open: its head is enough.
        if (answer.startsWith("HTTP/1.1 101") && answer.contains("\r\n\r\n"))
            break;
    }
    // The last bytes may come together with the close, after the loop's final read.
    return answer + socket.readAll();
}

// The body starts after the blank line; a missing answer makes indexOf return -1 and the slice
// empty, so parsing fails and an empty object comes back, whose fields read as 0 or "".
QJsonObject stateOf(quint16 port)
{
    const QByteArray answer = exchange(port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

// The first console of that name in the state's list; an empty object when none matches, so its
// fields compare as empty strings.
QJsonObject consoleIn(const QJsonObject &state, const QString &name)
{
    for (const QJsonValue c : state[u"consoles"_s].toArray())
        if (c[u"name"_s].toString() == name)
            return c.toObject();
    return {};
}

// A Modbus TCP server made up for the test, as a console or a faulty device.
class MadeUpConsole : public QObject
{
public:
    // The order matters: FaultyClass makes console k from the kth value and finds it again by
    // casting a Kind to its index.
    enum class Kind {
        Older, // registers 0..15 only: 16-17 refused with exception 02
        Newer, // registers 16-17: the levels as shown
        WrongAnswers, // well-formed frames with another function's answer
        Noise, // bytes that are no Modbus at all
        Stalls, // takes the connection and never answers
    };

    // Each accepted socket is parented to the console, so it lives as long as the console does,
    // and every complete request on it goes through answer.
    explicit MadeUpConsole(Kind k) : kind(k)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                socket->setParent(this);
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(*socket); });
            }
        });
    }

    quint16 port() const { return server.serverPort(); }
    int connections = 0;
    // Filled before the kind decides whether to answer, so codes sent to consoles that stall or
    // send noise count too.
    std::set<int> functions; // every function code received
    // The number of complete frames received, answered or not.
    int requests = 0;

private:
    void answer(QTcpSocket &socket);
    QByteArray pduFor(quint8 function, quint16 count);

    Kind kind;
    QTcpServer server;
    // TCP may split a frame or join two, so each client's unread bytes wait here until a whole
    // frame is in.
    std::map<const QTcpSocket *, QByteArray> pending; // a request's bytes so far, by client
    // Counts register answers; sent in registers 14-15, it makes each answer differ from the last.
    quint32 ticks = 0;
};

// A Modbus TCP frame is a 7-byte header (transaction id, protocol id, length, unit id) and then
// the PDU; the length field counts the unit id and PDU, so a frame is 6 + length bytes, e.g. a
// read of 18 registers has length 6 and is 12 bytes.
void MadeUpConsole::answer(QTcpSocket &socket)
{
    QByteArray &bytes = pending[&socket];
    bytes += socket.readAll();
    // Twelve bytes hold the header, function, address and count of a read; a shorter buffer or an
    // incomplete frame waits for the next readyRead, and several frames in one read are answered
    // in turn.
    while (bytes.size() >= 12) {
        const quint16 length = qFromBigEndian<quint16>(bytes.constData() + 4);
        const qsizetype size = 6 + length;
        if (bytes.size() < size)
            return;
        const QByteArray frame = bytes.first(size);
        bytes.remove(0, size);
        // The function code follows the 7-byte header.
        const auto function = static_cast<quint8>(frame.at(7));
        functions.insert(function);
        ++requests;
        // Counted above and left unanswered, so the program's wait for this console runs out.
        if (kind == Kind::Stalls)
            continue;
        if (kind == Kind::Noise) {
            // A 15-byte pattern repeated seven times: 105 bytes that form no Modbus answer.
            socket.write(QByteArray("\xff\xfe garbage \x00\x01\x02", 15).repeated(7));
            continue;
        }
        // The quantity field of a read request, bytes 10-11.
        const quint16 count = qFromBigEndian<quint16>(frame.constData() + 10);
        // A request for function 2 gets a function 4 answer and any other request a function 2
        // answer: the frames are sound, the function code is not the one asked for.
        const QByteArray pdu = kind == Kind::WrongAnswers ? pduFor(function == 2 ? 4 : 2, count)
                                                          : pduFor(function, count);
        // The answer reuses the request's transaction and protocol ids and its unit id; the length
        // is the PDU's size plus one for the unit id, e.g. 39 for an 18-register PDU of 38 bytes.
        QByteArray out = frame.first(4);
        out.resize(6);
        qToBigEndian<quint16>(static_cast<quint16>(pdu.size() + 1), out.data() + 4);
        out += frame.at(6);
        socket.write(out + pdu);
    }
}

// The plant of a console in the automatic cycle, in alarm, bunker 2
// selected, 110 kg of cement on the scale.
QByteArray MadeUpConsole::pduFor(quint8 function, quint16 count)
{
    // Function 2 is answered with two input bytes whatever the count asked; every other function
    // is answered as a register read.
    QByteArray pdu(1, static_cast<char>(function));
    if (function == 2) {
        pdu += char(2);
        pdu += char(0x03); // automatic mode, M1 running
        pdu += char(0x80); // the alarm
        return pdu;
    }
    // The older console refuses any read of more than 16 registers with exception code 02, for
    // function 4 (0x84 is 4 with the exception bit set).
    if (count > 16 && kind == Kind::Older)
        return QByteArray{"\x84\x02", 2};
    // All registers not set below read as zero.
    std::vector<quint16> registers(count, 0);
    registers[0] = 0x42DC; // 110.0f
    registers[12] = 3; // batches
    registers[13] = 2; // bunker 2
    ++ticks;
    registers[14] = static_cast<quint16>(ticks >> 16U);
    registers[15] = static_cast<quint16>(ticks & 0xFFFFU);
    // Only a read reaching register 17 carries the levels; consolesEachAsTheyAnswer expects 875 to
    // show as " 87,5 %".
    if (count > 17) {
        registers[16] = 875;
        registers[17] = 13;
    }
    // The byte count is twice the register count, e.g. 36 for 18 registers; each register follows
    // high byte first.
    pdu += static_cast<char>(2 * count);
    for (const quint16 r : registers) {
        pdu += static_cast<char>(r >> 8U);
        pdu += static_cast<char>(r & 0xFFU);
    }
    return pdu;
}

// The probe stops listening when it goes out of scope on return, so the port it got is free again
// and nothing answers there.
quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Most tests share one program polling one newer console; the two tests of the faulty class share
// a second program built on first use.
class TestInstructorServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedOptions_data();
    void refusedOptions();
    void consolesFile();
    void helpAndVersion();
    void pageTakenPort();
    void http_data();
    void http();
    void slowHeadClosed();
    void feedPushesTheWholeClass();
    void feedTakesNothingIn();
    void consolesEachAsTheyAnswer_data();
    void consolesEachAsTheyAnswer();
    void onlyReadsAndNoStorm();

private:
    struct FaultyClass;
    const FaultyClass &faultyClass();

    // Built by faultyClass on first use.
    std::unique_ptr<FaultyClass> faulty;
    std::unique_ptr<MadeUpConsole> newer;
    std::unique_ptr<Instructor> instructor;
    // Holds the consoles files that consolesFile writes.
    QTemporaryDir scratch;
};

void TestInstructorServer::initTestCase()
{
    // The console comes first because its port goes on the program's command line.
    newer = std::make_unique<MadeUpConsole>(MadeUpConsole::Kind::Newer);
    instructor
        = std::make_unique<Instructor>(QStringList{u"Иванов=127.0.0.1:%1"_s.arg(newer->port())});
    // Every test that talks HTTP or WebSocket depends on this port.
    QVERIFY(instructor->port != 0);
    QVERIFY(scratch.isValid());
}

void TestInstructorServer::cleanupTestCase()
{
    // Each program is stopped before the consoles it polls go away.
    faulty.reset();
    instructor.reset();
    newer.reset();
}

// Each row is an argument list the program must refuse, and a text its error output must contain.
void TestInstructorServer::refusedOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString good = u"Иванов=127.0.0.1:1502"_s;
    QTest::newRow("no console") << QStringList{} << u"no console given"_s;
    QTest::newRow("only a listen")
        << QStringList{u"--listen"_s, u"8502"_s} << u"no console given"_s;
    QTest::newRow("no =") << QStringList{u"127.0.0.1:1502"_s} << u"no ="_s;
    QTest::newRow("no name") << QStringList{u"=127.0.0.1:1502"_s} << u"no name"_s;
    QTest::newRow("blank name") << QStringList{u"  =127.0.0.1:1502"_s} << u"no name"_s;
    QTest::newRow("long name") << QStringList{QString(41, u'я') + u"=127.0.0.1:1502"_s}
                               << u"a name of more than 40 characters"_s;
    // The control character is expected back escaped as \x1b in the message.
    QTest::newRow("control in the name")
        << QStringList{u"Ива\x1bнов=127.0.0.1:1502"_s} << u"Ива\\x1bнов"_s;
    QTest::newRow("no port") << QStringList{u"Иванов=127.0.0.1"_s} << u"no port"_s;
    QTest::newRow("port 0") << QStringList{u"Иванов=127.0.0.1:0"_s}
                            << u"the port is not 1 to 65535"_s;
    QTest::newRow("port 65536") << QStringList{u"Иванов=127.0.0.1:65536"_s}
                                << u"the port is not 1 to 65535"_s;
    QTest::newRow("port +1") << QStringList{u"Иванов=127.0.0.1:+1"_s}
                             << u"the port is not 1 to 65535"_s;
    QTest::newRow("port blank") << QStringList{u"Иванов=127.0.0.1:"_s}
                                << u"the port is not 1 to 65535"_s;
    // Hosts refused: an octet above 255, IPv6 without brackets, IPv4 in brackets, an underscore, a
    // leading hyphen, an empty label, nothing at all, and embedded whitespace.
    for (const QString &host : {u"999.1.1.1"_s, u"fe80::1"_s, u"[127.0.0.1]"_s, u"pc_07"_s,
             u"-pc"_s, u"pc..lan"_s, u""_s, u"10.0.0.1 0"_s, u"10.0.\t0.1"_s})
        QTest::addRow("host \"%s\"", qPrintable(host))
            << QStringList{u"Иванов=%1:1502"_s.arg(host)}
            << u"the host is no IPv4 address, IPv6 address in brackets or host name"_s;
    QTest::newRow("a name twice") << QStringList{good, u"Иванов=127.0.0.2:1502"_s}
                                  << u"the name \"Иванов\" is given twice"_s;
    // The same address under a second name is refused as well.
    QTest::newRow("an address twice") << QStringList{good, u"Петров=127.0.0.1:1502"_s}
                                      << u"the console at 127.0.0.1:1502 is given twice"_s;
    QTest::newRow("unknown option")
        << QStringList{u"--modbus"_s, good} << u"unknown option: --modbus"_s;
    QTest::newRow("listen without value")
        << QStringList{good, u"--listen"_s} << u"--listen needs a value"_s;
    for (const QString &listen : {u"example.org:8502"_s, u"65536"_s, u"0.0.0.0:"_s, u"::1:8502"_s,
             u"1.2.3.4.5:80"_s, u"-1"_s})
        QTest::addRow("listen %s", qPrintable(listen)) << QStringList{u"--listen"_s, listen,
            good} << u"bad --listen value: %1 (expected [address:]port"_s.arg(listen);
    // Only the start is checked; the reason the file could not be opened follows it.
    QTest::newRow("consoles file missing") << QStringList{u"--consoles"_s,
        u"/nonexistent/class.txt"_s} << u"--consoles /nonexistent/class.txt: "_s;
    QTest::newRow("consoles without value")
        << QStringList{u"--consoles"_s} << u"--consoles needs a value"_s;
    // After "--" nothing is an option, so "--help" is read as a console and refused.
    QTest::newRow("options end") << QStringList{u"--"_s, u"--help"_s}
                                 << u"bad console \"--help\""_s;
}

// Every refusal: status 2, the program's name first on standard error, a pointer to --help, and
// nothing on standard output.
void TestInstructorServer::refusedOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = runOnce(arguments);
    QCOMPARE(run.status, UsageStatus);
    QVERIFY2(run.err.startsWith(u"rbu-instructor: "_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.err.contains(u"Try 'rbu-instructor --help'."_s));
    QVERIFY(run.out.isEmpty());
}

// A class listed in a file: comments and blanks passed over, a bad line
// named by its number, a file that is no text refused.
void TestInstructorServer::consolesFile()
{
    // qFatal ends the whole test run when the file cannot be written in full.
    const auto write = [this](const QString &name, const QByteArray &bytes) {
        QFile file(scratch.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    };
    const QString bad = write(u"bad.txt"_s, "# class 3\n\nИванов=127.0.0.1:1502\nПетров=pc07\n");
    Run run = runOnce({u"--consoles"_s, bad});
    QCOMPARE(run.status, UsageStatus);
    QVERIFY2(
        run.err.contains(u"--consoles %1: line 4: bad console \"Петров=pc07\": no port"_s.arg(bad)),
        qPrintable(run.err));
    // Bytes that are not valid UTF-8.
    const QString binary = write(u"binary.txt"_s, "\xff\xfe\x00=1\n");
    run = runOnce({u"--consoles"_s, binary});
    QCOMPARE(run.status, UsageStatus);
    QVERIFY2(run.err.contains(u": not UTF-8 text"_s), qPrintable(run.err));
    // (1 << 20) + 1 = 1048577 bytes, one past the bound the message names.
    const QString huge = write(u"huge.txt"_s, QByteArray((1 << 20) + 1, '#'));
    run = runOnce({u"--consoles"_s, huge});
    QCOMPARE(run.status, UsageStatus);
    QVERIFY2(run.err.contains(u": longer than 1048576 bytes"_s), qPrintable(run.err));

    // The file's consoles first, then those of the command line, in order.
    const QString good = write(
        u"class.txt"_s, "# class 3\r\n\r\n  Петров = 127.0.0.1:1602  \r\nСидорова=[::1]:1603\r\n");
    Instructor running({u"--consoles"_s, good, u"Орлов=pc07.school.lan:1604"_s});
    QVERIFY(running.port != 0);
    const QJsonArray consoles = stateOf(running.port)[u"consoles"_s].toArray();
    QStringList listed;
    for (const QJsonValue c : consoles)
        listed << c[u"name"_s].toString() + u' ' + c[u"address"_s].toString();
    QCOMPARE(listed,
        (QStringList{u"Петров 127.0.0.1:1602"_s, u"Сидорова [::1]:1603"_s,
            u"Орлов pc07.school.lan:1604"_s}));
}

// --help exits 0 with the usage on standard output; --version prints one line, the name and a
// three-part version.
void TestInstructorServer::helpAndVersion()
{
    Run run = runOnce({u"--help"_s});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith(u"Usage: rbu-instructor [OPTIONS] NAME=HOST:PORT..."_s));
    for (const QString &option : {u"--listen"_s, u"--consoles"_s, u"--version"_s})
        QVERIFY2(run.out.contains(option), qPrintable(option));
    run = runOnce({u"--version"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(
        QRegularExpression(u"^rbu-instructor \\d+\\.\\d+\\.\\d+\\n$"_s).match(run.out).hasMatch(),
        qPrintable(run.out));
}

// The shared program already holds that port, so a second one asked to listen there must refuse
// with status 2.
void TestInstructorServer::pageTakenPort()
{
    const Run run = runOnce(
        {u"--listen"_s, u"127.0.0.1:%1"_s.arg(instructor->port), u"Иванов=127.0.0.1:1502"_s});
    QCOMPARE(run.status, UsageStatus);
    QVERIFY2(run.err.contains(u"cannot serve the page on 127.0.0.1:%1"_s.arg(instructor->port)),
        qPrintable(run.err));
}

// A request, and the status line and a header the answer must carry ("" for
// none); `body` whether the answer carries one.
void TestInstructorServer::http_data()
{
    // PORT in a request is replaced in http() by the live port, known only at run time, so the
    // origin checks see the page's real address.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("header");
    const QByteArray host = "Host: 127.0.0.1:PORT\r\n";
    const QByteArray upgrade = "GET /ws HTTP/1.1\r\n" + host
        + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    QTest::newRow("page") << "GET / HTTP/1.1\r\n" + host + "\r\n"
                          << QByteArray("200 OK")
                          << QByteArray("Content-Type: text/html; charset=utf-8");
    QTest::newRow("script") << "GET /instructor.js HTTP/1.1\r\n" + host + "\r\n"
                            << QByteArray("200 OK")
                            << QByteArray("Content-Type: text/javascript; charset=utf-8");
    // HTTP/1.0 with no Host header is still served.
    QTest::newRow("style") << QByteArray("GET /instructor.css HTTP/1.0\r\n\r\n")
                           << QByteArray("200 OK")
                           << QByteArray("Content-Type: text/css; charset=utf-8");
    // The query string does not change which resource answers.
    QTest::newRow("state") << "GET /api/state?x=1 HTTP/1.1\r\n" + host + "\r\n"
                           << QByteArray("200 OK")
                           << QByteArray("Content-Type: application/json; charset=utf-8");
    // HEAD gets the headers of GET with no body; http() checks the body is empty.
    QTest::newRow("head") << "HEAD / HTTP/1.1\r\n" + host + "\r\n"
                          << QByteArray("200 OK")
                          << QByteArray("Content-Security-Policy: default-src 'self'");
    QTest::newRow("unknown path") << "GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n"
                                  << QByteArray("404 Not Found") << QByteArray();
    // Dot segments do not reach the script.
    QTest::newRow("dot segments") << "GET /../instructor.js HTTP/1.1\r\n" + host + "\r\n"
                                  << QByteArray("404 Not Found") << QByteArray();
    QTest::newRow("resource path") << "GET /:/instructor/index.html HTTP/1.1\r\n" + host + "\r\n"
                                   << QByteArray("404 Not Found") << QByteArray();
    for (const char *method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT"})
        QTest::addRow("%s", method)
            << QByteArray(method) + " /api/state HTTP/1.1\r\n" + host + "\r\n"
            << QByteArray("405 Method Not Allowed") << QByteArray("Allow: GET, HEAD");
    // Any request body is refused, whether announced by Content-Length or by chunked encoding,
    // even an empty chunked one.
    QTest::newRow("a body") << "GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello"
                            << QByteArray("413 Content Too Large") << QByteArray();
    QTest::newRow("a chunked body")
        << "GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << QByteArray("413 Content Too Large") << QByteArray();
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << QByteArray("400 Bad Request")
                                << QByteArray();
    QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                              << QByteArray("400 Bad Request") << QByteArray();
    QTest::newRow("bare LF") << "GET / HTTP/1.1\n" + host + "\r\n"
                             << QByteArray("400 Bad Request") << QByteArray();
    QTest::newRow("folded header") << "GET / HTTP/1.1\r\n" + host + " folded\r\n\r\n"
                                   << QByteArray("400 Bad Request") << QByteArray();
    QTest::newRow("control in the target") << QByteArray("GET /\x01 HTTP/1.1\r\n\r\n")
                                           << QByteArray("400 Bad Request") << QByteArray();
    // A head of over 9000 bytes is refused.
    QTest::newRow("head too large")
        << "GET / HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(9000, 'a') + "\r\n\r\n"
        << QByteArray("431 Request Header Fields Too Large") << QByteArray();
    QTest::newRow("feed without upgrade")
        << "GET /ws HTTP/1.1\r\n" + host + "\r\n"
        << QByteArray("426 Upgrade Required") << QByteArray("Upgrade: websocket");
    // An Origin naming the page's own scheme, host and port is let in.
    QTest::newRow("feed from the page")
        << upgrade + "Origin: http://127.0.0.1:PORT\r\n\r\n"
        << QByteArray("101 Switching Protocols") << QByteArray("Upgrade: websocket");
    // Without an Origin header, as from a client that is not a browser, the upgrade is let in.
    QTest::newRow("feed from no browser") << upgrade + "\r\n"
                                          << QByteArray("101 Switching Protocols") << QByteArray();
    // Refused: another host, another port, https, the opaque origin "null", two Origin headers,
    // and an Origin with no Host to compare it with.
    QTest::newRow("feed from another site") << upgrade + "Origin: http://evil.example\r\n\r\n"
                                            << QByteArray("403 Forbidden") << QByteArray();
    QTest::newRow("feed from another port") << upgrade + "Origin: http://127.0.0.1:1\r\n\r\n"
                                            << QByteArray("403 Forbidden") << QByteArray();
    QTest::newRow("feed from https") << upgrade + "Origin: https://127.0.0.1:PORT\r\n\r\n"
                                     << QByteArray("403 Forbidden") << QByteArray();
    QTest::newRow("feed from an opaque origin") << upgrade + "Origin: null\r\n\r\n"
                                                << QByteArray("403 Forbidden") << QByteArray();
    QTest::newRow("feed with two origins")
        << upgrade + "Origin: http://127.0.0.1:PORT\r\nOrigin: http://evil.example\r\n\r\n"
        << QByteArray("403 Forbidden") << QByteArray();
    QTest::newRow("feed with an origin and no host")
        << QByteArray("GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                      "Origin: http://127.0.0.1:PORT\r\n\r\n")
        << QByteArray("403 Forbidden") << QByteArray();
}

// Whatever version the request names, the answer's status line says HTTP/1.1.
void TestInstructorServer::http()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, header);
    request.replace("PORT", QByteArray::number(instructor->port));
    const QByteArray answer = exchange(instructor->port, request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status + "\r\n"), answer.left(200).constData());
    const qsizetype end = answer.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    // The head keeps the last header's CRLF, so "\r\n" + header matches any header line, the first
    // one included.
    const QByteArray head = answer.first(end + 2);
    if (!header.isEmpty())
        QVERIFY2(head.contains("\r\n" + header), head.constData());
    // An upgraded connection stays open, so it has no Content-Length and no close to check.
    if (status.startsWith("101"))
        return;
    static const QRegularExpression length(u"\r\nContent-Length: (\\d+)\r\n"_s);
    const auto match = length.match(QString::fromLatin1(head));
    QVERIFY(match.hasMatch());
    // exchange reads until the program closes the connection, so everything after the blank line
    // is the whole body; its size must match Content-Length, or be 0 for HEAD.
    const qsizetype body = answer.size() - end - 4;
    QCOMPARE(body, request.startsWith("HEAD ") ? 0 : match.captured(1).toLongLong());
    QVERIFY(head.contains("\r\nConnection: close\r\n"));
}

// A client that sends its request's head a byte now and then is closed
// after the head's ten seconds (RBU_TEST_LONG=1: it takes them).
void TestInstructorServer::slowHeadClosed()
{
    // Skipped unless RBU_TEST_LONG is 1.
    if (qEnvironmentVariableIntValue("RBU_TEST_LONG") != 1)
        QSKIP("ten seconds; RBU_TEST_LONG=1 runs it");
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, instructor->port);
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    QElapsedTimer clock;
    clock.start();
    // About one byte every half second, cycling through a head that never ends with a blank line;
    // waitForDisconnected returns early once the program closes.
    for (qsizetype i = 0;
         socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 15'000; ++i) {
        socket.write(head.mid(i % head.size(), 1));
        socket.waitForDisconnected(500);
    }
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    // Closed between 9.5 and 12 seconds after connecting, with nothing sent back.
    QVERIFY2(clock.elapsed() >= 9'500 && clock.elapsed() < 12'000,
        qPrintable(QString::number(clock.elapsed())));
    QVERIFY(socket.readAll().isEmpty());
}

// The feed: the whole class at once on connecting, then after every round;
// /api/state gives the same.
void TestInstructorServer::feedPushesTheWholeClass()
{
    // The origin given here goes out as the Origin header and matches the page's, so the upgrade
    // is let in.
    QWebSocket socket(u"http://127.0.0.1:%1"_s.arg(instructor->port));
    QList<QJsonObject> snapshots;
    connect(&socket, &QWebSocket::textMessageReceived, this,
        [&](const QString &text) { snapshots << QJsonDocument::fromJson(text.toUtf8()).object(); });
    QElapsedTimer clock;
    clock.start();
    socket.open(QUrl(u"ws://127.0.0.1:%1/ws"_s.arg(instructor->port)));
    QTRY_VERIFY_WITH_TIMEOUT(!snapshots.isEmpty(), 3000);
    // Under half a second means the first snapshot did not wait for a round to finish.
    QVERIFY2(clock.elapsed() < 500, "the snapshot comes on connecting, not at the next round");
    // Four snapshots in consecutive rounds: none skipped or repeated; total is 1 since only the
    // newer console is polled.
    QTRY_VERIFY_WITH_TIMEOUT(snapshots.size() >= 4, 5000);
    for (qsizetype i = 1; i < snapshots.size(); ++i)
        QCOMPARE(snapshots[i][u"round"_s].toInt(), snapshots[i - 1][u"round"_s].toInt() + 1);
    const QJsonObject last = snapshots.back();
    QCOMPARE(last[u"total"_s].toInt(), 1);
    QCOMPARE(last[u"consoles"_s].toArray().size(), 1);
    QVERIFY(last[u"consoles"_s][0][u"plant"_s].isObject());
    const QJsonObject state = stateOf(instructor->port);
    // /api/state, fetched after the last snapshot, may be a round ahead of it; the keys must
    // match.
    QVERIFY(qAbs(state[u"round"_s].toInt() - last[u"round"_s].toInt()) <= 1);
    QCOMPARE(state.keys(), last.keys());
}

// The feed is read-only: a message from the page is dropped, one larger
// than the bound closes the connection.
void TestInstructorServer::feedTakesNothingIn()
{
    // The page's message must not close the feed: two more snapshots arrive after it.
    QWebSocket socket(u"http://127.0.0.1:%1"_s.arg(instructor->port));
    int messages = 0;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&] { ++messages; });
    socket.open(QUrl(u"ws://127.0.0.1:%1/ws"_s.arg(instructor->port)));
    QTRY_VERIFY_WITH_TIMEOUT(messages > 0, 3000);
    socket.sendTextMessage(u"{\"press\": \"StartingPanel\"}"_s);
    const int before = messages;
    QTRY_VERIFY_WITH_TIMEOUT(messages > before + 1, 3000);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // The newer console has still received only read requests, so nothing the page sends reaches
    // it.
    QCOMPARE(newer->functions, (std::set<int>{2, 4}));
    // 4096 characters, over the feed's bound for an incoming message.
    socket.sendTextMessage(QString(4096, u'x'));
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 3000);
}

// A class of made-up consoles of every kind and an address where nothing
// listens, polled together for a few seconds: what each shows, and what each
// was sent.
struct TestInstructorServer::FaultyClass {
    // The number of console kinds; also the number in the name of the address where nothing
    // listens, "Пульт5".
    static constexpr int Kinds = 5;
    FaultyClass()
    {
        // Console k is named "Пульт" followed by k, so a Kind cast to int finds its console in the
        // state.
        for (int k = 0; k < Kinds; ++k)
            consoles.push_back(
                std::make_unique<MadeUpConsole>(static_cast<MadeUpConsole::Kind>(k)));
        QStringList arguments;
        for (int k = 0; k < Kinds; ++k)
            arguments << u"Пульт%1=127.0.0.1:%2"_s.arg(k).arg(consoles[std::size_t(k)]->port());
        arguments << u"Пульт%1=127.0.0.1:%2"_s.arg(Kinds).arg(deadPort());
        instructor = std::make_unique<Instructor>(arguments);
        // Until round 5: the failing consoles tried at rounds 0, 1 and 3.
        QElapsedTimer clock;
        clock.start();
        // The state is sampled every 200 ms for up to ten seconds; goodOnlineEveryRound holds only
        // if each sample from round 1 to 4 shows the newer console online.
        while (instructor->port != 0 && clock.elapsed() < 10'000) {
            QTest::qWait(200);
            state = stateOf(instructor->port);
            const int round = state[u"round"_s].toInt();
            if (round >= 1 && round < 5)
                goodOnlineEveryRound = goodOnlineEveryRound
                    && consoleIn(
                           state, u"Пульт%1"_s.arg(int(MadeUpConsole::Kind::Newer)))[u"link"_s]
                            .toString()
                        == u"online"_s;
            if (round >= 5)
                break;
        }
        // What the consoles were sent is counted up to here.
        instructor->process.kill();
        instructor->process.waitForFinished();
    }
    // Indexes by the Kind's value, matching the order the consoles were made in.
    const MadeUpConsole &console(MadeUpConsole::Kind kind) const
    {
        return *consoles[static_cast<std::size_t>(kind)];
    }

    std::vector<std::unique_ptr<MadeUpConsole>> consoles;
    std::unique_ptr<Instructor> instructor;
    QJsonObject state;
    bool goodOnlineEveryRound = true;
};

// Built on first call, so whichever of the two tests runs first waits for the rounds, and the
// other reuses the result.
const TestInstructorServer::FaultyClass &TestInstructorServer::faultyClass()
{
    if (!faulty)
        faulty = std::make_unique<FaultyClass>();
    return *faulty;
}

// Each console as it answers, the others unhindered: the newer console's
// levels as served, the older one's worked out from its bars, garbage and a
// stall shown as no answer, a dead address as no connection.
void TestInstructorServer::consolesEachAsTheyAnswer_data()
{
    QTest::addColumn<int>("console"); // MadeUpConsole::Kind, or Kinds: nothing listens
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("fault");
    using K = MadeUpConsole::Kind;
    // The fault texts are compared exactly as the program writes them.
    QTest::newRow("older") << int(K::Older) << u"online"_s << u""_s;
    QTest::newRow("newer") << int(K::Newer) << u"online"_s << u""_s;
    QTest::newRow("wrong answers")
        << int(K::WrongAnswers) << u"stale"_s << u"ответ не по протоколу Modbus"_s;
    QTest::newRow("noise") << int(K::Noise) << u"stale"_s << u"пульт не ответил вовремя"_s;
    QTest::newRow("stalls") << int(K::Stalls) << u"stale"_s << u"пульт не ответил вовремя"_s;
    QTest::newRow("nothing listens")
        << FaultyClass::Kinds << u"offline"_s << u"пульт не принимает соединение"_s;
}

// For an online console the plant is decoded from the made-up answers: automatic mode and the
// alarm from the inputs, 110.0 kg from 0x42DC, 3 batches and bunker 2.
void TestInstructorServer::consolesEachAsTheyAnswer()
{
    QFETCH(int, console);
    QFETCH(QString, link);
    QFETCH(QString, fault);
    const FaultyClass &room = faultyClass();
    QVERIFY(room.instructor->port != 0);
    QVERIFY2(room.state[u"round"_s].toInt() >= 5, QJsonDocument(room.state).toJson().constData());
    QVERIFY(room.goodOnlineEveryRound);
    const QJsonObject tested = consoleIn(room.state, u"Пульт%1"_s.arg(console));
    QCOMPARE(tested[u"link"_s].toString(), link);
    QCOMPARE(tested[u"fault"_s].toString(), fault);
    if (link != u"online")
        return;
    const QJsonObject plant = tested[u"plant"_s].toObject();
    QCOMPARE(plant[u"automatic"_s].toBool(), true);
    QCOMPARE(plant[u"alarm"_s].toBool(), true);
    QCOMPARE(plant[u"weights"_s][0].toDouble(), 110.0);
    QCOMPARE(plant[u"batches"_s].toInt(), 3);
    QCOMPARE(plant[u"selectedBunker"_s].toInt(), 2);
    const bool newerConsole = console == int(MadeUpConsole::Kind::Newer);
    // Only the newer console's levels are served; the older one's first level reads "  0,0 %".
    QCOMPARE(plant[u"levelsServed"_s].toBool(), newerConsole);
    QCOMPARE(plant[u"levelTexts"_s][0].toString(), newerConsole ? u" 87,5 %"_s : u"  0,0 %"_s);
    // Two consoles are in alarm: the older and the newer, the only ones whose answers are
    // understood.
    QCOMPARE(room.state[u"inAlarm"_s].toInt(), 2);
}

// Only reads reach a console, one request at a time; consoles that fail are
// tried again less and less often.
void TestInstructorServer::onlyReadsAndNoStorm()
{
    // Only function codes 2 and 4 reach the working consoles, over one connection kept across
    // rounds.
    const FaultyClass &room = faultyClass();
    using K = MadeUpConsole::Kind;
    for (const K kind : {K::Older, K::Newer}) {
        const MadeUpConsole &console = room.console(kind);
        QCOMPARE(console.functions, (std::set<int>{2, 4}));
        QCOMPARE(console.connections, 1);
        // Two requests a round, rounds 0 to 4 and perhaps 5; the older
        // console a third once, to find registers 16-17 missing.
        const int extra = kind == K::Older ? 1 : 0;
        // E.g. the older console: 2 × 5 + 1 = 11 to 2 × 6 + 1 = 13 requests.
        QVERIFY2(console.requests >= 2 * 5 + extra && console.requests <= 2 * 6 + extra,
            qPrintable(QString::number(console.requests)));
    }
    // Tried at rounds 0, 1 and 3: each time one connection and one request.
    for (const K kind : {K::Stalls, K::Noise, K::WrongAnswers}) {
        const MadeUpConsole &console = room.console(kind);
        QCOMPARE(console.connections, 3);
        QCOMPARE(console.requests, console.connections);
        QCOMPARE(console.functions, (std::set<int>{2}));
    }
}

// No GUI is needed; QCoreApplication's event loop drives the sockets, servers and WebSocket.
QTEST_GUILESS_MAIN(TestInstructorServer)
#include "tst_instructorserver.moc"
