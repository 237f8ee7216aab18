// Recordings of the automatic cycle as the window writes them (a `startat`
// line, the operator's clicks and a `tickat` line a tick), made by running
// the console core itself, so that the operator's answer to an empty cement
// bunker comes where the bunker really runs out. The report tests use them
// for shifts of hours and for clocks that are set back.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <utility>
#include <vector>

namespace rbu::test
{

struct ShiftPlan {
    // The console's start: the local time with its offset from UTC.
    QDateTime start{QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, 3 * 3600};
    int ticks = 0;
    // Seconds from "НЕТ ЦЕМЕНТА" to the operator's answer: the other bunker
    // selected and the cement started again.
    int answerAfter = 0;
    // What the wall clock reads ahead of the monotonic one at a tick (a clock
    // set back or forward), in milliseconds; none: the clocks keep together.
    std::function<qint64(int tick)> wallAhead;
    // How late the timer fires a tick, in milliseconds, on both clocks.
    std::function<qint64(int tick)> late;
};

struct ShiftRecording {
    QByteArray text;
    int emptyBunkers = 0;
    // The core's empty-bunker alarm (FactLog::cementAlarm, the Modbus map's
    // bit): the tick it rose at and the tick after which it fell (-1: never).
    std::vector<std::pair<int, int>> alarms;
    // Answers whose cement start filled nothing: the bunker ran empty on the
    // tick its dose completed.
    int answersOnAFullDose = 0;
};

ShiftRecording automaticShift(const ShiftPlan &plan);

} // namespace rbu::test
