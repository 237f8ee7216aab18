// The operator's mouse through the real widgets: clicks on command panels reach
// the core, clicks on inactive panels do not, the information memos cover what
// lies under them and close on a double-click, the menu commands work, and the
// window ends the program the same way by its close box and by "Выход".
#include "windowtest.h"

#include "widgets/memo.h"
#include "widgets/panel.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::WindowFixture;

class WindowEvents : public QObject
{
    Q_OBJECT

private slots:
    void init() { fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { fixture.reset(); }

    void clickReachesCore_data();
    void clickReachesCore();
    void inactivePanelTakesNoClick_data();
    void inactivePanelTakesNoClick();
    void clickOutsidePanelIsNoClick();
    void doubleClickOnCommandIsOneClick();
    void bunkerReadoutsSelectBunker();
    void menuShowsMemo_data();
    void menuShowsMemo();
    void memoCoversPanels_data();
    void memoCoversPanels();
    void memosStackReportOverParamOverRecipe();
    void doubleClickHidesMemo_data();
    void doubleClickHidesMemo();
    void doubleClickHidesOnlyTheMemoClicked();
    void startClosesMemos_data();
    void startClosesMemos();
    void typedMemoTextStays();
    void closingEndsProgram_data();
    void closingEndsProgram();
    void idleWindowWaitsOnlyForTheTick();

private:
    Panel *panel(const QString &name) const { return fixture->find<Panel>(name); }
    QStringList journalLines() const;

    std::unique_ptr<WindowFixture> fixture;
};

QStringList WindowEvents::journalLines() const
{
    const QString text = fixture->journalText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void WindowEvents::clickReachesCore_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("lines");
    QTest::newRow("cement start") << u"CementStartPanel"_s << u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s
                                  << 1;
    QTest::newRow("water start") << u"WaterStartPanel"_s
                                 << u"Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)"_s << 1;
    QTest::newRow("inert start") << u"InertStartPanel"_s
                                 << u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим)."_s << 1;
    QTest::newRow("cement gate") << u"CementBoltInPanel"_s
                                 << u"Откр.задвижка терминала ЦЕМЕНТ (руч.режим)."_s << 1;
    QTest::newRow("water gate") << u"WaterBoltInPanel"_s
                                << u"Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим)."_s << 1;
    QTest::newRow("weighing conveyor")
        << u"WeightTrnsprtStartPanel"_s << u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s
        << 1;
    QTest::newRow("mixer gate") << u"MixerBoltInPanel"_s << u"Откр.задвижка СМЕСИТЕЛЯ (руч.режим)"_s
                                << 1;
    QTest::newRow("common start") << u"StartingPanel"_s << u"Нажата кнопка ОБЩИЙ ПУСК."_s << 4;
}

// A click at a command panel's centre runs its handler: the journal gets the
// handler's lines and the panel turns inactive (disabled and sunken).
void WindowEvents::clickReachesCore()
{
    QFETCH(QString, panel);
    QFETCH(QString, firstLine);
    QFETCH(int, lines);
    QVERIFY(this->panel(panel)->isEnabled());
    fixture->click(panel);
    const QStringList journal = journalLines();
    QCOMPARE(journal.size(), lines);
    QVERIFY2(journal.first().endsWith(u": "_s + firstLine), qPrintable(journal.first()));
    QCOMPARE(fixture->core().journalLineCount(), lines);
    QVERIFY(!this->panel(panel)->isEnabled());
    QCOMPARE(this->panel(panel)->bevelInner(), Bevel::bvLowered);
}

void WindowEvents::inactivePanelTakesNoClick_data()
{
    QTest::addColumn<QString>("panel");
    // The tare panels look raised at start but take no click.
    for (const char16_t *name :
        {u"CementTaraPanel", u"WaterTaraPanel", u"InertTaraPanel", u"CementStopPanel",
            u"WaterStopPanel", u"InertStopPanel", u"CementBoltOutPanel", u"WaterBoltOutPanel",
            u"WeightTrnsprtStopPanel", u"StopPanel", u"StopCyclePanel", u"MixerBoltOutPanel"})
        QTest::newRow(qPrintable(QString::fromUtf16(name))) << QString::fromUtf16(name);
}

void WindowEvents::inactivePanelTakesNoClick()
{
    QFETCH(QString, panel);
    QSignalSpy clicked(this->panel(panel), &Panel::clicked);
    QCOMPARE(fixture->widgetAt(fixture->centreOf(panel)), this->panel(panel));
    fixture->click(panel);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(fixture->core().journalLineCount(), 0);
    QVERIFY(fixture->journalText().isEmpty());
    QCOMPARE(fixture->core().state().AutoRegim, false);
}

// A press on a panel released elsewhere is no click.
void WindowEvents::clickOutsidePanelIsNoClick()
{
    Panel *start = panel(u"CementStartPanel"_s);
    QTest::mousePress(start, Qt::LeftButton, {}, start->rect().center());
    QTest::mouseRelease(start, Qt::LeftButton, {}, start->rect().bottomRight() + QPoint(5, 5));
    QCOMPARE(fixture->core().journalLineCount(), 0);
    QVERIFY(start->isEnabled());
}

// The tare stays clickable after its click, so a second click would show as a
// second journal line.
void WindowEvents::doubleClickOnCommandIsOneClick()
{
    fixture->click(u"CementStartPanel"_s);
    fixture->click(u"CementStopPanel"_s);
    QVERIFY(panel(u"CementTaraPanel"_s)->isEnabled());
    const int before = fixture->core().journalLineCount();
    fixture->doubleClickAt(fixture->centreOf(u"CementTaraPanel"_s));
    QCOMPARE(fixture->core().journalLineCount(), before + 1);
    QVERIFY(journalLines().last().endsWith(u": Нажата кнопка ТАРА ЦЕМЕНТ."_s));
}

void WindowEvents::bunkerReadoutsSelectBunker()
{
    fixture->click(u"CmntBunk2LavelPanel"_s);
    QCOMPARE(fixture->core().state().CmntBunkNo, 1);
    QVERIFY(fixture->find(u"CementBunk2OpenImage"_s)->isVisibleTo(&fixture->window()));
    QVERIFY(!fixture->find(u"CementBunk1OpenImage"_s)->isVisibleTo(&fixture->window()));
    QCOMPARE(panel(u"CmntBunk2LavelPanel"_s)->bevelInner(), Bevel::bvLowered);
    QCOMPARE(panel(u"CmntBunk1LavelPanel"_s)->bevelInner(), Bevel::bvRaised);
    fixture->click(u"CmntBunk1LavelPanel"_s);
    QCOMPARE(fixture->core().state().CmntBunkNo, 0);
    QVERIFY(fixture->find(u"CementBunk1OpenImage"_s)->isVisibleTo(&fixture->window()));
    QVERIFY(fixture->find(u"CementBunk2CloseImage"_s)->isVisibleTo(&fixture->window()));
    QCOMPARE(fixture->core().journalLineCount(), 0);
}

void WindowEvents::menuShowsMemo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    QTest::newRow("Рецепты") << u"RecipeItemMenu"_s << u"RecipeMemo"_s;
    QTest::newRow("Параметры") << u"ParamItemMenu"_s << u"ParamMemo"_s;
    QTest::newRow("Отчеты") << u"ReportItemMenu"_s << u"ReportMemo"_s;
}

void WindowEvents::menuShowsMemo()
{
    QFETCH(QString, item);
    QFETCH(QString, memo);
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    fixture->clickMenu(item);
    QTRY_VERIFY(fixture->find(memo)->isVisible());
    // Again: it stays shown, nothing else happens.
    fixture->clickMenu(item);
    QTRY_VERIFY(fixture->find(memo)->isVisible());
    QCOMPARE(fixture->core().journalLineCount(), 0);
}

void WindowEvents::memoCoversPanels_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("covered");
    QTest::newRow("recipes over the common start")
        << u"RecipeItemMenu"_s << u"RecipeMemo"_s << u"StartingPanel"_s;
    QTest::newRow("reports over the common start")
        << u"ReportItemMenu"_s << u"ReportMemo"_s << u"StartingPanel"_s;
    QTest::newRow("recipes over the compressor")
        << u"RecipeItemMenu"_s << u"RecipeMemo"_s << u"CompressorHeadPanel"_s;
    QTest::newRow("reports over bunker 1's readout")
        << u"ReportItemMenu"_s << u"ReportMemo"_s << u"CmntBunk1LavelPanel"_s;
    QTest::newRow("parameters over the batch counter")
        << u"ParamItemMenu"_s << u"ParamMemo"_s << u"HeadPlumpSumPanel"_s;
}

// A shown memo lies above everything at the top-left corner: the point at the
// covered panel's centre belongs to the memo, and a click there does nothing.
void WindowEvents::memoCoversPanels()
{
    QFETCH(QString, item);
    QFETCH(QString, memo);
    QFETCH(QString, covered);
    fixture->find<QAction>(item)->trigger();
    const QPoint point = fixture->centreOf(covered);
    QWidget *hit = fixture->widgetAt(point);
    QVERIFY2(hit == fixture->find(memo) || fixture->find(memo)->isAncestorOf(hit),
        qPrintable(hit->objectName()));
    const int bunker = fixture->core().state().CmntBunkNo;
    fixture->clickAt(point);
    QCOMPARE(fixture->core().state().AutoRegim, false);
    QCOMPARE(fixture->core().state().CmntBunkNo, bunker);
    QCOMPARE(fixture->core().journalLineCount(), 0);
}

// "Параметры" after "Рецепты": the parameters memo covers the recipes memo's
// upper 81 pixels; "Отчеты" covers both.
void WindowEvents::memosStackReportOverParamOverRecipe()
{
    const auto memoAt = [this](QPoint p) {
        QWidget *hit = fixture->widgetAt(p);
        while (hit && !qobject_cast<Memo *>(hit))
            hit = hit->parentWidget();
        return hit ? hit->objectName() : QString();
    };
    fixture->find<QAction>(u"RecipeItemMenu"_s)->trigger();
    fixture->find<QAction>(u"ParamItemMenu"_s)->trigger();
    QCOMPARE(memoAt({100, 40}), u"ParamMemo"_s);
    QCOMPARE(memoAt({100, 100}), u"RecipeMemo"_s);
    fixture->find<QAction>(u"ReportItemMenu"_s)->trigger();
    QCOMPARE(memoAt({100, 40}), u"ReportMemo"_s);
    QCOMPARE(memoAt({100, 100}), u"ReportMemo"_s);
    QCOMPARE(memoAt({370, 130}), u"ReportMemo"_s);
}

void WindowEvents::doubleClickHidesMemo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QPoint>("point");
    // On a word of the text (which the text box selects as well), and on the
    // border around the text.
    QTest::newRow("recipes, on a word") << u"RecipeItemMenu"_s << u"RecipeMemo"_s << QPoint(120, 8);
    QTest::newRow("recipes, on the border")
        << u"RecipeItemMenu"_s << u"RecipeMemo"_s << QPoint(0, 50);
    QTest::newRow("parameters, on a word") << u"ParamItemMenu"_s << u"ParamMemo"_s << QPoint(60, 8);
    QTest::newRow("reports, on a word")
        << u"ReportItemMenu"_s << u"ReportMemo"_s << QPoint(120, 40);
    QTest::newRow("reports, on the border")
        << u"ReportItemMenu"_s << u"ReportMemo"_s << QPoint(384, 136);
}

void WindowEvents::doubleClickHidesMemo()
{
    QFETCH(QString, item);
    QFETCH(QString, memo);
    QFETCH(QPoint, point);
    fixture->find<QAction>(item)->trigger();
    QVERIFY(fixture->find(memo)->isVisibleTo(&fixture->window()));
    fixture->doubleClickAt(point);
    QVERIFY(!fixture->find(memo)->isVisibleTo(&fixture->window()));
    QCOMPARE(fixture->core().display()[*componentByName(memo)].visible, false);
}

void WindowEvents::doubleClickHidesOnlyTheMemoClicked()
{
    fixture->find<QAction>(u"RecipeItemMenu"_s)->trigger();
    fixture->find<QAction>(u"ParamItemMenu"_s)->trigger();
    // The recipes memo's uncovered lower part.
    fixture->doubleClickAt({100, 100});
    QVERIFY(!fixture->find(u"RecipeMemo"_s)->isVisibleTo(&fixture->window()));
    QVERIFY(fixture->find(u"ParamMemo"_s)->isVisibleTo(&fixture->window()));
}

void WindowEvents::startClosesMemos_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("fillingTicks"); // a dose weighed by hand before the memos open
    QTest::addColumn<bool>("refused");
    QTest::newRow("cement start") << u"CementStartPanel"_s << 0 << false;
    QTest::newRow("water start") << u"WaterStartPanel"_s << 0 << false;
    QTest::newRow("inert start") << u"InertStartPanel"_s << 0 << false;
    // 110 kg on the scale: the start is refused, the memos close all the same.
    QTest::newRow("cement start refused") << u"CementStartPanel"_s << 11 << true;
}

// Every start command closes all three memos first, also when it refuses to
// start. (The common start lies under the memos: no click reaches it then.)
void WindowEvents::startClosesMemos()
{
    QFETCH(QString, start);
    QFETCH(int, fillingTicks);
    QFETCH(bool, refused);
    if (fillingTicks > 0) {
        fixture->click(start);
        fixture->tick(fillingTicks);
        QVERIFY(panel(start)->isEnabled());
    }
    const int lines = fixture->core().journalLineCount();
    for (const QString &item : {u"RecipeItemMenu"_s, u"ParamItemMenu"_s, u"ReportItemMenu"_s})
        fixture->find<QAction>(item)->trigger();
    fixture->click(start);
    for (const QString &memo : {u"RecipeMemo"_s, u"ParamMemo"_s, u"ReportMemo"_s})
        QVERIFY2(!fixture->find(memo)->isVisibleTo(&fixture->window()), qPrintable(memo));
    QCOMPARE(fixture->core().journalLineCount(), refused ? lines : lines + 1);
}

void WindowEvents::typedMemoTextStays()
{
    fixture->find<QAction>(u"RecipeItemMenu"_s)->trigger();
    auto *memo = fixture->find<Memo>(u"RecipeMemo"_s);
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, u"Test "_s);
    fixture->doubleClickAt({100, 100});
    fixture->find<QAction>(u"RecipeItemMenu"_s)->trigger();
    QVERIFY(memo->toPlainText().startsWith(u"Test "_s + QString(9, u' ') + u"= Функция меню"_s));
}

void WindowEvents::closingEndsProgram_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("ticks");
    QTest::newRow("menu, manual mode, idle") << true << QStringList() << 0;
    QTest::newRow("close box, manual mode, idle") << false << QStringList() << 0;
    QTest::newRow("menu, cement filling") << true << QStringList{u"CementStartPanel"_s} << 3;
    QTest::newRow("menu, automatic mode") << true << QStringList{u"StartingPanel"_s} << 5;
    QTest::newRow("close box, automatic mode") << false << QStringList{u"StartingPanel"_s} << 5;
    QTest::newRow("close box, cement discharging")
        << false << QStringList{u"CementStartPanel"_s, u"CementStopPanel"_s, u"CementBoltInPanel"_s}
        << 1;
}

// Both ways of closing end the event loop, at any moment.
void WindowEvents::closingEndsProgram()
{
    QFETCH(bool, byMenu);
    QFETCH(QStringList, clicks);
    QFETCH(int, ticks);
    TFrmMain &window = fixture->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &name : clicks)
        fixture->click(name);
    fixture->tick(ticks);
    QTimer::singleShot(0, &window, [&] {
        if (byMenu)
            fixture->clickMenu(u"ExitItemMenu"_s);
        else
            window.close();
    });
    // Should the window fail to end the loop, this ends it with another status.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

// Between ticks the console does nothing: once it is shown and drawn, the
// one-second tick is the only timer anything in the program runs, so the
// process wakes once a second (bench_startup counts the wake-ups of the real
// process). A caret blinking in the journal, a poll or an animation would be
// a second timer.
void WindowEvents::idleWindowWaitsOnlyForTheTick()
{
    fixture.reset();
    TFrmMain window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    QList<QObject *> objects{qApp, &window};
    objects += qApp->findChildren<QObject *>();
    objects += window.findChildren<QObject *>();
    QStringList timers;
    for (QObject *object : std::as_const(objects)) {
        for (const auto &timer : QAbstractEventDispatcher::instance()->registeredTimers(object))
            timers += u"%1 %2 ms"_s
                          .arg(object->objectName().isEmpty()
                                  ? QString::fromLatin1(object->metaObject()->className())
                                  : object->objectName())
                          .arg(timer.interval);
    }
    timers.removeDuplicates();
    QCOMPARE(timers, QStringList{u"Timer 1000 ms"_s});
}

QTEST_MAIN(WindowEvents)
#include "tst_windowevents.moc"
