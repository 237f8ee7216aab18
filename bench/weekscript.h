// The scenario of a week of automatic operation: the common start, then ticks,
// and after every out-of-cement stop the operator's answer (select the other
// bunker, restart the cement dispenser). Worked out by running the console, so
// that the script reacts to the stops where they really happen.
#pragma once

#include <QByteArray>

namespace rbu::bench
{

inline constexpr int TicksPerWeek = 7 * 24 * 60 * 60;

QByteArray automaticWeekScript(int ticks = TicksPerWeek);

} // namespace rbu::bench
