// The kilograms of each component and the batches over the period's time, in
// bins of local time: what the charts draw. A bin starts a minute wide and
// the bins widen as the period grows, so that a year of recordings takes no
// more memory than a day.
#pragma once

#include "recipe.h"

#include <QtGlobal>

#include <array>
#include <map>

namespace rbu::report
{

class TimeBins
{
public:
    struct Bin {
        std::array<double, DispenserCount> kg{};
        qint64 batches = 0;
    };

    // Each width divides the next, so that bins merge whole.
    static constexpr std::array<qint64, 9> WidthsMinutes{1, 5, 10, 30, 60, 180, 360, 720, 1440};
    static constexpr std::size_t MostBins = 2048;

    void addKg(qint64 localMs, std::size_t slot, double kg) { at(localMs).kg.at(slot) += kg; }
    void addBatch(qint64 localMs) { ++at(localMs).batches; }

    qint64 widthMs() const;
    // The bins with something in them, by the local time they start at.
    const std::map<qint64, Bin> &bins() const { return byStart; }

private:
    Bin &at(qint64 localMs);
    void widen();

    std::size_t width = 0; // into WidthsMinutes
    std::map<qint64, Bin> byStart;
    // The bin of the latest tick: most ticks fall into the one before.
    qint64 lastStart = 0;
    Bin *last = nullptr;
};

} // namespace rbu::report
