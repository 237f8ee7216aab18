// Moments of a recording and the period a report covers. A moment is what
// the window's wall clock read at a tick: the instant, with the offset from
// UTC the window showed it in.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace rbu::report
{

struct Moment {
    qint64 utcMs = 0;
    int offsetSeconds = 0; // local time minus UTC
    QString text() const; // dd.mm.yy HH:MM:SS
    using Text = std::array<char, 17>;
    Text characters() const; // the same, as ASCII
    // yyyy-MM-ddTHH:mm:ss+HH:MM: ISO 8601 with its offset, for programs.
    QString isoText() const;
    qint64 localMs() const { return utcMs + qint64{offsetSeconds} * 1000; }
    static Moment of(const QDateTime &dateTime);
};

// A bound of the period (period.h reads it from --from and --to): a local
// date and time as the recordings' clocks show it, each at its own offset
// from UTC, or an instant, written with its offset.
struct PeriodBound {
    qint64 ms = 0; // the local time as milliseconds since 1970-01-01 of its clock, or the instant
    std::optional<int> offsetSeconds; // none: each recording's local time
    // Whether a moment of a recording comes before the bound.
    bool isAfter(const Moment &moment) const;
    // The bound as a moment of a recording whose clock is that far from UTC.
    Moment at(int recordingOffsetSeconds) const;
};

// --from inclusive, --to exclusive; either may be open. On a night the
// clocks go back, a period of local times takes both of each repeated hour.
struct Period {
    std::optional<PeriodBound> from;
    std::optional<PeriodBound> to;
    bool contains(const Moment &moment) const
    {
        return !beforeStart(moment) && !atOrAfterEnd(moment);
    }
    bool beforeStart(const Moment &moment) const { return from && from->isAfter(moment); }
    bool atOrAfterEnd(const Moment &moment) const { return to && !to->isAfter(moment); }
    bool bounded() const { return from || to; }
    // A bound as a moment of a recording whose clock is that far from UTC.
    std::optional<Moment> startAt(int offsetSeconds) const
    {
        return from ? std::optional<Moment>(from->at(offsetSeconds)) : std::nullopt;
    }
    std::optional<Moment> endAt(int offsetSeconds) const
    {
        return to ? std::optional<Moment>(to->at(offsetSeconds)) : std::nullopt;
    }
};

} // namespace rbu::report
