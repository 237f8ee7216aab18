// How fast rbu-report makes its reports from recordings, and how much memory
// it takes: a day, a week and a month (2,592,000 ticks) of round-the-clock
// automatic batching, recorded as the window records it (a `tickat` line a
// second, the operator switching bunkers after every empty one), each reported
// by the rbu-report binary as text, and a week as a PDF; then 1,000 recordings
// of two minutes each, one after the other and all at once, which should take
// about the same time: the merge takes the next event off a heap. The time is
// the program's CPU time (one core); the peak resident memory should not grow
// with the input.
#include "automaticscript.h"
#include "programs.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace
{

// Days of recording as text, or (`asPdf`) as the printable document.
void reportDays(benchmark::State &state, bool asPdf)
{
    const auto days = static_cast<int>(state.range(0));
    const int ticks = days * rbu::test::TicksPerDay;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recording.rbu"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(rbu::bench::windowRecording(ticks)) < 0) {
            state.SkipWithError("cannot write the recording");
            return;
        }
    }
    std::vector<QByteArray> arguments;
    if (asPdf)
        arguments = {"--pdf", QFile::encodeName(dir.filePath(u"report.pdf"_s))};
    arguments.push_back(QFile::encodeName(path));
    rbu::bench::ChildRun last;
    for (auto _ : state) {
        last = rbu::bench::runProgram(RBU_REPORT, arguments);
        if (last.status != 0) {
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

// A thousand recordings of two minutes each in one folder: one after the
// other (0), or all at once (1).
void BM_ManyRecordings(benchmark::State &state)
{
    constexpr int Recordings = 1000;
    constexpr int Ticks = 120;
    const bool overlapping = state.range(0) == 1;
    QTemporaryDir dir;
    for (int i = 0; i < Recordings; ++i) {
        QFile file(dir.filePath(u"r%1.rbu"_s.arg(i, 4, 10, QChar(u'0'))));
        const qint64 start = overlapping ? 0 : qint64{i} * (Ticks + 10);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(rbu::bench::windowRecording(Ticks, start)) < 0) {
            state.SkipWithError("cannot write the recordings");
            return;
        }
    }
    rbu::bench::ChildRun last;
    for (auto _ : state) {
        last = rbu::bench::runProgram(RBU_REPORT, {QFile::encodeName(dir.path())});
        if (last.status != 0) {
            state.SkipWithError("rbu-report failed");
            return;
        }
        state.SetIterationTime(last.cpuSeconds);
    }
    state.counters["ticks"] = Recordings * Ticks;
    state.counters["peak MiB"] = last.peakMiB;
}
BENCHMARK(BM_ManyRecordings)
    ->ArgName("overlapping")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
