/*
 * Sums kilograms and batches into bins keyed by their floored local start. When a new bin would
 * push the count past MostBins, widen moves to the next width, re-floors every start and merges
 * the bins that share one. The cached last pointer is dropped because widen replaces the map.
 */
#include "timebins.h"

#include "calendar.h"

namespace rbu::report
{

namespace
{
constexpr qint64 MsPerMinute = 60'000;
} // namespace

qint64 TimeBins::widthMs() const { return WidthsMinutes.at(width) * MsPerMinute; }

TimeBins::Bin &TimeBins::at(qint64 localMs)
{
    const qint64 start = floorDiv(localMs, widthMs()) * widthMs();
    if (last && start == lastStart)
        return *last;
    // At the widest width there is nothing left to widen into, so bins keep being added past
    // MostBins.
    if (byStart.size() >= MostBins && !byStart.contains(start)
        && width + 1 < WidthsMinutes.size()) {
        widen();
        return at(localMs);
    }
    lastStart = start;
    last = &byStart[start];
    return *last;
}

void TimeBins::widen()
{
    ++width;
    std::map<qint64, Bin> wider;
    for (const auto &[start, bin] : byStart) {
        Bin &into = wider[floorDiv(start, widthMs()) * widthMs()];
        for (std::size_t i = 0; i < DispenserCount; ++i)
            into.kg.at(i) += bin.kg.at(i);
        into.batches += bin.batches;
    }
    byStart = std::move(wider);
    last = nullptr;
}

} // namespace rbu::report
