/*
 * Keeps the facts of the current tick and folds each into running totals as it is recorded. Serial
 * numbers stay continuous across ticks, so a reader's cursor resumes where it stopped.
 */
#include "facts.h"

#include <algorithm>

namespace rbu
{

namespace
{
// Maps dispenser 1 to 3 onto slots 0 to 2; dispenser 0 wraps to a huge index, which at() rejects
// by throwing.
std::size_t slotOf(int dispenser) { return static_cast<std::size_t>(dispenser - 1); }
} // namespace

void FactLog::record(const Fact &fact)
{
    kept.push_back(fact);
    switch (fact.kind) {
    case FactKind::BunkerEmptied:
        ++sum.bunkersEmptied;
        alarm = true;
        break;
    case FactKind::CementRestarted:
        alarm = false;
        break;
    case FactKind::DischargeStep:
        sum.dischargedKg.at(slotOf(fact.dispenser)) += fact.kg;
        break;
    case FactKind::ScaleEmptied:
        ++sum.doses.at(slotOf(fact.dispenser));
        break;
    case FactKind::LoadCounted:
        ++sum.loads;
        break;
    case FactKind::BatchShipped:
        ++sum.batches;
        break;
    case FactKind::DoseWeighed:
    case FactKind::MixerClosed:
        break;
    }
}

void FactLog::startTick()
{
    // Advancing by the count dropped keeps serials continuous: 5 facts kept from serial 10 make
    // the next fact 15.
    firstSerial += kept.size();
    kept.clear();
}

std::span<const Fact> FactLog::since(std::uint64_t &cursor) const
{
    // With firstSerial 15 and 3 facts kept, cursor 12 gets all 3 and moves to 18; cursor 18 then
    // gets none.
    const std::uint64_t from = std::max(cursor, firstSerial) - firstSerial;
    cursor = firstSerial + kept.size();
    if (from >= kept.size())
        return {};
    return std::span<const Fact>(kept).subspan(static_cast<std::size_t>(from));
}

} // namespace rbu
