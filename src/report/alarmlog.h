// The empty cement bunker's alarms of all the recordings, in the order they
// began.
#pragma once

#include "moment.h"
#include "spool.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace rbu::report
{

// An alarm's stamps are the wall clock's, as the window showed them; its
// length is the monotonic clock's, which a clock set back or forward does
// not move.
struct Alarm {
    Moment began;
    int bunker = 1;
    std::optional<Moment> ended; // none: still open at the end
    Moment lastSeen; // the end of the recording or the period, for an open one
    qint64 beganMonotonicMs = 0;
    qint64 endMonotonicMs = 0; // at `ended`, or at `lastSeen` for an open one
    // Whole seconds, to the nearest: the ticks' milliseconds of jitter aside.
    qint64 seconds() const
    {
        return std::max<qint64>((endMonotonicMs - beganMonotonicMs + 500) / 1000, 0);
    }
};

// The alarms, kept in a temporary file. An alarm is known once it ends, and
// in recordings that overlap one may end after a later one began: the log
// holds the ended ones back until no open alarm began before them.
class AlarmLog
{
public:
    void ended(const Alarm &alarm);
    // Writes out the alarms that began before `openSince` (the earliest
    // start of an alarm still open; none: all of them).
    void release(std::optional<qint64> openSince);
    // Every alarm written out, in order.
    void forEach(const std::function<void(const Alarm &)> &visit) const;
    bool fine() const { return spool.fine(); }
    QString why() const { return spool.why(); }

private:
    NumberSpool spool{QStringLiteral("alarms")};
    std::vector<Alarm> held; // a heap, the earliest start on top
};

// The alarms of the period, in the order they began.
void forEachAlarmIn(
    const AlarmLog &alarms, const Period &period, const std::function<void(const Alarm &)> &visit);

} // namespace rbu::report
