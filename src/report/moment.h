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

// --from inclusive, --to exclusive; either may be open.
struct Period {
    std::optional<qint64> fromMs;
    std::optional<qint64> toMs;
    bool contains(const Moment &moment) const
    {
        return !beforeStart(moment) && !atOrAfterEnd(moment);
    }
    bool beforeStart(const Moment &moment) const { return fromMs && moment.utcMs < *fromMs; }
    bool atOrAfterEnd(const Moment &moment) const { return toMs && moment.utcMs >= *toMs; }
    // A bound as a moment of a recording whose clock is that far from UTC.
    std::optional<Moment> startAt(int offsetSeconds) const
    {
        return fromMs ? std::optional<Moment>(Moment{*fromMs, offsetSeconds}) : std::nullopt;
    }
    std::optional<Moment> endAt(int offsetSeconds) const
    {
        return toMs ? std::optional<Moment>(Moment{*toMs, offsetSeconds}) : std::nullopt;
    }
};

} // namespace rbu::report
