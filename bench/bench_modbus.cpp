// What serving the plant over Modbus TCP costs the console: the console
// (offscreen) is left alone for a while three times, without --modbus, with
// the server and no client, and with a client that reads the whole map ten
// times a second (discrete inputs, input registers and coils, three requests
// a poll). For each: the console's CPU time a second, and how late its ticks
// came, read from the recording it keeps (--record: the monotonic time of
// every tick).
//
//   bench_modbus CONSOLE [SECONDS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr double CpuTargetPercent = 1; // of one core, for the polling client
constexpr int PollMs = 100;
// The whole map, as the manual page gives it.
constexpr quint16 DiscreteInputs = 16;
constexpr quint16 InputRegisters = 34;
constexpr quint16 Coils = 22;
constexpr int TickMs = 1000;
// A tick interval wanders by a few milliseconds with nothing else running.
constexpr double JitterMs = 5;

// User and system CPU time of the process, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const long ticks = fields.value(11).toLong() + fields.value(12).toLong();
    return double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QByteArray request(quint16 transaction, quint8 function, quint16 count)
{
    QByteArray bytes(12, '\0');
    qToBigEndian<quint16>(transaction, bytes.data());
    qToBigEndian<quint16>(6, bytes.data() + 4);
    bytes[6] = 1;
    bytes[7] = char(function);
    qToBigEndian<quint16>(0, bytes.data() + 8);
    qToBigEndian<quint16>(count, bytes.data() + 10);
    return bytes;
}

// Reads the whole map every PollMs on one connection and times each poll,
// from its first request sent to its last answer read.
class Poller : public QObject
{
public:
    explicit Poller(quint16 port)
    {
        socket.connectToHost(u"127.0.0.1"_s, port);
        socket.waitForConnected(5000);
        connect(&socket, &QTcpSocket::readyRead, this, [this] { readAnswers(); });
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(PollMs);
    }

    int polls = 0;
    int answers = 0;
    int failures = 0;
    std::vector<double> roundTripsMs;

private:
    void poll()
    {
        sent.restart();
        QByteArray requests
            = request(1, 2, DiscreteInputs) + request(2, 4, InputRegisters) + request(3, 1, Coils);
        socket.write(requests);
        ++polls;
        awaited = 3;
    }
    void readAnswers()
    {
        pending += socket.readAll();
        while (pending.size() >= 7) {
            const qsizetype size = 6 + qFromBigEndian<quint16>(pending.constData() + 4);
            if (pending.size() < size)
                return;
            if (quint8(pending.at(7)) & 0x80)
                ++failures;
            ++answers;
            pending.remove(0, size);
            if (--awaited == 0)
                roundTripsMs.push_back(double(sent.nsecsElapsed()) / 1e6);
        }
    }

    QTcpSocket socket;
    QTimer timer;
    QElapsedTimer sent;
    QByteArray pending;
    int awaited = 0;
};

struct Run {
    double cpuMsPerSecond = 0;
    std::vector<double> lateMs; // each tick's interval past the timer's second
    std::optional<double> worstRoundTripMs;
    int polls = 0;
    int failures = 0;
};

// The monotonic milliseconds of every tick in a recording.
std::vector<qint64> tickTimes(const QString &recording)
{
    QFile file(recording);
    std::vector<qint64> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    static const QRegularExpression tickAt(u"^tickat \\S+ (\\d+)$"_s);
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const auto match = tickAt.match(QString::fromUtf8(line)); match.hasMatch())
            times.push_back(match.captured(1).toLongLong());
    return times;
}

std::optional<Run> measure(
    const QString &console, const QString &recording, bool serve, bool poll, int seconds)
{
    QFile::remove(recording);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    QStringList args{u"--record"_s, recording};
    if (serve)
        args << u"--modbus"_s << u"0"_s << u"--modbus-control"_s;
    process.start(console, args);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    quint16 port = 0;
    if (serve) {
        static const QRegularExpression announced(u"Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"_s);
        QByteArray out;
        while (port == 0 && process.waitForReadyRead(10000)) {
            out += process.readAllStandardOutput();
            if (const auto m = announced.match(QString::fromUtf8(out)); m.hasMatch())
                port = m.captured(1).toUShort();
        }
        if (port == 0)
            return std::nullopt;
    }
    // Past the start-up's work, and the first few ticks, whose intervals
    // run up to 5 % long with or without a server while Qt's coarse timer
    // settles.
    QThread::sleep(5);
    std::optional<Poller> poller;
    if (poll)
        poller.emplace(port);
    const qint64 pid = process.processId();
    const std::size_t ticksBefore = tickTimes(recording).size();
    const double before = cpuMs(pid);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Run run;
    run.cpuMsPerSecond = (cpuMs(pid) - before) / (double(clock.elapsed()) / 1000.0);
    process.kill();
    process.waitForFinished();
    const std::vector<qint64> times = tickTimes(recording);
    for (std::size_t i = std::max<std::size_t>(ticksBefore, 1); i < times.size(); ++i)
        run.lateMs.push_back(double(times[i] - times[i - 1] - TickMs));
    if (poller) {
        run.polls = poller->polls;
        run.failures = poller->failures;
        if (!poller->roundTripsMs.empty())
            run.worstRoundTripMs
                = *std::max_element(poller->roundTripsMs.begin(), poller->roundTripsMs.end());
    }
    return run;
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (const double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void print(const char *what, const Run &run)
{
    std::printf("  %-34s %6.2f ms CPU a second (%5.3f %% of a core); tick interval past 1000 ms: "
                "mean %+.1f ms, worst %+.1f ms over %zu ticks\n",
        what, run.cpuMsPerSecond, run.cpuMsPerSecond / 10.0, mean(run.lateMs), worst(run.lateMs),
        run.lateMs.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_modbus CONSOLE [SECONDS]\n");
        return 2;
    }
    const int seconds = args.size() > 2 ? args[2].toInt() : 30;
    QTemporaryDir scratch;
    const QString recording = scratch.filePath(u"session.rbu"_s);
    const auto without = measure(args[1], recording, false, false, seconds);
    const auto idle = measure(args[1], recording, true, false, seconds);
    const auto polled = measure(args[1], recording, true, true, seconds);
    if (!without || !idle || !polled) {
        std::fprintf(stderr, "bench_modbus: the console did not start or serve\n");
        return 1;
    }
    std::printf("Modbus TCP, %d s of the console in manual mode, offscreen, each run:\n", seconds);
    print("without --modbus", *without);
    print("--modbus, no client", *idle);
    print("--modbus, the map read 10 times/s", *polled);
    const double cost = (polled->cpuMsPerSecond - idle->cpuMsPerSecond) / 10.0;
    std::printf("  the polling client costs %.3f %% of a core (target below %.0f %%); %d polls, "
                "%d exception answers, slowest poll %.2f ms\n",
        cost, CpuTargetPercent, polled->polls, polled->failures,
        polled->worstRoundTripMs.value_or(-1));
    if (qEnvironmentVariableIsSet("RBU_BENCH_VERBOSE"))
        for (const Run *run : {&*without, &*idle, &*polled}) {
            for (const double late : run->lateMs)
                std::printf(" %+.0f", late);
            std::printf("\n");
        }
    std::printf("  worst tick with the client %+.1f ms, without %+.1f ms past the second "
                "(target: at most %.0f ms more, the timer's own jitter)\n",
        worst(polled->lateMs), worst(without->lateMs), JitterMs);
    return 0;
}
