/*
 * Parses the --from and --to bounds, turns a local bound into an instant for a given recording,
 * compares bounds and formats them for the header. A PeriodBound holds ms as clock time when
 * offsetSeconds is empty, or as UTC when it holds the offset it was written with, and every
 * function here branches on that.
 */
#include "period.h"

#include "calendar.h"
#include "recording.h"

#include <QRegularExpression>

namespace rbu::report
{

using namespace Qt::StringLiterals;

bool PeriodBound::isAfter(const Moment &moment) const
{
    // A bound with an offset is compared with the moment's UTC time, a local one with its local
    // time. The result is true when the moment lies before the bound.
    return (offsetSeconds ? moment.utcMs : moment.localMs()) < ms;
}

Moment PeriodBound::at(int recordingOffsetSeconds) const
{
    // A local bound becomes an instant by subtracting the recording's offset: 08:00 local at
    // +03:00 (10800 s) gives 05:00 UTC.
    return {
        offsetSeconds ? ms : ms - qint64{recordingOffsetSeconds} * 1000, recordingOffsetSeconds};
}

std::variant<PeriodBound, QString> parsePeriodBound(const QString &text)
{
    // Anchored to the very end: a "$" would let a trailing newline through.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(u"(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})"
                                            "(?:\\.(\\d{3}))?(?:([+-])(\\d{2}):(\\d{2}))?"_s));
    QString expected = u" (expected YYYY-MM-DDTHH:MM:SS[.zzz], the local time the "
                       "recordings show, or the same with its offset from UTC: +HH:MM)"_s;
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return expected;
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), m.capturedView(7).isEmpty() ? 0 : number(7));
    // QDate and QTime reject impossible days and times. When there is no offset, groups 9 and 10
    // read as 0 and pass.
    if (!date.isValid() || !time.isValid() || number(9) > 23 || number(10) > 59)
        return expected;
    PeriodBound bound;
    bound.ms = daysFromCivil(date.year(), static_cast<unsigned>(date.month()),
                   static_cast<unsigned>(date.day()))
            * MsPerDay
        + time.msecsSinceStartOfDay();
    if (!m.capturedView(8).isEmpty()) {
        const int offset
            = (m.capturedView(8) == u"-" ? -1 : 1) * (number(9) * 3600 + number(10) * 60);
        bound.offsetSeconds = offset;
        // For 08:00:00+03:00 the clock time 08:00 minus 10 800 000 ms gives 05:00 UTC, with
        // offsetSeconds 10800.
        bound.ms -= qint64{offset} * 1000;
    }
    return bound;
}

bool endsAfterStart(const Period &period)
{
    // A missing bound, or one local bound and one with an offset, cannot be compared, so the
    // period is accepted.
    if (!period.from || !period.to
        || period.from->offsetSeconds.has_value() != period.to->offsetSeconds.has_value())
        return true;
    return period.to->ms > period.from->ms;
}

QString boundText(const PeriodBound &bound)
{
    // A local bound's milliseconds are its clock's: shown as they are.
    const int offset = bound.offsetSeconds.value_or(0);
    const QString shown = Moment{bound.ms, offset}.text();
    return bound.offsetSeconds ? shown + u" UTC"_s + sim::utcOffsetText(offset) : shown;
}

bool readsLocalTimes(const Period &period)
{
    return (period.from && !period.from->offsetSeconds) || (period.to && !period.to->offsetSeconds);
}

} // namespace rbu::report
