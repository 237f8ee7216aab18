// The empty cement bunker's alarms of all the recordings, in the order they
// began.
#pragma once

#include "moment.h"
#include "spool.h"

#include <functional>
#include <optional>
#include <vector>

namespace rbu::report
{

struct Alarm {
    Moment began;
    int bunker = 1;
    std::optional<Moment> ended; // none: still open at the end
    Moment lastSeen; // the end of the recording or the period, for an open one
    // Whole seconds between the two times as the report prints them.
    qint64 seconds() const
    {
        const auto second
            = [](const Moment &m) { return m.utcMs / 1000 - (m.utcMs % 1000 < 0 ? 1 : 0); };
        return second(ended ? *ended : lastSeen) - second(began);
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

// The alarms of the period, in the order they began: one that ends after the
// period is shown open at its end.
void forEachAlarmIn(
    const AlarmLog &alarms, const Period &period, const std::function<void(const Alarm &)> &visit);

} // namespace rbu::report
