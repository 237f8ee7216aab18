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
    bool contains(qint64 utcMs) const
    {
        return (!fromMs || utcMs >= *fromMs) && (!toMs || utcMs < *toMs);
    }
};

} // namespace rbu::report
