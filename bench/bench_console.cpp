// How fast the console runs: one tick of the core with the display state and
// texts it writes, and a simulated week of the automatic cycle through rbu-sim
// with the journal written to a file.
#include "automaticscript.h"
#include "console.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace
{

using rbu::ConsoleCore;
using rbu::Monotonic;

struct RunningConsole {
    ConsoleCore console{QLocale(QLocale::Russian, QLocale::Russia), Monotonic{0}};
    // A fixed offset from UTC: the local-time conversion of the wall clock is
    // the window's (or the runner's) cost, not the core's.
    QDateTime start{QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, 3 * 3600};
    qint64 seconds = 0;

    RunningConsole() { console.FormCreate(); }

    void tick()
    {
        ++seconds;
        console.TimerTimer({start.addSecs(seconds), Monotonic{seconds * 1000}});
    }
};

// Ticks of the automatic cycle; an empty bunker is answered as the operator
// would, so the cycle never stalls.
void BM_TickAutomatic(benchmark::State &state)
{
    RunningConsole plant;
    plant.console.StartingPanelClick();
    std::size_t lines = 0;
    for (auto _ : state) {
        plant.tick();
        if (plant.console.display()[rbu::Component::CementWghtHeadPanel].color
            == rbu::Color::clWhite) {
            if (plant.console.state().CmntBunkNo == 0)
                plant.console.CmntBunk2LavelPanelClick();
            else
                plant.console.CmntBunk1LavelPanelClick();
            plant.console.CementStartPanelClick();
        }
        lines += static_cast<std::size_t>(plant.console.takeJournalLines().size());
        (void)plant.console.takeDisplayChanges();
    }
    state.counters["journal lines/tick"]
        = benchmark::Counter(static_cast<double>(lines) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TickAutomatic);

// Ticks with the plant standing still: the status bar and readouts only.
void BM_TickIdle(benchmark::State &state)
{
    RunningConsole plant;
    for (auto _ : state) {
        plant.tick();
        (void)plant.console.takeDisplayChanges();
    }
}
BENCHMARK(BM_TickIdle);

// A week (604,800 ticks) of the automatic cycle through the rbu-sim binary,
// its journal written to a file.
void BM_SimulatedWeekThroughRbuSim(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(u"week.rbu"_s);
    const QString journal = dir.filePath(u"journal.txt"_s);
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the week's script");
            return;
        }
        file.write(rbu::test::automaticScript(rbu::test::TicksPerWeek).text);
    }
    const QStringList arguments{
        u"--locale"_s, u"ru_RU"_s, u"--start"_s, u"2026-12-14T00:00:00"_s, script};
    for (auto _ : state) {
        QProcess sim;
        sim.setStandardOutputFile(journal);
        sim.start(QFile::decodeName(RBU_SIM), arguments);
        if (!sim.waitForFinished(-1) || sim.exitStatus() != QProcess::NormalExit
            || sim.exitCode() != 0) {
            state.SkipWithError("rbu-sim failed");
            return;
        }
    }
    QFile out(journal);
    state.counters["journal MB"] = static_cast<double>(out.size()) / 1e6;
    state.counters["ticks"] = rbu::test::TicksPerWeek;
}
BENCHMARK(BM_SimulatedWeekThroughRbuSim)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
