#include "figures.h"

#include <algorithm>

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
    if (lines.isEmpty() || !period.contains(current))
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
        cutAlarmAtPeriodEnd(*openAlarm, monotonicMs);
    }
}

// An alarm that stands when the period ends is shown open at the period's
// end, its length up to the first tick at or past it.
void RecordingTally::cutAlarmAtPeriodEnd(Alarm &alarm, qint64 monotonicMs)
{
    const std::optional<Moment> end = period.endAt(current.offsetSeconds);
    if (!end || !period.atOrAfterEnd(current))
        return;
    alarm.lastSeen = *end;
    alarm.endMonotonicMs = monotonicMs;
    alarmCut = true;
}

void RecordingTally::readFacts(const ConsoleCore &core)
{
    const bool inPeriod = period.contains(current);
    const qint64 monotonicMs = core.state().CurMonotonic.count();
    for (const Fact &fact : core.facts().since(factCursor)) {
        // The gate closed on what the mixer held: a batch, if the next fact
        // ships one; else it went into none.
        if (mixerClosing && fact.kind != FactKind::BatchShipped)
            mixer = {};
        mixerClosing = fact.kind == FactKind::MixerClosed;
        followAlarm(fact, monotonicMs);
        fillMixer(fact, inPeriod);
        if (inPeriod)
            count(fact);
    }
    if (mixerClosing) {
        mixer = {};
        mixerClosing = false;
    }
}

void RecordingTally::count(const Fact &fact)
{
    const auto slot = static_cast<std::size_t>(fact.dispenser - 1);
    switch (fact.kind) {
    case FactKind::DischargeStep:
        add([slot, &fact](PlantFigures &f) { f.dispensers.at(slot).kg += fact.kg; });
        figures.time.addKg(current.localMs(), slot, fact.kg);
        break;
    case FactKind::ScaleEmptied:
        add([slot](PlantFigures &f) { ++f.dispensers.at(slot).doses; });
        break;
    case FactKind::LoadCounted:
        add([](PlantFigures &f) { ++f.loads; });
        break;
    case FactKind::BatchShipped:
        add([](PlantFigures &f) { ++f.batches; });
        figures.time.addBatch(current.localMs());
        if (!figures.firstBatch)
            figures.firstBatch = current;
        figures.lastBatch = current;
        if (figures.batchMoments.size() < Figures::MostBatchMoments)
            figures.batchMoments.push_back(current.localMs());
        break;
    case FactKind::BunkerEmptied:
    case FactKind::CementRestarted:
    case FactKind::DoseWeighed:
    case FactKind::MixerClosed:
        break;
    }
}

// Each batch's composition: the discharge steps and loads since the mixer's
// gate last closed.
void RecordingTally::fillMixer(const Fact &fact, bool inPeriod)
{
    switch (fact.kind) {
    case FactKind::DischargeStep: {
        const auto slot = static_cast<std::size_t>(fact.dispenser - 1);
        if (!mixer.began)
            mixer.began = current;
        mixer.kg.at(slot) += fact.kg;
        mixer.beganBeforePeriod = mixer.beganBeforePeriod || period.beforeStart(current);
        if (inPeriod)
            mixer.kgInPeriod.at(slot) += fact.kg;
        mixer.touchedPeriod = mixer.touchedPeriod || inPeriod;
        break;
    }
    case FactKind::LoadCounted:
        ++mixer.loads;
        mixer.loadsInPeriod += inPeriod ? 1 : 0;
        mixer.touchedPeriod = mixer.touchedPeriod || inPeriod;
        break;
    case FactKind::BatchShipped:
        shipBatch();
        break;
    case FactKind::ScaleEmptied:
    case FactKind::BunkerEmptied:
    case FactKind::CementRestarted:
    case FactKind::DoseWeighed:
    case FactKind::MixerClosed:
        break;
    }
}

// A batch that left the mixer in the period is a finished one, even if it
// began before; one begun in the period and shipped after it is listed
// marked, and counts as no finished batch of the period.
void RecordingTally::shipBatch()
{
    const bool inPeriod = period.contains(current);
    if (inPeriod || (mixer.touchedPeriod && period.atOrAfterEnd(current))) {
        BatchTicket ticket{mixer.began.value_or(current), current, mixer.loads, mixer.kg,
            BatchTicket::Split::None};
        if (!inPeriod)
            ticket.split = BatchTicket::Split::ShippedAfter;
        else if (mixer.beganBeforePeriod)
            ticket.split = BatchTicket::Split::BeganBefore;
        figures.batches.shipped(ticket);
    }
    if (inPeriod) {
        FinishedBatches &f = recipe.finished;
        for (std::size_t i = 0; i < DispenserCount; ++i) {
            f.kg.at(i) += mixer.kg.at(i);
            f.kgInPeriod.at(i) += mixer.kgInPeriod.at(i);
        }
        f.loads += mixer.loads;
        f.loadsInPeriod += mixer.loadsInPeriod;
    }
    mixer = {};
    mixerClosing = false;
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
