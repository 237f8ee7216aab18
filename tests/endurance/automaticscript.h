// The scenario of a long run of automatic operation: the common start, then
// ticks, and after every out-of-cement stop the operator's answer (select the
// other bunker, restart the cement dispenser). Worked out by running the
// console, so that the script reacts to the stops where they really happen.
// The benchmarks replay a week of it through rbu-sim; the endurance tests a
// day, a week and a month.
#pragma once

#include <QByteArray>

namespace rbu::test
{

inline constexpr int TicksPerDay = 24 * 60 * 60;
inline constexpr int TicksPerWeek = 7 * TicksPerDay;
inline constexpr int TicksPerMonth = 30 * TicksPerDay;

// What the script ends by reading back, one `get` each, in this order.
inline constexpr const char *FinalReadings[]
    = {"BatchCount", "PlumpCount[1]", "PlumpCount[2]", "PlumpCount[3]", "PlumpCount[4]",
        "DoseReady[1]", "DoseReady[2]", "DoseReady[3]", "Unloading[1]", "Unloading[2]",
        "Unloading[3]", "MixerBoltTimed", "AutoRegim", "MemoJournal.Lines.Count"};

struct AutomaticScript {
    QByteArray text;
    int ticks = 0;
    int emptyBunkers = 0; // out-of-cement stops the operator answers
};

AutomaticScript automaticScript(int ticks);

} // namespace rbu::test
