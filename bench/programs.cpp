/*
 * Measures programs run as children and builds long recordings for them to read. runProgram spawns
 * the program with its output sent to /dev/null. It then polls every 5 ms, reading the peak memory
 * from /proc and reaping the child with wait4 without blocking, until the child is reaped.
 * windowRecording takes the automatic script and passes its click lines through unchanged. It
 * expands each "tick N" into N timestamped tickat lines, one second apart, after a startat line.
 */
#include "programs.h"

#include "automaticscript.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>

extern char **environ;

namespace rbu::bench
{

namespace
{

// Writes n in decimal, left-padded with zeros to at least width digits: n=7 with width 2 gives
// "07", and n=123 with width 1 gives "123". Twenty characters hold the nineteen digits of the
// largest qint64.
void appendDigits(QByteArray &out, qint64 n, int width)
{
    std::array<char, 20> text{};
    int i = static_cast<int>(text.size());
    do {
        text[static_cast<std::size_t>(--i)] = static_cast<char>('0' + n % 10);
        n /= 10;
        --width;
    } while (n > 0 || width > 0);
    out.append(text.data() + i, static_cast<qsizetype>(text.size()) - i);
}

// The peak resident memory of a running process since its exec (VmHWM); 0
// once it has gone. The child's own rusage would not do: until its exec it
// shared this process's memory, a month's recording among it.
double peakMiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

ChildRun runProgram(const char *program, const std::vector<QByteArray> &arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected in the child; its standard error stays this process's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns a default ChildRun, so started is false.
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    double peak = 0;
    for (;;) {
        // Sampled before each wait4, because once the child is reaped its /proc entry is gone and
        // peakMiB returns 0; std::max keeps the highest reading.
        peak = std::max(peak, peakMiB(pid));
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        // A wait4 error also gives started false, even though the child did start.
        if (done < 0)
            return {};
        usleep(5'000);
    }
    // Wall time counts from just before the spawn. CPU time is the reaped child's user plus system
    // time.
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
        seconds(usage.ru_utime) + seconds(usage.ru_stime),
        static_cast<double>(clock.nsecsElapsed()) / 1e9, peak};
}

QByteArray windowRecording(int ticks, qint64 startSecond)
{
    // The second is counted from day 1 at 00:00. For example, 90061 gives day 02 and time
    // 01:01:01, since 90061/86400 is 1 and 3661 seconds remain.
    const auto appendMoment = [](QByteArray &out, qint64 second) {
        out += "2026-12-";
        appendDigits(out, 1 + second / 86400, 2);
        out += 'T';
        appendDigits(out, second % 86400 / 3600, 2);
        out += ':';
        appendDigits(out, second / 60 % 60, 2);
        out += ':';
        appendDigits(out, second % 60, 2);
    };
    const QByteArray script = rbu::test::automaticScript(ticks).text;
    QByteArray out = "startat ";
    appendMoment(out, startSecond);
    out += ".000+03:00 ru_RU\n";
    // About 48 bytes is an estimate of one tickat line, which is the only kind of line that grows
    // with ticks.
    out.reserve(qsizetype{ticks} * 48 + script.size());
    qint64 second = startSecond;
    for (const QByteArray &line : script.split('\n')) {
        if (line.startsWith("click ")) {
            out += line + '\n';
            continue;
        }
        // Any other line of the script, such as a comment or a get, is dropped.
        if (!line.startsWith("tick "))
            continue;
        const qint64 n = line.mid(5).toLongLong();
        for (qint64 k = 0; k < n; ++k) {
            ++second;
            out += "tickat ";
            appendMoment(out, second);
            out += ".003+03:00 ";
            // The last field is milliseconds since the start, plus 3. With startSecond 0, the
            // first tick gives 00:00:01.003 and 1003, and the second gives 2003.
            appendDigits(out, (second - startSecond) * 1000 + 3, 1);
            out += '\n';
        }
    }
    return out;
}

} // namespace rbu::bench
