// How fast rbu-report makes the four reports from recordings, and how much
// memory it takes: a day, a week and a month (2,592,000 ticks) of round-the-
// clock automatic batching, recorded as the window records it (a `tickat`
// line a second, the operator switching bunkers after every empty one), each
// reported by the rbu-report binary as text. The time is the program's CPU
// time (one core); the peak resident memory should not grow with the input.
#include "automaticscript.h"
#include "programs.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace
{

void BM_ReportThroughRbuReport(benchmark::State &state)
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
    rbu::bench::ChildRun last;
    for (auto _ : state) {
        last = rbu::bench::runProgram(RBU_REPORT, {QFile::encodeName(path)});
        if (last.status != 0) {
            state.SkipWithError("rbu-report failed");
            return;
        }
        state.SetIterationTime(last.cpuSeconds);
    }
    state.counters["ticks"] = ticks;
    state.counters["peak MiB"] = last.peakMiB;
}
BENCHMARK(BM_ReportThroughRbuReport)
    ->Arg(1)
    ->Arg(7)
    ->Arg(30)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
