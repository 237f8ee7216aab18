#include "testconsole.h"

namespace rbu::test
{

TestConsole::TestConsole(const QLocale &locale, const QDateTime &startTime)
    : console(locale, Monotonic{0}), start(startTime)
{
    console.FormCreate();
}

void TestConsole::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        elapsedMs += 1000;
        ++tickCount;
        console.TimerTimer({start.addMSecs(elapsedMs + wallOffsetMs), Monotonic{elapsedMs}});
    }
}

void TestConsole::collect() { all += console.takeJournalLines(); }

const QStringList &TestConsole::journal()
{
    collect();
    return all;
}

QStringList TestConsole::newLines()
{
    collect();
    const QStringList fresh = all.sliced(seen);
    seen = all.size();
    return fresh;
}

} // namespace rbu::test
