// The operational journal is never trimmed: a month of the automatic cycle
// leaves over a million lines in it. Appending a line must cost the same at
// the millionth line as at the first, and each line as little memory as it
// can. Measured on the real window (offscreen, shown), through the journal
// memo's own appendLine.
#include "console.h"
#include "widgets/memo.h"
#include "window/frmmain.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using namespace Qt::StringLiterals;
using rbu::console::Memo;
using rbu::console::TFrmMain;

// Lines as the automatic cycle writes them, with their stamps: the first two
// batches, cycled.
QStringList typicalLines()
{
    rbu::ConsoleCore console(QLocale(QLocale::Russian, QLocale::Russia), rbu::Monotonic{0});
    console.FormCreate();
    console.StartingPanelClick();
    QStringList lines = console.takeJournalLines();
    const QDateTime start(QDate(2026, 12, 15), QTime(8, 0));
    for (int t = 1; t <= 160; ++t) {
        console.TimerTimer({start.addSecs(t), rbu::Monotonic{t * 1000}});
        lines += console.takeJournalLines();
    }
    return lines;
}

const QStringList &lines()
{
    static const QStringList cycle = typicalLines();
    return cycle;
}

const QString &line(std::int64_t i) { return lines()[static_cast<qsizetype>(i % lines().size())]; }

// The lines the journal holds, as its text reads.
std::int64_t linesIn(const Memo &journal)
{
    return journal.document()->isEmpty() ? 0 : journal.toPlainText().count(u'\n') + 1;
}

// The console window on a clock that never moves, its timer stopped: only
// the appends change the journal.
struct ShownWindow {
    std::unique_ptr<TFrmMain> window = std::make_unique<TFrmMain>([] {
        return rbu::ClockReading{QDateTime(QDate(2026, 12, 15), QTime(8, 0)), rbu::Monotonic{0}};
    });
    Memo *journal = window->findChild<Memo *>(u"MemoJournal"_s);

    ShownWindow()
    {
        window->findChild<QTimer *>(u"Timer"_s)->stop();
        window->showNormal();
        window->resize(1000, 700);
        QCoreApplication::processEvents();
    }

    // The journal filled in one go, as a long run would leave it: its lines
    // in paragraphs of Memo::LinesPerParagraph.
    void fill(std::int64_t count) const
    {
        if (count == 0)
            return;
        QString text;
        text.reserve(static_cast<qsizetype>(count) * 52);
        for (std::int64_t i = 0; i < count; ++i) {
            if (i > 0)
                text += i % Memo::LinesPerParagraph == 0 ? QChar(u'\n') : QChar::LineSeparator;
            text += line(i);
        }
        journal->setPlainText(text);
        journal->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
    }
};

// The journal holding nothing, a shift's worth, and a long run's worth of
// lines: appending must cost the same at every size.
void journalSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(0)->Arg(1000)->Arg(100'000)->Arg(1'000'000)->Iterations(2000)->Unit(
        benchmark::kMicrosecond);
}

// One line appended, with the memo's own repaint in the event loop after it
// as after every tick of the window.
void BM_JournalAppend(benchmark::State &state)
{
    ShownWindow shown;
    shown.fill(state.range(0));
    std::int64_t i = state.range(0);
    for (auto _ : state) {
        shown.journal->appendLine(line(i++));
        QCoreApplication::processEvents();
    }
    if (linesIn(*shown.journal) != i)
        state.SkipWithError("the journal lost lines");
    state.counters["lines at start"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_JournalAppend)->Apply(journalSizes);

// The append alone, without the event loop after it.
void BM_JournalAppendOnly(benchmark::State &state)
{
    ShownWindow shown;
    shown.fill(state.range(0));
    std::int64_t i = state.range(0);
    for (auto _ : state)
        shown.journal->appendLine(line(i++));
    QCoreApplication::processEvents();
    if (linesIn(*shown.journal) != i)
        state.SkipWithError("the journal lost lines");
}
BENCHMARK(BM_JournalAppendOnly)->Apply(journalSizes);

long residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : -1;
}

// Resident memory that a million appended lines add, per line.
void BM_JournalMemoryPerLine(benchmark::State &state)
{
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        ShownWindow shown;
        const long before = residentBytes();
        std::int64_t chars = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            shown.journal->appendLine(line(i));
            chars += line(i).size();
            if (i % 1000 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const long after = residentBytes();
        const auto n = static_cast<double>(count);
        state.counters["bytes/line"] = static_cast<double>(after - before) / n;
        state.counters["chars/line"] = static_cast<double>(chars) / n;
        state.counters["lines"] = static_cast<double>(linesIn(*shown.journal));
    }
}
BENCHMARK(BM_JournalMemoryPerLine)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
