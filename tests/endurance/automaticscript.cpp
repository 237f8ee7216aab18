/*
 * Builds the automatic-run script by running a console for the given number of ticks, a monotonic
 * second each, and answering every out-of-cement stop it meets. Ticks between answers are written
 * as one `tick` count, and the script ends with the final readings.
 */
#include "automaticscript.h"

#include "console.h"

#include <QLocale>

#include <algorithm>

namespace rbu::test
{

namespace
{
// True when any journal line taken since the last check ends with the out-of-cement message.
bool ranOutOfCement(const QStringList &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(),
        [](const QString &line) { return line.endsWith(u"НЕТ ЦЕМЕНТА"); });
}
} // namespace

AutomaticScript automaticScript(int ticks)
{
    ConsoleCore console(QLocale::c(), Monotonic{0});
    console.FormCreate();
    console.StartingPanelClick();

    AutomaticScript script;
    script.ticks = ticks;
    script.text = "# Automatic batching, " + QByteArray::number(ticks)
        + " ticks; every empty bunker answered.\nclick StartingPanel\n";
    int pendingTicks = 0;
    for (int t = 1; t <= ticks; ++t) {
        // The wall clock plays no part in the cycle: only the monotonic one.
        console.TimerTimer({QDateTime(), Monotonic{qint64{t} * 1000}});
        ++pendingTicks;
        if (!ranOutOfCement(console.takeJournalLines()))
            continue;
        // A CmntBunkNo of 0 picks bunker 2, and any other value bunker 1.
        const bool toBunker2 = console.state().CmntBunkNo == 0;
        if (toBunker2)
            console.CmntBunk2LavelPanelClick();
        else
            console.CmntBunk1LavelPanelClick();
        console.CementStartPanelClick();
        (void)console.takeJournalLines();
        ++script.emptyBunkers;
        // Stops at ticks 5 and 12 write `tick 5`, then `tick 7`.
        script.text += "tick " + QByteArray::number(pendingTicks) + '\n';
        script.text += toBunker2 ? "click CmntBunk2LavelPanel\n" : "click CmntBunk1LavelPanel\n";
        script.text += "click CementStartPanel\n";
        pendingTicks = 0;
    }
    // The ticks after the last stop still have to be replayed.
    if (pendingTicks > 0)
        script.text += "tick " + QByteArray::number(pendingTicks) + '\n';
    for (const char *reading : FinalReadings)
        script.text += "get " + QByteArray(reading) + '\n';
    return script;
}

} // namespace rbu::test
