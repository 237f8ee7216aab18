/*
 * Keeps ended alarms in a heap ordered by start until no alarm still open began before them, then
 * flattens each into a nine-number record appended to the spool. `forEach` rebuilds alarms from
 * those records in the order they were written, and `forEachAlarmIn` keeps only those that touch a
 * period. Callers report each alarm through `ended()` and then call `release()` with the earliest
 * start among the open ones; released alarms therefore come out in start order.
 */
#include "alarmlog.h"

#include <algorithm>
#include <array>
#include <limits>

namespace rbu::report
{

namespace
{
// "Greater" as the heap's comparison turns the standard max-heap into a min-heap, so
// `held.front()` is always the alarm that began earliest.
bool beganLater(const Alarm &a, const Alarm &b) { return a.began.utcMs > b.began.utcMs; }
// Written in field 3 for an alarm with no end; `forEach` turns it back into an empty `ended`.
constexpr double NoMoment = std::numeric_limits<double>::lowest();
// The record's layout is shared by `release` and `forEach`; a field added to one must be added to
// the other at the same index.
constexpr std::size_t RecordSize = 9;
} // namespace

void AlarmLog::ended(const Alarm &alarm)
{
    held.push_back(alarm);
    std::push_heap(held.begin(), held.end(), beganLater);
}

void AlarmLog::release(std::optional<qint64> openSince)
{
    // The comparison is strict, so an alarm that began in the same millisecond as the earliest
    // open one stays held; with no `openSince` the heap is emptied.
    while (!held.empty() && (!openSince || held.front().began.utcMs < *openSince)) {
        std::pop_heap(held.begin(), held.end(), beganLater);
        // After `pop_heap` the earliest alarm sits at the back; the reference stays valid until
        // the `pop_back` below.
        const Alarm &a = held.back();
        const auto n = [](auto v) { return static_cast<double>(v); };
        // An open alarm writes 0 as its end offset, which `forEach` ignores because field 3 is
        // NoMoment.
        const std::array<double, RecordSize> record{n(a.began.utcMs), n(a.began.offsetSeconds),
            n(a.bunker), a.ended ? n(a.ended->utcMs) : NoMoment,
            n(a.ended ? a.ended->offsetSeconds : 0), n(a.lastSeen.utcMs),
            n(a.lastSeen.offsetSeconds), n(a.beganMonotonicMs), n(a.endMonotonicMs)};
        spool.append(record);
        held.pop_back();
    }
}

void AlarmLog::forEach(const std::function<void(const Alarm &)> &visit) const
{
    spool.forEach([&visit](std::span<const double> f) {
        // A record of any other length is skipped silently.
        if (f.size() != RecordSize)
            return;
        const auto ms = [](double v) { return static_cast<qint64>(v); };
        const auto seconds = [](double v) { return static_cast<int>(v); };
        Alarm a;
        a.began = {ms(f[0]), seconds(f[1])};
        a.bunker = seconds(f[2]);
        if (f[3] != NoMoment)
            a.ended = Moment{ms(f[3]), seconds(f[4])};
        a.lastSeen = {ms(f[5]), seconds(f[6])};
        a.beganMonotonicMs = ms(f[7]);
        a.endMonotonicMs = ms(f[8]);
        visit(a);
    });
}

void forEachAlarmIn(
    const AlarmLog &alarms, const Period &period, const std::function<void(const Alarm &)> &visit)
{
    alarms.forEach([&period, &visit](const Alarm &alarm) {
        const Moment &end = alarm.ended ? *alarm.ended : alarm.lastSeen;
        // An alarm is dropped when it began at or after the period's end, or when its end (its
        // last sighting, if open) lies before the period's start; one that straddles a bound is
        // kept whole.
        if (period.atOrAfterEnd(alarm.began) || period.beforeStart(end))
            return;
        visit(alarm);
    });
}

} // namespace rbu::report
