// A console window for the long window tests: on a clock of the test's own
// whose wall time can be set back and forward while the monotonic time only
// moves on, with the process timer stopped so that a tick happens exactly when
// the test asks for one.
#pragma once

#include "widgets/memo.h"
#include "window/frmmain.h"

#include <QTimer>

#include <memory>

namespace rbu::test
{

class SettableClock
{
public:
    explicit SettableClock(const QDateTime &start) : wall(start) { }
    ClockReading now() const { return {wall, Monotonic{elapsedMs}}; }
    // Both clocks move on, as time passes.
    void advance(qint64 ms)
    {
        wall = wall.addMSecs(ms);
        elapsedMs += ms;
    }
    // The wall clock set by hand (or by the time service): the monotonic
    // clock does not notice.
    void setWall(const QDateTime &to) { wall = to; }
    QDateTime wallTime() const { return wall; }

private:
    QDateTime wall;
    qint64 elapsedMs = 0;
};

class WindowRun
{
public:
    explicit WindowRun(const QDateTime &start = QDateTime(QDate(2026, 12, 15), QTime(8, 0)))
        : clock(start), frm(std::make_unique<console::TFrmMain>([this] { return clock.now(); }))
    {
        frm->findChild<QTimer *>(QStringLiteral("Timer"))->stop();
    }

    console::TFrmMain &window() { return *frm; }
    const ConsoleCore &core() const { return frm->core(); }
    SettableClock &wallClock() { return clock; }
    console::Memo *memo(const QString &name) const { return frm->findChild<console::Memo *>(name); }
    console::Memo *journal() const { return memo(QStringLiteral("MemoJournal")); }

    // One tick of the process timer, a second after the previous one.
    void tick()
    {
        clock.advance(1000);
        frm->TimerTimer();
    }

private:
    SettableClock clock;
    std::unique_ptr<console::TFrmMain> frm;
};

} // namespace rbu::test
