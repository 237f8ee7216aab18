// How fast rbu-report makes the four reports from recordings, and how much
// memory it takes: a day, a week and a month (2,592,000 ticks) of round-the-
// clock automatic batching, recorded as the window records it (a `tickat`
// line a second, the operator switching bunkers after every empty one), each
// reported by the rbu-report binary as text. The time is the program's CPU
// time (one core); the peak resident memory should not grow with the input.
#include "automaticscript.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

extern char **environ;

namespace
{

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

// The automatic script with its ticks as the window records them: one
// `tickat` a second from 2026-12-01 00:00 (+03:00), three milliseconds late.
QByteArray recordingOf(int ticks)
{
    const QByteArray script = rbu::test::automaticScript(ticks).text;
    QByteArray out = "startat 2026-12-01T00:00:00.000 ru_RU\n";
    out.reserve(qsizetype{ticks} * 48 + script.size());
    qint64 second = 0;
    for (const QByteArray &line : script.split('\n')) {
        if (line.startsWith("click ")) {
            out += line + '\n';
            continue;
        }
        if (!line.startsWith("tick "))
            continue;
        const qint64 n = line.mid(5).toLongLong();
        for (qint64 k = 0; k < n; ++k) {
            ++second;
            const qint64 day = second / 86400;
            const qint64 ofDay = second % 86400;
            out += "tickat 2026-12-";
            appendDigits(out, 1 + day, 2);
            out += 'T';
            appendDigits(out, ofDay / 3600, 2);
            out += ':';
            appendDigits(out, ofDay / 60 % 60, 2);
            out += ':';
            appendDigits(out, ofDay % 60, 2);
            out += ".003+03:00 ";
            appendDigits(out, second * 1000 + 3, 1);
            out += '\n';
        }
    }
    return out;
}

struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// The peak resident memory of a running process since its exec (VmHWM); 0
// once it has gone. The child's own rusage would not do: until its exec it
// shared this process's memory, a month's recording among it.
double peakMiB(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// rbu-report on one file, its text thrown away (or the options' files
// written): its CPU time from wait4, its peak memory read while it runs.
ChildRun report(const QByteArray &file, QByteArrayList options = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    options << file;
    std::vector<char *> argv{const_cast<char *>(RBU_REPORT)};
    for (QByteArray &argument : options)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, RBU_REPORT, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    double peak = 0;
    for (;;) {
        peak = std::max(peak, peakMiB(pid));
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return {};
        usleep(20'000);
    }
    const auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0,
        seconds(usage.ru_utime) + seconds(usage.ru_stime), peak};
}

// Days of recording as text, or (`asPdf`) as the printable document.
void reportDays(benchmark::State &state, bool asPdf)
{
    const auto days = static_cast<int>(state.range(0));
    const int ticks = days * rbu::test::TicksPerDay;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recording.rbu"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(recordingOf(ticks)) < 0) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    const QByteArrayList options = asPdf
        ? QByteArrayList{"--pdf", QFile::encodeName(dir.filePath(u"report.pdf"_s))}
        : QByteArrayList{};
    ChildRun last;
    for (auto _ : state) {
        last = report(QFile::encodeName(path), options);
        if (!last.ok) {
            state.SkipWithError("rbu-report failed");
            return;
        }
        state.SetIterationTime(last.cpuSeconds);
    }
    state.counters["ticks"] = ticks;
    state.counters["peak MiB"] = last.peakMiB;
}

void BM_ReportThroughRbuReport(benchmark::State &state) { reportDays(state, false); }

// The PDF of a week: every journal line of it on paper, laid out twice (once
// to count the pages).
void BM_ReportPdfThroughRbuReport(benchmark::State &state) { reportDays(state, true); }

BENCHMARK(BM_ReportPdfThroughRbuReport)
    ->Arg(7)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

BENCHMARK(BM_ReportThroughRbuReport)
    ->Arg(1)
    ->Arg(7)
    ->Arg(30)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
