/*
 * Runs the console core through an automatic shift and writes what the window would record: a
 * startat line, each click and a tickat line per tick. Each tick's clocks come from the plan. When
 * a BunkerEmptied fact appears, the operator's answer is scheduled answerAfter ticks later, and
 * each alarm's span is taken from the core's cementAlarm.
 */
#include "shiftrecording.h"

#include "console.h"
#include "events.h"
#include "recording.h"

#include <QLocale>

namespace rbu::test
{

ShiftRecording automaticShift(const ShiftPlan &plan)
{
    const QLocale locale(QLocale::Russian, QLocale::Russia);
    ConsoleCore console(locale, Monotonic{0});
    console.FormCreate();
    ShiftRecording out;
    out.text = sim::startAtLine(plan.start, locale).toUtf8() + '\n';
    const auto clickOn = [&console, &out](const char *name) {
        (void)click(console, QString::fromLatin1(name));
        out.text += QByteArray("click ") + name + '\n';
    };
    clickOn("StartingPanel");
    std::uint64_t cursor = 0;
    int answerAt = -1;
    for (int t = 1; t <= plan.ticks; ++t) {
        const qint64 ahead = plan.wallAhead ? plan.wallAhead(t) : 0;
        // Tick 3 that fires 200 ms late reads 3200 ms monotonic; the wall clock adds wallAhead on
        // top.
        const qint64 monotonic = qint64{t} * 1000 + (plan.late ? plan.late(t) : 0);
        const ClockReading reading{plan.start.addMSecs(monotonic + ahead), Monotonic{monotonic}};
        console.TimerTimer(reading);
        out.text += sim::tickAtLine(reading).toUtf8() + '\n';
        for (const Fact &fact : console.facts().since(cursor))
            if (fact.kind == FactKind::BunkerEmptied && answerAt < 0) {
                answerAt = t + plan.answerAfter;
                ++out.emptyBunkers;
                out.alarms.emplace_back(t, -1);
            }
        if (t == answerAt) {
            clickOn(
                console.state().CmntBunkNo == 0 ? "CmntBunk2LavelPanel" : "CmntBunk1LavelPanel");
            clickOn("CementStartPanel");
            out.answersOnAFullDose += console.state().Dosing[CementChannel] ? 0 : 1;
            (void)console.facts().since(cursor);
            answerAt = -1;
        }
        // The open alarm, marked -1, closes on the first tick the core no longer reports it.
        if (!out.alarms.empty() && out.alarms.back().second < 0 && !console.facts().cementAlarm())
            out.alarms.back().second = t;
        (void)console.takeJournalLines();
    }
    return out;
}

} // namespace rbu::test
