/*
 * Runs a ConsoleCore on two clocks kept here: each tick hands the core a wall time (start plus
 * elapsed plus any wall shift) and a monotonic count of elapsed milliseconds. The journal lines
 * the core yields are appended to one list, and newLines() reads that list from a cursor.
 */
#include "testconsole.h"

#include "query.h"

#include <QTime>

namespace rbu::test
{

using namespace Qt::StringLiterals;

TestConsole::TestConsole(const QLocale &locale, const QDateTime &startTime)
    : console(locale, Monotonic{0}), start(startTime)
{
    console.FormCreate();
}

void TestConsole::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        elapsedMs += 1000;
        ++tickCount;
        // Example: after advance(500) and two ticks, elapsedMs is 2500, so the wall time is the
        // start plus 2.5 s plus whatever shiftWallClock added, while the monotonic value stays
        // 2500.
        console.TimerTimer({start.addMSecs(elapsedMs + wallOffsetMs), Monotonic{elapsedMs}});
    }
}

void TestConsole::collect() { all += console.takeJournalLines(); }

const QStringList &TestConsole::journal()
{
    collect();
    return all;
}

QStringList TestConsole::newLines()
{
    collect();
    QStringList fresh = all.sliced(seen);
    seen = all.size();
    return fresh;
}

QStringList TestConsole::tickLines()
{
    tick();
    return newLines();
}

Delivery TestConsole::click(QStringView name) { return rbu::click(console, name); }

Delivery TestConsole::doubleClick(QStringView name) { return rbu::doubleClick(console, name); }

QString TestConsole::get(QStringView expression) const
{
    const std::optional<Value> value = query(console, expression);
    if (!value)
        return u"<none>"_s;
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // Each alternative of Value is tested in turn; whatever is not bool, int, Weight,
            // QString or Color falls through to bevelName.
            if constexpr (std::is_same_v<T, bool>)
                return v ? u"true"_s : u"false"_s;
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, Weight>)
                return QString::number(v.kg);
            else if constexpr (std::is_same_v<T, QString>)
                return u'"' + v + u'"';
            else if constexpr (std::is_same_v<T, Color>)
                return colorName(v);
            else
                return bevelName(v);
        },
        *value);
}

QString TestConsole::look(Component panel) const
{
    const ComponentState &c = console.display()[panel];
    const bool raised = c.bevelInner == Bevel::bvRaised;
    const bool sunken = c.bevelInner == Bevel::bvLowered;
    // Only enabled and raised reads as active, and only disabled and sunken as inactive; a bevel
    // that is neither raised nor lowered reads as flat.
    if (c.enabled && raised)
        return u"active"_s;
    if (!c.enabled && sunken)
        return u"inactive"_s;
    if (raised)
        return u"raised, disabled"_s;
    if (sunken)
        return u"sunken, enabled"_s;
    return c.enabled ? u"flat, enabled"_s : u"flat, disabled"_s;
}

QString stampOfTick(int tick)
{
    if (tick == 0)
        return u"00:00:00"_s;
    // Example: tick 75 gives 08:00:00 plus 75 seconds, 08:01:15.
    return QTime(8, 0).addSecs(tick).toString(u"HH:mm:ss"_s);
}

QString lineAt(int tick, const QString &message) { return stampOfTick(tick) + u": "_s + message; }

QStringList linesAt(int tick, const QStringList &messages)
{
    QStringList lines;
    for (const QString &m : messages)
        lines.append(lineAt(tick, m));
    return lines;
}

} // namespace rbu::test
