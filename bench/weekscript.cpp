/*
 * Writes the week's script by running a console core tick by tick, with t-second monotonic times
 * and no wall time. When a journal line reports no cement, the operator's answer is applied to the
 * console and written to the script. Ticks between stops are gathered into one "tick N" line.
 */
#include "weekscript.h"

#include "console.h"

#include <QLocale>

namespace rbu::bench
{

using namespace Qt::StringLiterals;

QByteArray automaticWeekScript(int ticks)
{
    ConsoleCore console(QLocale::c(), Monotonic{0});
    console.FormCreate();
    console.StartingPanelClick();

    QByteArray script = "# A week of automatic batching.\nclick StartingPanel\n";
    int pendingTicks = 0;
    for (int t = 1; t <= ticks; ++t) {
        console.TimerTimer({QDateTime(), Monotonic{qint64{t} * 1000}});
        ++pendingTicks;
        const QStringList lines = console.takeJournalLines();
        const bool outOfCement = std::any_of(lines.cbegin(), lines.cend(),
            [](const QString &line) { return line.endsWith(u"НЕТ ЦЕМЕНТА"); });
        if (!outOfCement)
            continue;
        // Bunker number 0 gets a switch to bunker 2; any other number gets a switch to bunker 1.
        const bool toBunker2 = console.state().CmntBunkNo == 0;
        if (toBunker2)
            console.CmntBunk2LavelPanelClick();
        else
            console.CmntBunk1LavelPanelClick();
        console.CementStartPanelClick();
        script += "tick " + QByteArray::number(pendingTicks) + '\n';
        script += toBunker2 ? "click CmntBunk2LavelPanel\n" : "click CmntBunk1LavelPanel\n";
        script += "click CementStartPanel\n";
        pendingTicks = 0;
    }
    // Ticks after the last stop, or all of them if none stopped.
    if (pendingTicks > 0)
        script += "tick " + QByteArray::number(pendingTicks) + '\n';
    script += "get BatchCount\n";
    return script;
}

} // namespace rbu::bench
