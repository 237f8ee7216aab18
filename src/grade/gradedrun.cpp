/*
 * Adapts the console's events to the grader. start fixes the run's zero moment and hands the
 * grader the console as it stands; taken keeps the latest tick's clock and turns clicks and
 * double-clicks into presses; refused reports a press the console did not take. report passes each
 * event with the facts read through the shared cursor, and keeps the moment in last, which finish
 * scores up to when the span never ended.
 */
#include "gradedrun.h"

namespace rbu::grade
{

void GradedRun::start(const ConsoleCore &console, const QDateTime &wall, long long line)
{
    isStarted = true;
    currentWall = wall;
    last = Moment{0, wall, line};
    grader.start(console, last);
    // What the console did before the run is not the run's.
    static_cast<void>(console.facts().since(cursor));
}

void GradedRun::taken(const ConsoleCore &console, const sim::ScriptEvent &event,
    const QStringList &journal, long long line)
{
    // Only ticks move the run's clock, so presses and sets are stamped with the latest tick's
    // time.
    if (event.kind == sim::ScriptEvent::Kind::Tick) {
        currentMs = event.reading.monotonic.count();
        currentWall = event.reading.wall;
    }
    if (grader.over())
        return;
    const Moment now{currentMs, currentWall, line};
    // A tick, or a start condition or event the instructor set: no press.
    if (event.kind == sim::ScriptEvent::Kind::Tick || event.kind == sim::ScriptEvent::Kind::Set) {
        report(console, now, nullptr, journal);
        return;
    }
    // Anything that is neither a tick nor a set is graded as a press: a double-click as
    // DoubleClick, every other kind as Click.
    const PressEvent press{event.kind == sim::ScriptEvent::Kind::DoubleClick
            ? Press::Kind::DoubleClick
            : Press::Kind::Click,
        event.name, event.delivered};
    report(console, now, &press, journal);
}

void GradedRun::refused(
    const ConsoleCore &console, Press::Kind kind, const QString &name, long long line)
{
    if (grader.over())
        return;
    // A refused press carries delivered false and no journal lines.
    const PressEvent press{kind, name, false};
    report(console, Moment{currentMs, currentWall, line}, &press, {});
}

void GradedRun::report(const ConsoleCore &console, const Moment &now, const PressEvent *press,
    const QStringList &journal)
{
    grader.event(console, now, press, console.facts().since(cursor), journal);
    last = now;
}

} // namespace rbu::grade
