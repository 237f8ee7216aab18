// The window when the wall clock does something other than move on by a
// second: midnight and the new year in the status bar, and the clock set back
// or forward an hour in the middle of a batch. The five-second deadlines
// (the collecting conveyor's delayed stop, the mixer gate's timed close) run
// on the monotonic clock and take the same number of ticks whatever the wall
// clock does; the journal stamps and the status bar follow the wall clock.
#include "windowrun.h"

#include "widgets/shape.h"
#include "widgets/statusbar.h"

#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::test::WindowRun;

class WindowClock : public QObject
{
    Q_OBJECT

private slots:
    void statusBarDate_data();
    void statusBarDate();
    void deadlinesKeepTheirTicks_data();
    void deadlinesKeepTheirTicks();
};

void WindowClock::statusBarDate_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("setWallBySecs"); // after the first tick; 0: none
    QTest::addColumn<QStringList>("dates"); // panel 4 after each of three ticks

    const auto at = [](int y, int m, int d, int h, int min, int s) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s));
    };
    QTest::newRow("midnight") << at(2026, 12, 15, 23, 59, 58) << qint64(0)
                              << QStringList{u"15.12.26"_s, u"16.12.26"_s, u"16.12.26"_s};
    QTest::newRow("new year") << at(2026, 12, 31, 23, 59, 58) << qint64(0)
                              << QStringList{u"31.12.26"_s, u"01.01.27"_s, u"01.01.27"_s};
    QTest::newRow("set back over midnight") << at(2026, 12, 16, 0, 29,
        59) << qint64(-3600) << QStringList{u"16.12.26"_s, u"15.12.26"_s, u"15.12.26"_s};
    QTest::newRow("set forward over midnight") << at(2026, 12, 15, 23, 29,
        59) << qint64(3600) << QStringList{u"15.12.26"_s, u"16.12.26"_s, u"16.12.26"_s};
}

// From the next tick on, the status bar shows the date and time of the wall
// clock, whichever way it went.
void WindowClock::statusBarDate()
{
    QFETCH(QDateTime, start);
    QFETCH(qint64, setWallBySecs);
    QFETCH(QStringList, dates);
    WindowRun run(start);
    auto *bar = run.window().findChild<console::StatusBar *>(u"StatusBar"_s);
    for (int i = 0; i < dates.size(); ++i) {
        run.tick();
        const QDateTime wall = run.wallClock().wallTime();
        QCOMPARE(bar->panelText(4), u"  Сегодня :"_s + dates[i]);
        QCOMPARE(bar->panelText(5), u"  Время :"_s + run.core().formats().longTime(wall.time()));
        if (i == 0 && setWallBySecs != 0)
            run.wallClock().setWall(wall.addSecs(setWallBySecs));
    }
}

void WindowClock::deadlinesKeepTheirTicks_data()
{
    QTest::addColumn<int>("afterTick");
    QTest::addColumn<qint64>("bySecs");
    // Ticks after the common start: 26 the first load's discharge starts, 40
    // the collecting conveyor's stop is armed, 66 the second load's discharge
    // starts, 80 the mixer gate opens with both deadlines armed.
    for (const qint64 by : {qint64(-3600), qint64(3600)}) {
        const char *dir = by < 0 ? "back" : "forward";
        QTest::addRow("set %s during the first discharge", dir) << 26 << by;
        QTest::addRow("set %s while the conveyor runs on", dir) << 42 << by;
        QTest::addRow("set %s during the second discharge", dir) << 66 << by;
        QTest::addRow("set %s as the mixer gate opens", dir) << 80 << by;
        QTest::addRow("set %s while the mixer gate is open", dir) << 83 << by;
    }
}

void WindowClock::deadlinesKeepTheirTicks()
{
    QFETCH(int, afterTick);
    QFETCH(qint64, bySecs);
    WindowRun run;
    QVERIFY(run.window().click(u"StartingPanel"_s));
    auto *m6 = run.window().findChild<console::Shape *>(u"MotorM6Shape"_s);
    auto *bar = run.window().findChild<console::StatusBar *>(u"StatusBar"_s);
    const console::Memo *journal = run.journal();

    // The journal's lines: a paragraph of it holds several, each after a line
    // separator.
    const auto journalLines = [journal] {
        QStringList lines;
        for (QTextBlock b = journal->document()->begin(); b.isValid(); b = b.next())
            lines << b.text().split(QChar::LineSeparator);
        return lines;
    };
    qsizetype linesSeen = journalLines().size();
    std::vector<int> conveyorArmed;
    std::vector<int> conveyorStopped;
    int mixerOpened = 0;
    int mixerClosed = 0;
    for (int t = 1; t <= 100; ++t) {
        const bool conveyorRan = m6->brushColor() == Color::clLime;
        run.tick();
        const QString stamp = run.core().formats().longTime(run.wallClock().wallTime().time());
        QCOMPARE(bar->panelText(5), u"  Время :"_s + stamp);
        const QStringList lines = journalLines();
        for (const QString &line : lines.sliced(linesSeen)) {
            // Every line of the tick carries its wall time, jumped or not.
            QCOMPARE(line.left(stamp.size() + 2), stamp + u": "_s);
            const QString message = line.mid(stamp.size() + 2);
            if (message == u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов"_s)
                conveyorArmed.push_back(t);
            else if (message == u"Откр.задвижка СМЕСИТЕЛЯ"_s)
                mixerOpened = t;
            else if (message == u"Закр.задвижка СМЕСИТЕЛЯ"_s)
                mixerClosed = t;
        }
        linesSeen = lines.size();
        if (conveyorRan && m6->brushColor() != Color::clLime)
            conveyorStopped.push_back(t);
        if (t == afterTick)
            run.wallClock().setWall(run.wallClock().wallTime().addSecs(bySecs));
    }

    // Armed at the inert discharge ends (ticks 40 and 80), each deadline
    // passes five seconds later: the sixth tick on, the fifth being equal.
    QCOMPARE(conveyorArmed, (std::vector<int>{40, 80}));
    QCOMPARE(conveyorStopped, (std::vector<int>{46, 86}));
    QCOMPARE(mixerOpened, 80);
    QCOMPARE(mixerClosed, 86);
    QCOMPARE(run.core().state().BatchCount, 1);
}

QTEST_MAIN(WindowClock)
#include "tst_windowclock.moc"
