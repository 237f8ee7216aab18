// What happened in the plant, by name. The journal tells the operator in
// words that a bunker ran empty or a batch left; the rooms that count and
// serve the plant (the reports, the Modbus map, the grader) learn the same
// from these facts and totals, never from a journal text or a caption, so
// that a journal line may be reworded without breaking them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rbu
{

enum class FactKind : std::uint8_t {
    // The selected bunker ran out ("НЕТ ЦЕМЕНТА"): the cement dose stopped and
    // the empty-bunker alarm began. `bunker`.
    BunkerEmptied,
    // The operator's cement start on a bunker that has cement, while the
    // alarm stood: the alarm ends with that press, whether the scale then
    // fills or its dose was already full. `bunker`.
    CementRestarted,
    // A terminal switched off with `kg` on the scale of `dispenser` (the
    // journal's "Загружено" line).
    DoseWeighed,
    // One discharge step took `kg` off the scale of `dispenser`: the step's
    // size, or what was left on the step that emptied it.
    DischargeStep,
    // The scale of `dispenser` emptied: a dose is in the mixer.
    ScaleEmptied,
    // One dose of each dispenser is in the mixer: a load.
    LoadCounted,
    // The mixer's gate closed: the loads in the mixer count from 0 again.
    MixerClosed,
    // The gate closed on two loads: a batch left the mixer.
    BatchShipped,
};

struct Fact {
    FactKind kind = FactKind::LoadCounted;
    int dispenser = 0; // 1 cement, 2 water with additive, 3 inert; 0 for none
    int bunker = 0; // 1 or 2 for the bunker facts; 0 for none
    double kg = 0;
};

inline constexpr std::size_t DispenserCount = 3;

// What the plant has done since the console started, summed from the facts.
struct PlantTotals {
    std::array<double, DispenserCount> dischargedKg{}; // taken off each scale
    std::array<std::int64_t, DispenserCount> doses{}; // scales emptied
    std::int64_t loads = 0;
    std::int64_t batches = 0;
    std::int64_t bunkersEmptied = 0;
};

// The facts of the latest tick and of the clicks after it, and the totals of
// all of them. Each fact has a serial number: a reader that keeps a cursor
// and reads after every click and tick sees each fact once. Facts of earlier
// ticks are forgotten when a tick starts, so the log stays small however
// long the console runs.
class FactLog
{
public:
    void record(const Fact &fact);
    void startTick();

    // The facts recorded since `cursor`, which moves past them. A cursor
    // older than the facts kept gets what is kept.
    std::span<const Fact> since(std::uint64_t &cursor) const;

    const PlantTotals &totals() const { return sum; }
    // From a bunker running empty to the cement restart that ends it.
    bool cementAlarm() const { return alarm; }
    // The cement scale's head plate warns that the product ran out: raised
    // with the alarm, taken down when the automatic cycle restarts the
    // cement (in manual mode it stays up).
    bool noProductShown() const { return noProduct; }
    void showNoProduct(bool shown) { noProduct = shown; }

private:
    std::vector<Fact> kept;
    std::uint64_t firstSerial = 0;
    PlantTotals sum;
    bool alarm = false;
    bool noProduct = false;
};

} // namespace rbu
