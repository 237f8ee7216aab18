// Random operator sessions through the real window, offscreen: clicks are
// mouse events on the panels, double-clicks mouse events on the memos, menu
// commands clicks on the menu bar, and the ticks come from the window's timer
// handler on a clock the test moves. After every event the same rules as for
// the core hold, and the widgets show what the display state says.
//
// Also: clicks in fast succession, back to back without a tick between them,
// leave the console where the same clicks one by one through the core leave it.
#include "run.h"
#include "widgets/panel.h"
#include "windowtarget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::sessions;
using rbu::console::Panel;

namespace
{

QString windowLocaleName() { return QLocale::system().name(); }

// A plan whose console the window can run: the window reads the user's
// locale, and the exit command would end the test program.
Plan windowPlan(quint64 seed, bool allowFreeClock)
{
    Plan plan = planFor(seed, allowFreeClock);
    plan.localeName = windowLocaleName();
    plan.endsWithExit = false;
    return plan;
}

void replay(CoreTarget &target, const std::vector<Event> &events)
{
    for (const Event &e : events) {
        switch (e.action) {
        case Action::Click:
            target.click(e.name);
            break;
        case Action::DoubleClick:
            target.doubleClick(e.name);
            break;
        case Action::Tick:
            target.tick(e.ms);
            break;
        case Action::WallJump:
            target.shiftWall(e.ms);
            break;
        }
    }
}

} // namespace

class WindowSessions : public QObject
{
    Q_OBJECT

private slots:
    void sessionsKeepTheRules();
    void fastClicksAsOneByOne_data();
    void fastClicksAsOneByOne();
};

void WindowSessions::sessionsKeepTheRules()
{
    // RBU_SESSION_SEED=N runs seed N alone; RBU_TEST_LONG=1 runs more.
    const bool longRun = qEnvironmentVariableIntValue("RBU_TEST_LONG") == 1;
    bool oneSeed = false;
    const quint64 only = qgetenv("RBU_SESSION_SEED").toULongLong(&oneSeed);
    const quint64 firstSeed = oneSeed ? only : 1000;
    const long long seeds = oneSeed ? 1 : longRun ? 100 : 10;
    const long long events = longRun ? 5000 : 2000;
    QElapsedTimer elapsed;
    elapsed.start();
    Tally total;
    for (long long i = 0; i < seeds; ++i) {
        const quint64 seed = firstSeed + quint64(i);
        const Plan plan = windowPlan(seed, true);
        WindowTarget target(plan);
        QVERIFY(target.shown());
        SessionRun session(plan, target);
        auto fault = session.run(events);
        if (!fault) {
            // The window's console and a core driven by the same events agree.
            CoreTarget core(plan, QLocale::system());
            replay(core, session.history());
            if (auto difference = sameConsole(target.core(), core.core()))
                fault = u"the window's console differs from the core's: "_s + *difference;
        }
        total += session.tally();
        if (fault) {
            const QString path
                = saveFailure(session, *fault, QDir::tempPath(), u"tst_windowsessions"_s);
            QFAIL(qPrintable(u"seed %1: %2\nreplay: rbu-sim %3 (the script's first line has the "
                             "options); again: RBU_SESSION_SEED=%1"_s.arg(seed)
                                 .arg(*fault, path)));
        }
    }
    qInfo("window sessions: %lld seeds, %lld events (%lld ticks, %lld wall clock jumps), %lld "
          "rule checks; clicks delivered %lld, not delivered %lld; batches %lld; empty bunkers "
          "%lld; %lld ms",
        seeds, total.events, total.ticks, total.wallJumps, total.checks, total.delivered,
        total.refused, total.batches, total.emptyBunkers, qint64(elapsed.elapsed()));
}

void WindowSessions::fastClicksAsOneByOne_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("before"); // events of a random session first
    QTest::addColumn<bool>("posted"); // queued all at once, or sent one after another
    for (const int before : {0, 40, 150, 400}) {
        for (const bool posted : {true, false}) {
            const quint64 seed = 500 + quint64(before);
            QTest::addRow("%d events, then %s", before, posted ? "posted" : "sent")
                << seed << before << posted;
        }
    }
}

// Every command panel and both level readouts, each at least once, and as
// many again at random, clicked with no tick in between.
void WindowSessions::fastClicksAsOneByOne()
{
    QFETCH(quint64, seed);
    QFETCH(int, before);
    QFETCH(bool, posted);
    const Plan plan = windowPlan(seed, false);
    WindowTarget window(plan);
    QVERIFY(window.shown());
    SessionRun session(plan, window);
    const auto fault = session.run(before);
    QVERIFY2(!fault, qPrintable(fault.value_or(QString())));
    CoreTarget core(plan, QLocale::system());
    replay(core, session.history());
    QStringList coreJournal = core.takeJournalLines();

    std::vector<QString> names;
    for (std::size_t i = 0; i <= static_cast<std::size_t>(Component::CmntBunk2LavelPanel); ++i)
        names.push_back(componentName(static_cast<Component>(i)));
    std::mt19937_64 rng(seed);
    const std::size_t every = names.size();
    for (std::size_t i = 0; i < every; ++i)
        names.push_back(names[std::uniform_int_distribution<std::size_t>(0, every - 1)(rng)]);
    std::shuffle(names.begin(), names.end(), rng);

    const int linesBefore = window.core().journalLineCount();
    for (const QString &name : names) {
        auto *panel = window.window().findChild<Panel *>(name);
        QVERIFY2(panel, qPrintable(name));
        const QPointF at = panel->rect().center();
        const QPointF global = panel->mapToGlobal(at);
        if (posted) {
            QCoreApplication::postEvent(panel,
                new QMouseEvent(
                    QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(panel,
                new QMouseEvent(
                    QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {}));
        } else {
            QTest::mouseClick(panel, Qt::LeftButton, {}, at.toPoint());
        }
    }
    if (posted) {
        // Nothing has happened yet: the clicks wait in the queue together.
        QCOMPARE(window.core().journalLineCount(), linesBefore);
        QCoreApplication::sendPostedEvents();
    }
    for (const QString &name : names)
        rbu::click(core.core(), name);
    coreJournal += core.takeJournalLines();

    // Some of the clicks did something: a start or a gate writes a line.
    QVERIFY(window.core().journalLineCount() > linesBefore);
    const auto difference = sameConsole(window.core(), core.core());
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
    QCOMPARE(window.journalLines(), coreJournal);
    const auto shown = window.shownAgrees();
    QVERIFY2(!shown, qPrintable(shown.value_or(QString())));
}

QTEST_MAIN(WindowSessions)
#include "tst_windowsessions.moc"
