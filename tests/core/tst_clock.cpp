// Time in the console: the journal stamps and the status bar follow the wall
// clock as read at each tick, while the two five-second deadlines (the
// collecting conveyor's run-on and the mixer gate's timed close) run on the
// monotonic clock, so that setting the wall clock back or forward neither holds
// them up nor fires them early.
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

namespace
{

enum Event { ConveyorStop, MixerClose };

// Whether the timed event armed earlier has run.
bool fired(const TestConsole &c, int event)
{
    const PlantState &s = c.state();
    return event == ConveyorStop ? !s.TrnsprtOn && !s.TrnsprtStopPending : !s.MixerBoltTimed;
}

constexpr qint64 Hour = qint64{3600} * 1000;

} // namespace

class Clock : public QObject
{
    Q_OBJECT

private slots:
    void deadlinesIgnoreWallClockJumps_data();
    void deadlinesIgnoreWallClockJumps();
    void deadlineArmedBeforeFirstTick();
    void deadlineOnTheTickItselfWaitsOneMore_data();
    void deadlineOnTheTickItselfWaitsOneMore();
    void clicksUseTheTimeOfTheLatestTick();
    void statusBarAcrossMidnight();
};

void Clock::deadlinesIgnoreWallClockJumps_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<qint64>("shift");
    QTest::addColumn<int>("armTick");
    QTest::addColumn<QString>("cementReady"); // the line of the next cement dose
    QTest::addColumn<QStringList>("fireLines");
    QTest::addColumn<QString>("statusDate");
    QTest::addColumn<QString>("statusTime");

    // Armed on tick 40 (the end of the first inert discharge), due on tick 46.
    QTest::newRow("conveyor run-on, clock back an hour")
        << int{ConveyorStop} << -Hour << 40 << u"07:00:43: Загружено 110кГ ЦЕМЕНТА"_s
        << QStringList{} << u"  Сегодня :15.12.26"_s << u"  Время :07:00:46"_s;
    QTest::newRow("conveyor run-on, clock forward an hour")
        << int{ConveyorStop} << Hour << 40 << u"09:00:43: Загружено 110кГ ЦЕМЕНТА"_s
        << QStringList{} << u"  Сегодня :15.12.26"_s << u"  Время :09:00:46"_s;
    // Armed on tick 80 (the second load in the mixer), due on tick 86.
    QTest::newRow("mixer close, clock back an hour")
        << int{MixerClose} << -Hour << 80 << u"07:01:23: Загружено 110кГ ЦЕМЕНТА"_s
        << QStringList{u"07:01:26: Закр.задвижка СМЕСИТЕЛЯ"_s} << u"  Сегодня :15.12.26"_s
        << u"  Время :07:01:26"_s;
    QTest::newRow("mixer close, clock forward an hour")
        << int{MixerClose} << Hour << 80 << u"09:01:23: Загружено 110кГ ЦЕМЕНТА"_s
        << QStringList{u"09:01:26: Закр.задвижка СМЕСИТЕЛЯ"_s} << u"  Сегодня :15.12.26"_s
        << u"  Время :09:01:26"_s;
    QTest::newRow("mixer close, clock back a day")
        << int{MixerClose} << -24 * Hour << 80 << u"08:01:23: Загружено 110кГ ЦЕМЕНТА"_s
        << QStringList{u"08:01:26: Закр.задвижка СМЕСИТЕЛЯ"_s} << u"  Сегодня :14.12.26"_s
        << u"  Время :08:01:26"_s;
}

void Clock::deadlinesIgnoreWallClockJumps()
{
    QFETCH(int, event);
    QFETCH(qint64, shift);
    QFETCH(int, armTick);
    QFETCH(QString, cementReady);
    QFETCH(QStringList, fireLines);
    QFETCH(QString, statusDate);
    QFETCH(QString, statusTime);

    TestConsole c;
    c.core().StartingPanelClick();
    c.tick(armTick);
    QVERIFY(!fired(c, event));
    c.shiftWallClock(shift);
    c.newLines();

    for (int tick = armTick + 1; tick < armTick + 6; ++tick) {
        const QStringList lines = c.tickLines();
        if (tick == armTick + 3)
            QCOMPARE(lines.value(0), cementReady);
        if (fired(c, event))
            QFAIL(qPrintable(u"fired early, on tick %1"_s.arg(tick)));
    }
    QCOMPARE(c.tickLines(), fireLines);
    QVERIFY(fired(c, event));
    QCOMPARE(c.display().statusText(4), statusDate);
    QCOMPARE(c.display().statusText(5), statusTime);
}

// Before the first tick the deadline counts from start-up; the stamps are the
// zero time.
void Clock::deadlineArmedBeforeFirstTick()
{
    TestConsole c;
    QCOMPARE(c.click(u"WeightTrnsprtStartPanel"), Delivery::Delivered);
    QCOMPARE(c.click(u"WeightTrnsprtStopPanel"), Delivery::Delivered);
    QCOMPARE(c.newLines(),
        linesAt(0,
            {u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s,
                u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)"_s}));
    c.tick(5);
    QVERIFY(c.state().TrnsprtOn);
    QCOMPARE(c.look(Component::StartingPanel), u"inactive"_s);
    c.tick();
    QVERIFY(!c.state().TrnsprtOn);
    QCOMPARE(c.look(Component::StartingPanel), u"active"_s);
}

void Clock::deadlineOnTheTickItselfWaitsOneMore_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<qint64>("gap"); // extra time before the tick that may fire
    QTest::addColumn<bool>("firesThen");

    QTest::newRow("conveyor, tick 1 ms before the deadline") << int{ConveyorStop} << 999LL << false;
    QTest::newRow("conveyor, tick on the deadline") << int{ConveyorStop} << 1000LL << false;
    QTest::newRow("conveyor, tick 1 ms after the deadline") << int{ConveyorStop} << 1001LL << true;
    QTest::newRow("mixer, tick 1 ms before the deadline") << int{MixerClose} << 999LL << false;
    QTest::newRow("mixer, tick on the deadline") << int{MixerClose} << 1000LL << false;
    QTest::newRow("mixer, tick 1 ms after the deadline") << int{MixerClose} << 1001LL << true;
}

// A deadline has passed only when a tick is strictly later than it.
void Clock::deadlineOnTheTickItselfWaitsOneMore()
{
    QFETCH(int, event);
    QFETCH(qint64, gap);
    QFETCH(bool, firesThen);

    TestConsole c;
    if (event == ConveyorStop) {
        c.tick(); // at 1 s; the deadline is at 6 s
        c.core().WeightTrnsprtStartPanelClick();
        c.core().WeightTrnsprtStopPanelClick();
    } else {
        c.core().StartingPanelClick();
        c.tick(80); // the mixer opens at 80 s; the deadline is at 85 s
    }
    c.tick(3);
    QVERIFY(!fired(c, event));
    c.advance(gap); // the next tick comes at 4 s + gap after arming
    c.tick();
    QCOMPARE(fired(c, event), firesThen);
    c.tick();
    QVERIFY(fired(c, event));
}

// Clicks between two ticks see the time of the latest tick, however much time
// has passed since: in the stamps and in the deadline they arm.
void Clock::clicksUseTheTimeOfTheLatestTick()
{
    TestConsole c;
    c.tick();
    c.advance(900);
    c.shiftWallClock(Hour);
    c.core().CementTaraPanelClick();
    c.core().WeightTrnsprtStartPanelClick();
    c.core().WeightTrnsprtStopPanelClick(); // due 5 s after tick 1, not after the click
    QCOMPARE(c.newLines(),
        linesAt(1,
            {u"Нажата кнопка ТАРА ЦЕМЕНТ."_s,
                u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s,
                u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)"_s}));
    // Ticks at 2.9, 3.9, 4.9, 5.9 and 6.9 s: the fifth is past the deadline.
    c.tick(4);
    QVERIFY(c.state().TrnsprtOn);
    c.tick();
    QVERIFY(!c.state().TrnsprtOn);
    QCOMPARE(c.display().statusText(5), u"  Время :09:00:06"_s);
}

void Clock::statusBarAcrossMidnight()
{
    TestConsole c(QLocale(QLocale::Russian, QLocale::Russia),
        QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58)));
    c.tick();
    QCOMPARE(c.display().statusText(4), u"  Сегодня :15.12.26"_s);
    QCOMPARE(c.display().statusText(5), u"  Время :23:59:59"_s);
    c.core().CementTaraPanelClick();
    QCOMPARE(c.newLines(), QStringList{u"23:59:59: Нажата кнопка ТАРА ЦЕМЕНТ."_s});
    c.tick();
    QCOMPARE(c.display().statusText(4), u"  Сегодня :16.12.26"_s);
    QCOMPARE(c.display().statusText(5), u"  Время :00:00:00"_s);
    c.core().CementTaraPanelClick();
    QCOMPARE(c.newLines(), QStringList{u"00:00:00: Нажата кнопка ТАРА ЦЕМЕНТ."_s});
}

QTEST_GUILESS_MAIN(Clock)
#include "tst_clock.moc"
