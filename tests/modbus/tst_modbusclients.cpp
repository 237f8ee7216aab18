// rbu-console --modbus from outside, as a SCADA system or a test rig sees it:
// the console runs offscreen in a process of its own, and mbpoll (libmodbus,
// a client written apart from this program) reads the map and presses the
// commands; plain sockets send it what no client would, malformed frames, a
// crowd of connections at once, idle and slow ones, a client that closes its
// side after its last request and one that never reads its answers, and ask
// what mbpoll cannot (device identification). rbu-report reads the
// recording of a session whose totals a client read.
#include "modbus/plantmap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int MaxClients = 16; // as the manual page states
constexpr int ReplyWaitMs = 3000;
constexpr int RegisterCount = rbu::console::modbus::reg::Count;

// A console the test starts ends with the test, even one that Qt Test's
// watchdog stops.
void endsWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The console with its Modbus server on a free port of this machine.
class Console
{
public:
    explicit Console(const QStringList &options)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        endsWithTheTest(process);
        process.start(QStringLiteral(RBU_CONSOLE), options);
        static const QRegularExpression announced(u"Modbus TCP on \\S+:(\\d+)\n"_s);
        QByteArray out;
        while (process.waitForReadyRead(10000)) {
            out += process.readAllStandardOutput();
            const auto match = announced.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                port = match.captured(1).toUShort();
                return;
            }
        }
    }
    ~Console()
    {
        process.kill();
        process.waitForFinished();
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    bool serving() const { return port != 0 && process.state() == QProcess::Running; }
    bool running() const { return process.state() == QProcess::Running; }
    qint64 pid() const { return process.processId(); }

    quint16 port = 0;

private:
    QProcess process;
};

struct Polled {
    int status = -1;
    QString out;
    QString err;
    std::vector<double> values; // the values mbpoll printed, in order
};

// One run of mbpoll against the console: PDU addressing (-0), once (-1).
Polled mbpoll(const Console &console, const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(MBPOLL),
        QStringList{u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(console.port), u"-0"_s, u"-1"_s,
            u"-o"_s, u"2"_s}
            + args);
    Polled polled;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return polled;
    }
    polled.status = process.exitCode();
    polled.out = QString::fromUtf8(process.readAllStandardOutput());
    polled.err = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression value(
        u"^\\[\\d+\\]:\\s+(-?[\\d.]+)"_s, QRegularExpression::MultilineOption);
    for (auto it = value.globalMatch(polled.out); it.hasNext();)
        polled.values.push_back(it.next().captured(1).toDouble());
    return polled;
}

Polled readInputs(const Console &c)
{
    return mbpoll(c, {u"-t"_s, u"1"_s, u"-r"_s, u"0"_s, u"-c"_s, u"16"_s, u"127.0.0.1"_s});
}
Polled readRegisters(const Console &c)
{
    return mbpoll(c,
        {u"-t"_s, u"3"_s, u"-r"_s, u"0"_s, u"-c"_s, QString::number(RegisterCount),
            u"127.0.0.1"_s});
}
Polled press(const Console &c, int coil)
{
    return mbpoll(c, {u"-t"_s, u"0"_s, u"-r"_s, QString::number(coil), u"127.0.0.1"_s, u"1"_s});
}

quint32 ticksOf(const Polled &registers)
{
    return (quint32(registers.values.at(14)) << 16) | quint32(registers.values.at(15));
}

// A request frame: MBAP header (transaction 1, protocol 0, unit 1) and PDU.
QByteArray frame(const QByteArray &pdu, quint16 transaction = 1, quint8 unit = 1)
{
    QByteArray bytes(7, '\0');
    qToBigEndian<quint16>(transaction, bytes.data());
    qToBigEndian<quint16>(0, bytes.data() + 2);
    qToBigEndian<quint16>(quint16(pdu.size() + 1), bytes.data() + 4);
    bytes[6] = char(unit);
    return bytes + pdu;
}

QByteArray readPdu(quint8 function, quint16 address, quint16 count)
{
    QByteArray pdu(5, '\0');
    pdu[0] = char(function);
    qToBigEndian<quint16>(address, pdu.data() + 1);
    qToBigEndian<quint16>(count, pdu.data() + 3);
    return pdu;
}

QByteArray pduOf(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (const int x : bytes)
        b.append(char(x));
    return b;
}

// The PDUs of the answers in `replies`, in order.
QList<QByteArray> answersIn(const QByteArray &replies)
{
    QList<QByteArray> pdus;
    for (qsizetype at = 0; at + 7 <= replies.size();) {
        const qsizetype size = 6 + qFromBigEndian<quint16>(replies.constData() + at + 4);
        pdus.append(replies.mid(at + 7, size - 7));
        at += size;
    }
    return pdus;
}

// A plain connection to the console, which can close its sending side as a
// client does after its last request (QTcpSocket cannot).
class RawClient
{
public:
    explicit RawClient(quint16 port) : socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = socket >= 0
            && ::connect(socket, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0;
    }
    ~RawClient()
    {
        if (socket >= 0)
            ::close(socket);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool send(const QByteArray &bytes) const
    {
        return connected
            && ::send(socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
            == bytes.size();
    }
    void closeSending() const
    {
        if (connected)
            ::shutdown(socket, SHUT_WR);
    }

    // What the console sends until it closes the connection (or `waitMs`
    // passes without a byte); `ended` tells whether it closed in order.
    QByteArray readUntilClosed(bool *ended, int waitMs = ReplyWaitMs) const
    {
        QByteArray received;
        *ended = false;
        if (!connected)
            return received;
        pollfd watched{socket, POLLIN, 0};
        while (::poll(&watched, 1, waitMs) > 0) {
            std::array<char, 4096> chunk{};
            const ssize_t got = ::recv(socket, chunk.data(), chunk.size(), 0);
            if (got <= 0) {
                *ended = got == 0;
                break;
            }
            received.append(chunk.data(), got);
        }
        return received;
    }

    // Whether the console has closed the connection, within `waitMs`.
    bool closedWithin(int waitMs) const
    {
        bool ended = false;
        readUntilClosed(&ended, waitMs);
        return ended;
    }

private:
    int socket;
    bool connected = false;
};

// What came back on a connection: an answer, or the connection closed.
struct Outcome {
    bool closed = false;
    QByteArray reply;
};

Outcome exchange(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(ReplyWaitMs))
        return {true, {}};
    socket.write(bytes);
    socket.waitForBytesWritten(ReplyWaitMs);
    Outcome outcome;
    while (outcome.reply.size() < 9 && socket.state() == QAbstractSocket::ConnectedState) {
        if (!socket.waitForReadyRead(ReplyWaitMs))
            break;
        outcome.reply += socket.readAll();
    }
    outcome.reply += socket.readAll();
    outcome.closed = outcome.reply.isEmpty();
    return outcome;
}

// Connects `socket` and reads a register through it: the connection is
// served.
bool served(QTcpSocket &socket, quint16 port)
{
    socket.abort();
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(ReplyWaitMs))
        return false;
    socket.write(frame(readPdu(4, 0, 1)));
    QByteArray reply;
    while (reply.size() < 11 && socket.waitForReadyRead(ReplyWaitMs))
        reply += socket.readAll();
    return reply.size() == 11;
}

// The listening TCP sockets of a process, from the kernel's tables.
int listeningSockets(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(u"/proc/%1/fd"_s.arg(pid));
    static const QRegularExpression socketLink(u"^socket:\\[(\\d+)\\]$"_s);
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, 256> target{};
        const QByteArray path = QFile::encodeName(fds.filePath(fd));
        const ssize_t length = readlink(path.constData(), target.data(), target.size() - 1);
        if (length <= 0)
            continue;
        const auto match = socketLink.match(QString::fromLatin1(target.data(), length));
        if (match.hasMatch())
            inodes.insert(match.captured(1));
    }
    int listening = 0;
    for (const QString &table : {u"/proc/net/tcp"_s, u"/proc/net/tcp6"_s}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // state 0A: listening; field 9: the inode
            if (fields.size() > 9 && fields[3] == "0A"
                && inodes.contains(QString::fromLatin1(fields[9])))
                ++listening;
        }
    }
    return listening;
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ModbusClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startStateAsServed();
    void commonStartAndStopFromAClient();
    void refusedRequests_data();
    void refusedRequests();
    void malformedFrames_data();
    void malformedFrames();
    void randomGarbage();
    void fiftyConnectionsAtOnce();
    void idleAndSlowClientsMakeRoom();
    void answersBeforeTheClose_data();
    void answersBeforeTheClose();
    void refusedPressRecorded();
    void totalsAsTheReportCounts();
    void holdingRegistersReadAsInputRegisters();
    void deviceIdentification_data();
    void deviceIdentification();
    void bothFamiliesOnTheAnyAddress();
    void clientThatNeverReads();
    void noSocketWithoutTheOption();
    void badOptions_data();
    void badOptions();

private:
    QTemporaryDir scratch;
};

void ModbusClients::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(MBPOLL)));
    QVERIFY(scratch.isValid());
}

// Weights 0, bunker 1 full and bunker 2 at its lowest, M4 and M5 running,
// manual mode, nothing counted yet. Bunker 2 refills by 4 a tick, so a slow
// start that let a tick pass is read for what it is.
void ModbusClients::startStateAsServed()
{
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    const Polled registers = readRegisters(console);
    const Polled inputs = readInputs(console);
    QCOMPARE(registers.status, 0);
    QCOMPARE(inputs.status, 0);
    QCOMPARE(registers.values.size(), std::size_t{RegisterCount});
    QCOMPARE(inputs.values.size(), 16U);
    const quint32 ticks = ticksOf(registers);
    const int bunker2 = int(std::min<quint32>(79, 1 + 4 * ticks));
    // Bunker 2's readout shows "0%" until the first tick draws it.
    const double bunker2Shown = ticks == 0 ? 0 : std::round(bunker2 * 1000 / 79.0);
    std::vector<double> expectedRegisters{
        0, 0, 0, 0, 0, 0, 79, double(bunker2), 0, 0, 0, 0, 0, 1, -1, -1, 1000, bunker2Shown};
    expectedRegisters.resize(RegisterCount, 0); // the totals since the start
    for (std::size_t i = 0; i < expectedRegisters.size(); ++i)
        QVERIFY2(expectedRegisters[i] < 0 || registers.values[i] == expectedRegisters[i],
            qPrintable(u"register %1: %2"_s.arg(i).arg(registers.values[i])));
    // M4 (the compressor) and M5 (the mixer) show running; nothing else is on.
    for (std::size_t i = 0; i < 16; ++i)
        QVERIFY2(inputs.values[i] == ((i == 4 || i == 5) ? 1 : 0),
            qPrintable(u"input %1: %2"_s.arg(i).arg(inputs.values[i])));
    const Polled weights = mbpoll(console,
        {u"-t"_s, u"3:float"_s, u"-B"_s, u"-r"_s, u"0"_s, u"-c"_s, u"3"_s, u"127.0.0.1"_s});
    QCOMPARE(weights.values, (std::vector<double>{0, 0, 0}));
}

// The common start pressed by a client runs the automatic cycle: cement
// rises 10 kg a tick; the common stop returns to manual mode. Both presses
// are clicks: journalled, and recorded with the client's address.
void ModbusClients::commonStartAndStopFromAClient()
{
    const QString record = scratch.filePath(u"start-stop.rbu"_s);
    const QString journal = scratch.filePath(u"start-stop.txt"_s);
    QFile::remove(record);
    QFile::remove(journal);
    const Console console({u"--modbus"_s, u"0"_s, u"--modbus-control"_s, u"--record"_s, record,
        u"--journal"_s, journal});
    QVERIFY(console.serving());
    QCOMPARE(press(console, 0).status, 0); // StartingPanel
    QCOMPARE(readInputs(console).values.at(0), 1.0); // AutoRegim

    // Two readings a little more than a tick apart: the weight rose 10 kg
    // for every tick between them.
    const Polled first = readRegisters(console);
    QTest::qWait(1300);
    const Polled second = readRegisters(console);
    QCOMPARE(first.status, 0);
    QCOMPARE(second.status, 0);
    const auto cementKg = [](const Polled &p) {
        const quint32 bits = (quint32(p.values.at(0)) << 16) | quint32(p.values.at(1));
        return double(std::bit_cast<float>(bits));
    };
    const quint32 ticksBetween = ticksOf(second) - ticksOf(first);
    QVERIFY(ticksBetween >= 1);
    QCOMPARE(cementKg(second) - cementKg(first), 10.0 * ticksBetween);
    QVERIFY(cementKg(second) > 0);
    const Polled cementAsFloat = mbpoll(console,
        {u"-t"_s, u"3:float"_s, u"-B"_s, u"-r"_s, u"0"_s, u"-c"_s, u"1"_s, u"127.0.0.1"_s});
    QCOMPARE(cementAsFloat.values.size(), 1U);
    QVERIFY(cementAsFloat.values[0] >= cementKg(second));

    QCOMPARE(press(console, 2).status, 0); // StopPanel
    QCOMPARE(readInputs(console).values.at(0), 0.0);

    const QStringList journalLines = linesOf(journal);
    QVERIFY(journalLines.filter(u"Нажата кнопка ОБЩИЙ ПУСК."_s).size() == 1);
    QVERIFY(journalLines.filter(u"Нажата кнопка ОБЩИЙ СТОП !"_s).size() == 1);
    const QStringList recorded = linesOf(record);
    static const QRegularExpression byClient(
        u"^# pressed by Modbus client 127\\.0\\.0\\.1:\\d+$"_s);
    for (const QString &name : {u"StartingPanel"_s, u"StopPanel"_s}) {
        const qsizetype at = recorded.indexOf(u"click "_s + name);
        QVERIFY2(at > 0, qPrintable(name));
        QVERIFY2(byClient.match(recorded.at(at - 1)).hasMatch(), qPrintable(recorded.at(at - 1)));
    }
}

// Each refusal changes nothing: the journal stays as it was, and the client
// hears why. mbpoll words libmodbus's exception codes.
void ModbusClients::refusedRequests_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QString>("answer");
    const QStringList readOnly{u"--modbus"_s, u"0"_s};
    const QStringList control{u"--modbus"_s, u"0"_s, u"--modbus-control"_s};
    const QString illegalFunction = u"Illegal function"_s; // 0x01
    const QString illegalAddress = u"Illegal data address"_s; // 0x02
    const QString failure = u"Slave device or server failure"_s; // 0x04
    const QString busy = u"Slave device or server is busy"_s; // 0x06
    const auto write = [](int coil) {
        return QStringList{u"-t"_s, u"0"_s, u"-r"_s, QString::number(coil), u"127.0.0.1"_s, u"1"_s};
    };
    QTest::newRow("press without --modbus-control: 0x01")
        << readOnly << write(0) << illegalFunction;
    QTest::newRow("coils read without --modbus-control: 0x01")
        << readOnly << QStringList{u"-t"_s, u"0"_s, u"-r"_s, u"0"_s, u"127.0.0.1"_s}
        << illegalFunction;
    QTest::newRow("holding register written: 0x01")
        << control << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"0"_s, u"127.0.0.1"_s, u"1"_s}
        << illegalFunction;
    QTest::newRow("holding registers written: 0x01")
        << control << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"0"_s, u"127.0.0.1"_s, u"1"_s, u"2"_s}
        << illegalFunction;
    QTest::newRow("input register past the map: 0x02")
        << readOnly
        << QStringList{u"-t"_s, u"3"_s, u"-r"_s, u"33"_s, u"-c"_s, u"2"_s, u"127.0.0.1"_s}
        << illegalAddress;
    QTest::newRow("holding register past the map: 0x02")
        << readOnly << QStringList{u"-t"_s, u"4"_s, u"-r"_s, u"34"_s, u"127.0.0.1"_s}
        << illegalAddress;
    QTest::newRow("discrete input past the map: 0x02")
        << readOnly << QStringList{u"-t"_s, u"1"_s, u"-r"_s, u"16"_s, u"127.0.0.1"_s}
        << illegalAddress;
    QTest::newRow("coil past the list: 0x02")
        << control << write(rbu::console::modbus::CoilCount) << illegalAddress;
    QTest::newRow("StopCyclePanel, never enabled: 0x04") << control << write(1) << failure;
    QTest::newRow("StopPanel in manual mode: 0x04") << control << write(2) << failure;
    QTest::newRow("MixerBoltOutPanel, gate shut: 0x04") << control << write(4) << failure;
    QTest::newRow("press while a script plays: 0x06")
        << (control + QStringList{u"--replay"_s, u"@long-script"_s}) << write(5) << busy;
}

void ModbusClients::refusedRequests()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, request);
    QFETCH(QString, answer);
    const QString script = scratch.filePath(u"long.rbu"_s);
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("tick 600\n");
    }
    options.replaceInStrings(u"@long-script"_s, script);
    const QString journal = scratch.filePath(u"refused.txt"_s);
    QFile::remove(journal);
    const Console console(options + QStringList{u"--journal"_s, journal});
    QVERIFY(console.serving());
    const Polled polled = mbpoll(console, request);
    QCOMPARE(polled.status, 1);
    QVERIFY2(polled.err.contains(answer), qPrintable(polled.err));
    // Past its header comment the journal is as empty as at the start.
    QTRY_VERIFY(!linesOf(journal).isEmpty());
    QCOMPARE(linesOf(journal).filter(QRegularExpression(u"^[^#]"_s)), QStringList());
    QVERIFY(console.running());
}

// Frames no client should send: an exception code where the request can be
// told, the connection closed where the stream cannot be followed. Unit
// identifiers are answered whatever they are.
void ModbusClients::malformedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("exception"); // 0: an answer; -1: the connection closed
    const auto raw = [](std::initializer_list<int> bytes) {
        QByteArray b;
        for (const int x : bytes)
            b.append(char(x));
        return b;
    };
    QTest::newRow("any unit: 0") << frame(readPdu(4, 0, 2), 7, 0) << 0;
    QTest::newRow("any unit: 255") << frame(readPdu(4, 0, 2), 7, 255) << 0;
    QTest::newRow("MEI type 13 (CANopen)") << frame(raw({0x2B, 0x0D, 0x01, 0x00})) << 1;
    QTest::newRow("device identification code 5") << frame(raw({0x2B, 0x0E, 0x05, 0x00})) << 3;
    QTest::newRow("device identification object 9") << frame(raw({0x2B, 0x0E, 0x04, 0x09})) << 2;
    QTest::newRow("function 43 alone") << frame(raw({0x2B})) << 3;
    QTest::newRow("register written with function 6") << frame(raw({0x06, 0, 0, 0, 1})) << 1;
    QTest::newRow("diagnostics 0x08") << frame(raw({0x08, 0, 0, 0x12, 0x34})) << 1;
    QTest::newRow("user function 0x41") << frame(raw({0x41})) << 1;
    QTest::newRow("read of 0 registers") << frame(readPdu(4, 0, 0)) << 3;
    QTest::newRow("read of 126 registers") << frame(readPdu(4, 0, 126)) << 3;
    QTest::newRow("read of 2001 inputs") << frame(readPdu(2, 0, 2001)) << 3;
    QTest::newRow("read at 0xFFFF") << frame(readPdu(4, 0xFFFF, 1)) << 2;
    QTest::newRow("read short of its count") << frame(raw({0x04, 0x00, 0x00, 0x00})) << 3;
    QTest::newRow("read with bytes to spare") << frame(readPdu(4, 0, 1) + "xx") << 3;
    QTest::newRow("function alone") << frame(raw({0x04})) << 3;
    QTest::newRow("function 0") << frame(raw({0x00, 0, 0, 0, 1})) << -1;
    QTest::newRow("exception bit set") << frame(raw({0x84, 0, 0, 0, 1})) << -1;
    QTest::newRow("length 0") << raw({0, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 1}) << -1;
    QTest::newRow("length 1: unit alone") << raw({0, 1, 0, 0, 0, 1, 1, 4, 0, 0, 0, 1}) << -1;
    QTest::newRow("length 300") << raw({0, 1, 0, 0, 0x01, 0x2C, 1, 4, 0, 0, 0, 1}) << -1;
    QTest::newRow("protocol 1") << raw({0, 1, 0, 1, 0, 6, 1, 4, 0, 0, 0, 1}) << -1;
    QTest::newRow("HTTP") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << -1;
    // Coil writes without --modbus-control.
    QTest::newRow("single coil") << frame(raw({0x05, 0, 0, 0xFF, 0})) << 1;
    QTest::newRow("multiple coils") << frame(raw({0x0F, 0, 0, 0, 1, 1, 1})) << 1;
}

void ModbusClients::malformedFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, exception);
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    const Outcome outcome = exchange(console.port, bytes);
    if (exception < 0) {
        QVERIFY2(outcome.closed, outcome.reply.toHex().constData());
    } else {
        QVERIFY2(outcome.reply.size() >= 9, outcome.reply.toHex().constData());
        // The header echoes the transaction and the unit.
        QCOMPARE(outcome.reply.first(2), bytes.first(2));
        QCOMPARE(outcome.reply.at(6), bytes.at(6));
        const auto function = quint8(outcome.reply.at(7));
        if (exception == 0) {
            QCOMPARE(function, quint8(bytes.at(7)));
        } else {
            QCOMPARE(function, quint8(quint8(bytes.at(7)) | 0x80));
            QCOMPARE(int(quint8(outcome.reply.at(8))), exception);
        }
    }
    // And the server goes on answering others.
    QCOMPARE(readRegisters(console).status, 0);
}

// Three hundred frames of random bytes, each on a connection of its own, and
// as many with a sound header and a random PDU on one connection: nothing
// stalls or ends the console, which still answers and still ticks.
void ModbusClients::randomGarbage()
{
    const Console console({u"--modbus"_s, u"0"_s, u"--modbus-control"_s});
    QVERIFY(console.serving());
    const quint32 ticksBefore = ticksOf(readRegisters(console));
    QRandomGenerator random(22);
    for (int i = 0; i < 300; ++i) {
        QByteArray junk(int(random.bounded(1, 64)), '\0');
        for (char &c : junk)
            c = char(random.bounded(256));
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, console.port);
        QVERIFY(socket.waitForConnected(ReplyWaitMs));
        socket.write(junk);
        socket.waitForBytesWritten(ReplyWaitMs);
        socket.abort();
    }
    // The server frees a slot once it has seen its client go: until it
    // has caught up, a new client may find all of them taken.
    QTcpSocket one;
    QTRY_VERIFY_WITH_TIMEOUT(served(one, console.port), 10000);
    QByteArray frames;
    for (int i = 0; i < 300; ++i) {
        // Read functions only: a random coil write could press a command.
        QByteArray pdu(int(random.bounded(1, 12)), '\0');
        for (char &c : pdu)
            c = char(random.bounded(256));
        pdu[0] = char(QList<int>{1, 2, 3, 4, 7, 8, 0x11, 0x17, 0x2B}.at(random.bounded(9)));
        frames += frame(pdu, quint16(i));
    }
    one.write(frames);
    QVERIFY(one.waitForBytesWritten(ReplyWaitMs));
    // Every one of them is answered, in order.
    QByteArray replies;
    const auto answered = [&replies] {
        int count = 0;
        for (qsizetype at = 0; at + 7 <= replies.size(); ++count)
            at += 6 + qFromBigEndian<quint16>(replies.constData() + at + 4);
        return count;
    };
    while (answered() < 300 && one.state() == QAbstractSocket::ConnectedState
        && one.waitForReadyRead(ReplyWaitMs))
        replies += one.readAll();
    QCOMPARE(answered(), 300);
    QTest::qWait(1100);
    const Polled after = readRegisters(console);
    QCOMPARE(after.status, 0);
    QVERIFY(ticksOf(after) > ticksBefore);
    QCOMPARE(readInputs(console).values.at(0), 0.0); // still in manual mode
}

// Fifty clients connect at once: the first MaxClients are served, the others
// closed at once (none of the first has been idle long enough to give its
// place up); once they leave, a new client is served.
void ModbusClients::fiftyConnectionsAtOnce()
{
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 50; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(u"127.0.0.1"_s, console.port);
    }
    for (auto &socket : crowd)
        QVERIFY(socket->waitForConnected(ReplyWaitMs));
    for (auto &socket : crowd)
        socket->write(frame(readPdu(4, 0, 16)));
    int served = 0;
    int closed = 0;
    for (auto &socket : crowd) {
        socket->waitForBytesWritten(ReplyWaitMs);
        QByteArray reply;
        while (reply.size() < 41 && socket->state() == QAbstractSocket::ConnectedState
            && socket->waitForReadyRead(ReplyWaitMs))
            reply += socket->readAll();
        if (reply.size() == 41)
            ++served;
        else if (reply.isEmpty() && socket->state() != QAbstractSocket::ConnectedState)
            ++closed;
    }
    QCOMPARE(served, MaxClients);
    QCOMPARE(closed, 50 - MaxClients);
    crowd.clear();
    QTest::qWait(200);
    QCOMPARE(readRegisters(console).status, 0);
}

// Sixteen clients that send nothing, or a byte of a header now and then,
// hold every slot: a poller is served all the same, in place of the one idle
// longest, and with --modbus-idle 2 each of them is closed once it has sent no
// whole request for two seconds.
void ModbusClients::idleAndSlowClientsMakeRoom()
{
    const Console console({u"--modbus"_s, u"0"_s, u"--modbus-idle"_s, u"2"_s});
    QVERIFY(console.serving());
    QElapsedTimer since;
    since.start();
    std::vector<std::unique_ptr<RawClient>> holders(MaxClients);
    for (auto &holder : holders)
        holder = std::make_unique<RawClient>(console.port);
    const QByteArray request = frame(readPdu(4, 0, 1));
    for (int i = 0; i < 4; ++i) { // the slow one: a byte every 300 ms
        QTest::qWait(300);
        QVERIFY(holders.back()->send(request.mid(i, 1)));
    }
    const Polled polled = readRegisters(console);
    QCOMPARE(polled.status, 0);
    QCOMPARE(polled.values.size(), std::size_t{RegisterCount});
    for (const auto &holder : holders)
        QVERIFY(holder->closedWithin(3000));
    QVERIFY2(since.elapsed() < 6000, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(readRegisters(console).status, 0);
}

// Requests sent in one segment with a frame that closes the connection after
// them, or followed by the client's half-close: each is answered, in order,
// and the connection then ends in order. A press among them is done once.
void ModbusClients::answersBeforeTheClose_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("halfClose");
    QTest::addColumn<QByteArray>("functions"); // of the answers, in order
    const QByteArray press = frame(pduOf({0x05, 0, 0, 0xFF, 0})); // StartingPanel
    const QByteArray read = frame(readPdu(4, 0, 2));
    const QByteArray closing = pduOf({0, 1, 0, 0, 0, 2, 1, 0}); // function 0
    QTest::newRow("a press, then function 0") << press + closing << false << pduOf({5});
    QTest::newRow("a read, then protocol 1")
        << read + pduOf({0, 1, 0, 1, 0, 6, 1, 4, 0, 0, 0, 1}) << false << pduOf({4});
    QTest::newRow("a read and a press, then HTTP")
        << read + press + QByteArray("GET / HTTP/1.1\r\n\r\n") << false << pduOf({4, 5});
    QTest::newRow("a press, then the half-close") << press << true << pduOf({5});
    QTest::newRow("a hundred reads, then the half-close")
        << read.repeated(100) << true << QByteArray(100, 4);
    QTest::newRow("a read and a refusal, then the half-close")
        << read + frame(readPdu(4, 0, 0)) << true << pduOf({4, 4 | 0x80});
}

void ModbusClients::answersBeforeTheClose()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, halfClose);
    QFETCH(QByteArray, functions);
    const QString journal = scratch.filePath(u"before-close.txt"_s);
    QFile::remove(journal);
    const Console console({u"--modbus"_s, u"0"_s, u"--modbus-control"_s, u"--journal"_s, journal});
    QVERIFY(console.serving());
    const RawClient client(console.port);
    QVERIFY(client.send(bytes));
    if (halfClose)
        client.closeSending();
    bool ended = false;
    const QList<QByteArray> answers = answersIn(client.readUntilClosed(&ended));
    QVERIFY(ended);
    QByteArray answered;
    for (const QByteArray &pdu : answers)
        answered.append(pdu.at(0));
    QCOMPARE(answered.toHex(), functions.toHex());
    const qsizetype presses = functions.count(char(5));
    QTRY_COMPARE(linesOf(journal).filter(u"Нажата кнопка ОБЩИЙ ПУСК."_s).size(), presses);
}

// A press of a panel that takes no click now is recorded as a mouse click on
// it is, after the line that names the client; the journal stays empty.
void ModbusClients::refusedPressRecorded()
{
    const QString record = scratch.filePath(u"refused-press.rbu"_s);
    const QString journal = scratch.filePath(u"refused-press.txt"_s);
    QFile::remove(record);
    QFile::remove(journal);
    const Console console({u"--modbus"_s, u"0"_s, u"--modbus-control"_s, u"--record"_s, record,
        u"--journal"_s, journal});
    QVERIFY(console.serving());
    const Polled refused = press(console, 2); // StopPanel, in manual mode
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(u"Slave device or server failure"_s), qPrintable(refused.err));
    const QStringList recorded = linesOf(record);
    const qsizetype at = recorded.indexOf(u"# not delivered: click StopPanel"_s);
    QVERIFY2(at > 0, qPrintable(recorded.join(u'\n')));
    static const QRegularExpression byClient(
        u"^# pressed by Modbus client 127\\.0\\.0\\.1:\\d+$"_s);
    QVERIFY2(byClient.match(recorded.at(at - 1)).hasMatch(), qPrintable(recorded.at(at - 1)));
    QVERIFY(!recorded.contains(u"click StopPanel"_s));
    QCOMPARE(linesOf(journal).filter(QRegularExpression(u"^[^#]"_s)), QStringList());
}

// A session with a batch, played into the window at full speed and recorded:
// at its end a client reads the totals since the start, and rbu-report's
// consumption report on the recording says the same.
void ModbusClients::totalsAsTheReportCounts()
{
    const QString script = scratch.filePath(u"batch.rbu"_s);
    const QString record = scratch.filePath(u"batch-recorded.rbu"_s);
    QFile::remove(record);
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first batch leaves the mixer at tick 86; the common stop
        // leaves the next one half-weighed, with nothing more to count.
        file.write("click StartingPanel\ntick 90\nclick StopPanel\n");
    }
    const Console console({u"--modbus"_s, u"0"_s, u"--record"_s, record, u"--replay"_s, script,
        u"--speed"_s, u"max"_s});
    QVERIFY(console.serving());
    const auto stoppedAfterTheBatch = [&console] {
        const Polled inputs = readInputs(console);
        const Polled registers = readRegisters(console);
        return inputs.status == 0 && registers.status == 0 && inputs.values.at(0) == 0
            && ticksOf(registers) >= 90;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stoppedAfterTheBatch(), 15000);
    const Polled totals = readRegisters(console);
    QCOMPARE(totals.status, 0);
    const auto word = [&totals](std::size_t address) { return quint32(totals.values.at(address)); };
    const auto wide
        = [&word](std::size_t address) { return (word(address) << 16) | word(address + 1); };

    QProcess report;
    report.start(QStringLiteral(RBU_REPORT), {u"--report"_s, u"consumption"_s, record});
    QVERIFY(report.waitForFinished(20000));
    const QString text = QString::fromUtf8(report.readAllStandardOutput());
    QCOMPARE(report.exitCode(), 0);
    static const QRegularExpression dispenserRow(
        u"^([123])  +\\S.*?  +(\\d+)  +([\\d.,]+)$"_s, QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = dispenserRow.globalMatch(text); it.hasNext(); ++rows) {
        const auto row = it.next();
        const auto d = std::size_t(row.captured(1).toUInt() - 1);
        const double kg = QString(row.captured(3)).replace(u',', u'.').toDouble();
        QCOMPARE(double(std::bit_cast<float>(wide(18 + 2 * d))), kg);
        QCOMPARE(wide(24 + 2 * d), row.captured(2).toUInt());
    }
    QCOMPARE(rows, 3);
    static const QRegularExpression loads(
        u"^Загрузок смесителя: (\\d+)$"_s, QRegularExpression::MultilineOption);
    static const QRegularExpression batches(
        u"^Выпущено замесов: (\\d+)$"_s, QRegularExpression::MultilineOption);
    QCOMPARE(wide(30), loads.match(text).captured(1).toUInt());
    QCOMPARE(wide(32), batches.match(text).captured(1).toUInt());
    QVERIFY2(wide(32) >= 1, qPrintable(text)); // the session shipped a batch
}

// Function 3 reads the registers function 4 reads: two requests in one
// segment are answered between the same two ticks, word for word alike.
void ModbusClients::holdingRegistersReadAsInputRegisters()
{
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    const RawClient client(console.port);
    QVERIFY(client.send(
        frame(readPdu(3, 0, RegisterCount), 1) + frame(readPdu(4, 0, RegisterCount), 2)));
    client.closeSending();
    bool ended = false;
    const QList<QByteArray> answers = answersIn(client.readUntilClosed(&ended));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(int(answers[0].at(0)), 3);
    QCOMPARE(int(answers[1].at(0)), 4);
    QCOMPARE(answers[0].size(), 2 + 2 * RegisterCount);
    QCOMPARE(answers[0].mid(1), answers[1].mid(1));
    // And as a client reads them: bunker 1's readout shows 100,0 %.
    const Polled holding = mbpoll(console,
        {u"-t"_s, u"4"_s, u"-r"_s, u"0"_s, u"-c"_s, QString::number(RegisterCount),
            u"127.0.0.1"_s});
    QCOMPARE(holding.status, 0);
    QCOMPARE(holding.values.size(), std::size_t{RegisterCount});
    QCOMPARE(holding.values.at(16), 1000.0);
}

// Function 43 / MEI 14: the basic objects, the regular ones, one by one.
void ModbusClients::deviceIdentification_data()
{
    QTest::addColumn<int>("code"); // 1 basic, 2 regular, 4 one object
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("objects");
    QTest::newRow("basic") << 1 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("regular") << 2 << 0 << QList<int>{0, 1, 2, 4, 5};
    QTest::newRow("regular from the product name") << 2 << 4 << QList<int>{4, 5};
    QTest::newRow("the model name alone") << 4 << 5 << QList<int>{5};
    QTest::newRow("the revision alone") << 4 << 2 << QList<int>{2};
}

void ModbusClients::deviceIdentification()
{
    QFETCH(int, code);
    QFETCH(int, first);
    QFETCH(QList<int>, objects);
    const QHash<int, QByteArray> identity{{0, "rbu-console"}, {1, "rbu-console"}, {2, RBU_VERSION},
        {4, "RBU Console"}, {5, "Operator console of a mortar and concrete batching plant"}};
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    const Outcome outcome = exchange(console.port, frame(pduOf({0x2B, 0x0E, code, first})));
    const QByteArray pdu = answersIn(outcome.reply).value(0);
    // function, MEI type, code, conformity (regular, one by one too), more
    // follows, next object, count, then each object's id, length, value
    QVERIFY2(pdu.size() >= 7, pdu.toHex().constData());
    QCOMPARE(pdu.first(4).toHex(), pduOf({0x2B, 0x0E, code, 0x82}).toHex());
    QCOMPARE(int(pdu.at(4)), 0);
    QCOMPARE(int(pdu.at(6)), objects.size());
    qsizetype at = 7;
    for (const int object : objects) {
        QVERIFY(at + 2 <= pdu.size());
        QCOMPARE(int(pdu.at(at)), object);
        const int length = quint8(pdu.at(at + 1));
        QCOMPARE(pdu.mid(at + 2, length), identity.value(object));
        at += 2 + length;
    }
    QCOMPARE(at, pdu.size());
}

// [::] serves clients of both families: the IPv4 loopback and the IPv6 one.
void ModbusClients::bothFamiliesOnTheAnyAddress()
{
    const Console console({u"--modbus"_s, u"[::]:0"_s});
    QVERIFY(console.serving());
    for (const QString &host : {u"127.0.0.1"_s, u"::1"_s}) {
        const Polled polled = mbpoll(console, {u"-t"_s, u"3"_s, u"-r"_s, u"0"_s, host});
        QVERIFY2(polled.status == 0, qPrintable(host + u": "_s + polled.err));
    }
}

// A client that sends request after request and reads no answer is closed
// once its answers pile up; meanwhile others are served and the ticks go on.
void ModbusClients::clientThatNeverReads()
{
    const Console console({u"--modbus"_s, u"0"_s});
    QVERIFY(console.serving());
    const quint32 ticksBefore = ticksOf(readRegisters(console));
    // A plain socket: Qt's would read the answers while it waits to write.
    const int greedy = socket(AF_INET, SOCK_STREAM, 0);
    if (greedy < 0)
        QFAIL("no socket");
    const auto closeGreedy = qScopeGuard([greedy] { ::close(greedy); });
    const int smallBuffer = 4096;
    setsockopt(greedy, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(console.port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(greedy, reinterpret_cast<const sockaddr *>(&server), sizeof server), 0);
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst += frame(readPdu(4, 0, 16));
    // Requests until the server closes the connection, for at most 20 s.
    bool dropped = false;
    QElapsedTimer waited;
    waited.start();
    while (!dropped && waited.elapsed() < 20000) {
        const ssize_t sent
            = send(greedy, burst.constData(), size_t(burst.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            dropped = true;
        else if (sent < 0)
            QTest::qWait(10);
    }
    QVERIFY(dropped);
    QTest::qWait(1100);
    const Polled after = readRegisters(console);
    QCOMPARE(after.status, 0);
    QVERIFY(ticksOf(after) > ticksBefore);
}

// Without --modbus the console listens on nothing.
void ModbusClients::noSocketWithoutTheOption()
{
    for (const bool serving : {false, true}) {
        QProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"RBU_REPORT_FIRST_FRAME"_s, u"1"_s);
        console.setProcessEnvironment(env);
        endsWithTheTest(console);
        console.start(QStringLiteral(RBU_CONSOLE),
            serving ? QStringList{u"--modbus"_s, u"0"_s} : QStringList{});
        QByteArray out;
        while (!out.contains("first frame") && console.waitForReadyRead(10000))
            out += console.readAllStandardOutput();
        QVERIFY(out.contains("first frame"));
        const int listening = listeningSockets(console.processId());
        console.kill();
        console.waitForFinished();
        QCOMPARE(listening, serving ? 1 : 0);
    }
}

// A server that cannot be had stops the start, before the window opens.
void ModbusClients::badOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a port") << QStringList{u"--modbus"_s, u"modbus"_s}
                                << u"rbu-console: bad --modbus value: modbus"_s;
    QTest::newRow("a host name")
        << QStringList{u"--modbus"_s, u"plant.example:1502"_s}
        << u"rbu-console: bad --modbus value: plant.example:1502 (host names are not taken"_s;
    QTest::newRow("link-local without its interface")
        << QStringList{u"--modbus"_s, u"[fe80::1]:1502"_s}
        << u"a link-local address needs its interface after %, such as [fe80::1%eth0]:1502"_s;
    QTest::newRow("idle time 0") << QStringList{u"--modbus"_s, u"0"_s, u"--modbus-idle"_s, u"0"_s}
                                 << u"rbu-console: bad --modbus-idle value: 0"_s;
    QTest::newRow("idle time alone") << QStringList{u"--modbus-idle"_s, u"5"_s}
                                     << u"rbu-console: --modbus-idle without --modbus"_s;
    QTest::newRow("control alone") << QStringList{u"--modbus-control"_s}
                                   << u"rbu-console: --modbus-control without --modbus"_s;
    // TEST-NET-1: no machine's own.
    QTest::newRow("not this machine's address") << QStringList{u"--modbus"_s,
        u"192.0.2.1:1502"_s} << u"rbu-console: cannot serve Modbus TCP on 192.0.2.1:1502: "_s;
    QTest::newRow("port taken") << QStringList{u"--modbus"_s, u"@taken"_s}
                                << u"rbu-console: cannot serve Modbus TCP on "_s;
}

void ModbusClients::badOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    options.replaceInStrings(u"@taken"_s, QString::number(holder.serverPort()));
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    console.setProcessEnvironment(env);
    endsWithTheTest(console);
    console.start(QStringLiteral(RBU_CONSOLE), options);
    QVERIFY(console.waitForFinished(10000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 2);
    const QString err = QString::fromUtf8(console.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_GUILESS_MAIN(ModbusClients)
#include "tst_modbusclients.moc"
