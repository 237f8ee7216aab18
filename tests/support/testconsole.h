// A console on a simulated clock for tests: ticks exactly one second apart
// from a fixed start, in a chosen locale, with every journal line kept.
#pragma once

#include "console.h"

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
    PlantState &state() { return console.state(); }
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

} // namespace rbu::test
