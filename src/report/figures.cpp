#include "figures.h"

#include "calendar.h"

namespace rbu::report
{

RecordingTally::RecordingTally(const Moment &start, const ConsoleCore &core, Figures &into,
    ReportSink &journalSink, const Period &reportPeriod)
    : figures(into),
      sink(journalSink),
      period(reportPeriod),
      recipe(into.recipes[loadedRecipe()]),
      current(start)
{
    // What the console did before the replay began is none of the report's.
    (void)core.facts().since(factCursor);
}

void RecordingTally::writeJournal(const QStringList &lines)
{
    if (lines.isEmpty() || !period.contains(current.utcMs))
        return;
    if (!ticked_)
        figures.linesBeforeFirstTick = true;
    for (const QString &line : lines) {
        // The line's stamp is the console's: the report dates the line itself.
        const qsizetype colon = line.indexOf(u": ");
        const QStringView message
            = colon < 0 ? QStringView(line) : QStringView(line).sliced(colon + 2);
        sink.journal({current, message, !ticked_});
    }
}

void RecordingTally::clicked(const ConsoleCore &core, const QStringList &journal)
{
    writeJournal(journal);
    readFacts(core);
}

void RecordingTally::ticked(const ConsoleCore &core, const Moment &when, const QStringList &journal)
{
    current = when;
    ticked_ = true;
    writeJournal(journal);
    readFacts(core);
    const qint64 monotonicMs = core.state().CurMonotonic.count();
    if (openAlarm && !alarmCut) {
        openAlarm->lastSeen = current;
        openAlarm->endMonotonicMs = monotonicMs;
        cutAlarmAtPeriodEnd(monotonicMs);
    }
}

// An alarm that stands when the period ends is shown open at the period's
// end, its length up to the first tick at or past it.
void RecordingTally::cutAlarmAtPeriodEnd(qint64 monotonicMs)
{
    if (!period.toMs || current.utcMs < *period.toMs)
        return;
    openAlarm->lastSeen = {*period.toMs, current.offsetSeconds};
    openAlarm->endMonotonicMs = monotonicMs;
    alarmCut = true;
}

void RecordingTally::readFacts(const ConsoleCore &core)
{
    const bool inPeriod = period.contains(current.utcMs);
    const qint64 monotonicMs = core.state().CurMonotonic.count();
    for (const Fact &fact : core.facts().since(factCursor)) {
        followAlarm(fact, monotonicMs);
        if (!inPeriod)
            continue;
        const auto slot = static_cast<std::size_t>(fact.dispenser - 1);
        switch (fact.kind) {
        case FactKind::DischargeStep:
            add([slot, &fact](PlantFigures &f) { f.dispensers.at(slot).kg += fact.kg; });
            figures.hours[floorDiv(current.localMs(), MsPerHour)].kg.at(slot) += fact.kg;
            break;
        case FactKind::ScaleEmptied:
            add([slot](PlantFigures &f) { ++f.dispensers.at(slot).doses; });
            break;
        case FactKind::LoadCounted:
            add([](PlantFigures &f) { ++f.loads; });
            break;
        case FactKind::BatchShipped:
            shipped();
            break;
        case FactKind::BunkerEmptied:
        case FactKind::CementRestarted:
        case FactKind::DoseWeighed:
        case FactKind::MixerClosed:
            break;
        }
    }
}

void RecordingTally::shipped()
{
    add([](PlantFigures &f) { ++f.batches; });
    ++figures.hours[floorDiv(current.localMs(), MsPerHour)].batches;
    if (figures.batchMoments.size() == Figures::MostBatchMoments)
        figures.batchMomentsFull = true;
    else
        figures.batchMoments.push_back(current.localMs());
}

// The empty cement bunker: from the bunker running empty to the operator's
// cement start on a bunker that has cement, whether the scale then fills or
// its dose was already full. A start on the still empty bunker ends nothing.
void RecordingTally::followAlarm(const Fact &fact, qint64 monotonicMs)
{
    if (fact.kind == FactKind::BunkerEmptied && !openAlarm) {
        openAlarm = Alarm{current, fact.bunker, std::nullopt, current, monotonicMs, monotonicMs};
        alarmCut = false;
    }
    if (fact.kind == FactKind::CementRestarted && openAlarm) {
        if (!alarmCut) {
            openAlarm->ended = current;
            openAlarm->endMonotonicMs = monotonicMs;
        }
        figures.alarms.ended(*openAlarm);
        openAlarm.reset();
    }
}

void RecordingTally::finish()
{
    if (!openAlarm)
        return;
    figures.alarms.ended(*openAlarm);
    openAlarm.reset();
}

} // namespace rbu::report
