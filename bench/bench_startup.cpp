// Start-up and idle of the console window against the floor, a bare maximised
// main window built with the same Qt: both started in turn on the same X
// display, each timed from the start of its process to its first drawn frame
// (the window reports it, see firstframe.h), and its resident memory read two
// seconds later. Then the console is left alone for a while: between ticks it
// should not run at all, one wake-up a second for the timer.
//
//   bench_startup CONSOLE BAREWINDOW [ROUNDS [IDLE_SECONDS]]
//
// Needs a display (bench/run starts one with xvfb-run).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

constexpr double TimeTarget = 1.3; // times the floor
constexpr double MemoryTargetMiB = 8; // above the floor
// One wake-up a second, the tick's: its timer, the repaint's round trip to
// the X server and the reply read on Qt's X event thread, a few context
// switches within a few milliseconds.
constexpr double WakeUpsTarget = 1; // a second
// Context switches further apart than this are wake-ups of their own.
constexpr qint64 QuietNs = 50'000'000;
constexpr unsigned long PollMs = 5;

struct Start {
    double ms = 0;
    double rssMiB = 0;
};

long statusField(qint64 pid, const QByteArray &field, const QString &task = {})
{
    QFile status(task.isEmpty() ? u"/proc/%1/status"_s.arg(pid) : task + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Context switches of every thread of the process.
long contextSwitches(qint64 pid)
{
    long total = 0;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = tasks.filePath(task);
        total += statusField(pid, "voluntary_ctxt_switches", path)
            + statusField(pid, "nonvoluntary_ctxt_switches", path);
    }
    return total;
}

// User and system CPU time of the process, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong(); // utime, stime
}

// Starts the program, waits for its first frame; the process is left running.
std::optional<Start> start(QProcess &process, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"RBU_REPORT_FIRST_FRAME"_s, u"1"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (process.waitForReadyRead(30000)) {
        if (process.readAll().contains("first frame"))
            return Start{static_cast<double>(clock.nsecsElapsed()) / 1e6, 0};
    }
    std::fprintf(stderr, "%s drew no frame\n", qPrintable(program));
    return std::nullopt;
}

std::optional<Start> measure(const QString &program)
{
    QProcess process;
    auto started = start(process, program);
    if (started) {
        QThread::sleep(2);
        started->rssMiB = static_cast<double>(statusField(process.processId(), "VmRSS")) / 1024;
    }
    process.kill();
    process.waitForFinished();
    return started;
}

struct Idle {
    int wakeUps = 0;
    long switches = 0;
    double cpuMs = 0;
};

// Watches the process every few milliseconds for a while: a wake-up is a
// burst of context switches, in any of its threads, after a quiet spell.
Idle watchIdle(qint64 pid, int seconds)
{
    Idle idle;
    const long cpuBefore = cpuTicks(pid);
    long switches = contextSwitches(pid);
    const long switchesBefore = switches;
    qint64 lastActive = -QuietNs;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        QThread::msleep(PollMs);
        const long now = contextSwitches(pid);
        if (now == switches)
            continue;
        switches = now;
        const qint64 at = clock.nsecsElapsed();
        if (at - lastActive > QuietNs)
            ++idle.wakeUps;
        lastActive = at;
    }
    idle.switches = switches - switchesBefore;
    idle.cpuMs
        = static_cast<double>(cpuTicks(pid) - cpuBefore) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return idle;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_startup CONSOLE BAREWINDOW [ROUNDS [IDLE_SECONDS]]\n");
        return 2;
    }
    const QString &console = args[1];
    const QString &bare = args[2];
    const int rounds = args.size() > 3 ? args[3].toInt() : 5;
    const int idleSeconds = args.size() > 4 ? args[4].toInt() : 60;

    // In turn, so that both meet the same load on a shared machine.
    std::vector<double> consoleMs, bareMs, consoleMiB, bareMiB;
    for (int round = 0; round < rounds; ++round) {
        for (const bool isConsole : {false, true}) {
            const auto s = measure(isConsole ? console : bare);
            if (!s)
                return 1;
            (isConsole ? consoleMs : bareMs).push_back(s->ms);
            (isConsole ? consoleMiB : bareMiB).push_back(s->rssMiB);
        }
    }
    const double timeRatio = median(consoleMs) / median(bareMs);
    const double memoryAbove = median(consoleMiB) - median(bareMiB);
    std::printf("Start-up, median of %d runs each, alternated on one display:\n", rounds);
    std::printf("  first frame: console %.0f ms, bare window %.0f ms: %.2f times "
                "(target at most %.1f)\n",
        median(consoleMs), median(bareMs), timeRatio, TimeTarget);
    std::printf("  resident 2 s later: console %.1f MiB, bare window %.1f MiB: %.1f MiB above "
                "(target at most %.0f)\n",
        median(consoleMiB), median(bareMiB), memoryAbove, MemoryTargetMiB);

    if (idleSeconds <= 0)
        return 0;
    QProcess process;
    if (!start(process, console))
        return 1;
    QThread::sleep(2);
    const qint64 pid = process.processId();
    const Idle idle = watchIdle(pid, idleSeconds);
    process.kill();
    process.waitForFinished();
    const double seconds = idleSeconds;
    std::printf("Idle, %d s of the console in manual mode:\n", idleSeconds);
    std::printf("  %d wake-ups, %.2f a second (target %.0f: the tick's); %.2f context switches a "
                "second over all threads, %.2f ms of CPU a second\n",
        idle.wakeUps, idle.wakeUps / seconds, WakeUpsTarget, double(idle.switches) / seconds,
        idle.cpuMs / seconds);
    return 0;
}
