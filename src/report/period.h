// The period of a report as --from and --to give it: a local date and time,
// read as the recordings' clocks showed it (each at its own offset from UTC,
// as its journal stamps), or an instant written with its offset. What the
// console showed at 08:00 is counted from 08:00 on whatever machine the report
// is made.
#pragma once

#include "moment.h"

#include <QString>

#include <variant>

namespace rbu::report
{

// YYYY-MM-DDTHH:MM:SS[.zzz][+HH:MM], or why it is not one (the text to append
// to the error message).
std::variant<PeriodBound, QString> parsePeriodBound(const QString &text);

// Whether --to comes after --from, where the two can be compared (both local
// times, or both instants).
bool endsAfterStart(const Period &period);

// The bound as the header shows it: its date and time, and the offset it was
// written with.
QString boundText(const PeriodBound &bound);
// Whether the period reads local times of the recordings.
bool readsLocalTimes(const Period &period);

} // namespace rbu::report
