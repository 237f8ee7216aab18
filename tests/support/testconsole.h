// A console on a simulated clock for tests: ticks exactly one second apart
// from a fixed start, in a chosen locale, with every journal line kept.
#pragma once

#include "console.h"
#include "events.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace rbu::test
{

class TestConsole
{
public:
    explicit TestConsole(const QLocale &locale = QLocale(QLocale::Russian, QLocale::Russia),
        const QDateTime &start = QDateTime(QDate(2026, 12, 15), QTime(8, 0)));

    ConsoleCore &core() { return console; }
    const ConsoleCore &core() const { return console; }
    PlantState &state() { return console.state(); }
    const PlantState &state() const { return console.state(); }
    const DisplayState &display() const { return console.display(); }

    // n ticks, each 1000 ms after the previous one on both clocks.
    void tick(int n = 1);
    // Moves the wall clock alone (a clock set back or forward).
    void shiftWallClock(qint64 ms) { wallOffsetMs += ms; }
    // Moves both clocks without a tick.
    void advance(qint64 ms) { elapsedMs += ms; }

    int ticks() const { return tickCount; }
    // Every journal line so far, oldest first.
    const QStringList &journal();
    // The journal lines written since the last call.
    QStringList newLines();

    // One tick; the journal lines written since the last newLines() call,
    // this tick's included.
    QStringList tickLines();
    // A click or double-click as the window delivers it.
    Delivery click(QStringView name);
    Delivery doubleClick(QStringView name);

    // The value query() reads for `expression`, as text: true or false,
    // decimal numbers, texts in double quotes, colour and bevel names, and
    // "<none>" when the expression names nothing.
    QString get(QStringView expression) const;
    // How a command panel looks: "active" (enabled, raised), "inactive"
    // (disabled, sunken), or one of the mixed looks "raised, disabled" and
    // "sunken, enabled".
    QString look(Component panel) const;

private:
    void collect();

    ConsoleCore console;
    QDateTime start;
    qint64 elapsedMs = 0;
    qint64 wallOffsetMs = 0;
    int tickCount = 0;
    QStringList all;
    qsizetype seen = 0;
};

// The journal stamp, in ru_RU, of the n-th tick of a console started at
// 08:00:00 with the wall clock untouched. Before the first tick (n = 0) the
// console's time is still zero, which stamps midnight.
QString stampOfTick(int tick);
// A journal line as that tick stamps it.
QString lineAt(int tick, const QString &message);
// The same message stamped with each tick's stamp, in order.
QStringList linesAt(int tick, const QStringList &messages);

} // namespace rbu::test
