// How fast rbu-grade grades a class: a folder of 30 recordings of an hour
// each of round-the-clock automatic batching, recorded as the window records
// them (a `tickat` line a second, every empty bunker answered), graded
// against an exercise with a criterion of every kind by the rbu-grade binary,
// the sheets as text. The time is the program's from its start to its end;
// its CPU time and peak memory are counters.
#include "automaticscript.h"
#include "programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int Trainees = 30;
constexpr int TicksPerHour = 3600;

// The automatic cycle for an hour, with a criterion of each kind.
const QByteArray Exercise = R"(format = "rbu-exercise/1"
id = "an-hour-of-batching"
revision = 1
title = "Час автоматического цикла"
briefing = "Выпускайте замесы час, отвечая на каждое НЕТ ЦЕМЕНТА."
time_limit_s = 3600

[[criterion]]
id = "alarm"
title = "Ответ на НЕТ ЦЕМЕНТА"
kind = "alarm_response"
points = 30
critical = true
target_s = 10
limit_s = 30
aggregate = "mean"

[[criterion]]
id = "switch"
title = "Смена бункера"
kind = "sequence"
points = 10
after = "journal: НЕТ ЦЕМЕНТА"
steps = ["click CmntBunk2LavelPanel", "click CementStartPanel"]
within_s = 30

[[criterion]]
id = "batches"
title = "Сорок замесов"
kind = "reach"
points = 30
condition = "BatchCount >= 40"
within_s = 3600

[[criterion]]
id = "clean"
title = "Без лишних нажатий"
kind = "forbidden"
points = 10
actions = ["not-delivered", "click StopPanel"]
penalty = 2

[[criterion]]
id = "manual"
title = "Ручная доза"
kind = "deviation"
points = 10
dispenser = 1
target_kg = 110
tolerance_kg = 5

[[criterion]]
id = "automatic"
title = "Цикл не прерывался"
kind = "keep"
points = 10
condition = "AutoRegim == true and MotorM1Shape.Brush.Color != clRed"
min_fraction = 0.95

[grading]
pass_percent = 70
grades = [ { min = 90, mark = "5" }, { min = 75, mark = "4" }, { min = 60, mark = "3" }, { min = 0, mark = "2" } ]
)";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void BM_ClassThroughRbuGrade(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"class"_s);
    const QString exercise = dir.filePath(u"exercise.toml"_s);
    const QByteArray hour = rbu::bench::windowRecording(TicksPerHour);
    bool written = QDir().mkpath(folder) && writeFile(exercise, Exercise);
    for (int i = 1; i <= Trainees && written; ++i)
        written = writeFile(u"%1/trainee%2.rbu"_s.arg(folder).arg(i, 2, 10, QChar(u'0')), hour);
    if (!written) {
        state.SkipWithError("cannot write the class");
        return;
    }
    rbu::bench::ChildRun last;
    for (auto _ : state) {
        last = rbu::bench::runProgram(
            RBU_GRADE, {QFile::encodeName(exercise), QFile::encodeName(folder)});
        // 1: the class has trainees who failed (the one manual dose missed).
        if (!last.started || (last.status != 0 && last.status != 1)) {
            state.SkipWithError("rbu-grade failed");
            return;
        }
        state.SetIterationTime(last.wallSeconds);
    }
    state.counters["recordings"] = Trainees;
    state.counters["ticks"] = Trainees * TicksPerHour;
    state.counters["CPU s"] = last.cpuSeconds;
    state.counters["peak MiB"] = last.peakMiB;
}
BENCHMARK(BM_ClassThroughRbuGrade)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
