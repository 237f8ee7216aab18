/*
 * Turns a Moment into text: a fixed 17-character local-time form built by hand from the civil
 * date, an ISO 8601 form through QDateTime, and back from a QDateTime.
 */
#include "moment.h"

#include "calendar.h"
#include "recording.h"

namespace rbu::report
{

using namespace Qt::StringLiterals;

Moment::Text Moment::characters() const
{
    const qint64 local = localMs();
    // Days are floored, so times before 1970 land on the right day: a local time of -1 ms gives
    // day -1 and second 86399.
    const qint64 days = floorDiv(local, MsPerDay);
    const auto second = static_cast<int>((local - days * MsPerDay) / 1000);
    const CivilDate date = civilFromDays(days);
    Text out{};
    const auto put = [&out](std::size_t at, int n, char after) {
        // Writes two digits of n, with the separator after them; the last call, at 15, fills the
        // final two characters and writes no separator.
        out[at] = static_cast<char>('0' + n / 10 % 10);
        out[at + 1] = static_cast<char>('0' + n % 10);
        if (at + 2 < out.size())
            out[at + 2] = after;
    };
    put(0, date.day, '.');
    put(3, date.month, '.');
    put(6, date.year % 100, ' ');
    put(9, second / 3600, ':');
    put(12, second / 60 % 60, ':');
    put(15, second % 60, ' ');
    return out;
}

QString Moment::text() const
{
    const Text chars = characters();
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString Moment::isoText() const
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, offsetSeconds)
               .toString(u"yyyy-MM-dd'T'HH:mm:ss"_s)
        + sim::utcOffsetText(offsetSeconds);
}

Moment Moment::of(const QDateTime &dateTime)
{
    return {dateTime.toMSecsSinceEpoch(), dateTime.offsetFromUtc()};
}

} // namespace rbu::report
