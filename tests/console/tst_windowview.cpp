// The window follows the core: after start-up and after every event it shows
// the core's display state, repaints only what changed, and writes the
// journal lines the core hands over into the operational journal.
#include "windowtest.h"

#include "memo.h"
#include "outlines.h"
#include "panel.h"
#include "picture.h"
#include "shape.h"
#include "statusbar.h"

#include <QAction>
#include <QHash>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::WindowFixture;

namespace
{

// Counts the paint events of every widget of a window.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *window)
    {
        for (QWidget *w : window->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    int count(const QString &name) const { return paints.value(name); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched->objectName()];
        return false;
    }

private:
    QHash<QString, int> paints;
};

} // namespace

class WindowView : public QObject
{
    Q_OBJECT

private slots:
    void init() { fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { fixture.reset(); }

    void startUpBeforeFirstTick();
    void outlinesDrawnAtStartUp();
    void viewFollowsCore_data();
    void viewFollowsCore();
    void firstTickRefreshesReadouts();
    void tickRepaintsOnlyWhatChanged();
    void journalLinesAppended();
    void journalKeepsTypedText_data();
    void journalKeepsTypedText();
    void newestJournalLineInView();

private:
    void run(const QStringList &steps);
    void compareWithCore(Component c);

    std::unique_ptr<WindowFixture> fixture;
};

// Steps: "click NAME", "menu NAME", "tick N".
void WindowView::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"click"_s)
            fixture->click(words[1]);
        else if (words[0] == u"menu"_s)
            fixture->find<QAction>(words[1])->trigger();
        else
            fixture->tick(words[1].toInt());
    }
}

void WindowView::compareWithCore(Component c)
{
    const ComponentState &state = fixture->core().display()[c];
    const QString name = componentName(c);
    QWidget *w = fixture->find(name);
    QVERIFY2(w, qPrintable(name));
    const auto has = [c](Property p) { return hasProperty(c, p); };
    if (has(Property::Visible))
        QCOMPARE(w->isVisibleTo(&fixture->window()), state.visible);
    if (has(Property::Enabled))
        QCOMPARE(w->isEnabled(), state.enabled);
    if (has(Property::Top))
        QCOMPARE(w->y(), state.top);
    if (has(Property::Height))
        QCOMPARE(w->height(), state.height);
    if (has(Property::BrushColor))
        QCOMPARE(qobject_cast<Shape *>(w)->brushColor(), state.brushColor);
    auto *panel = qobject_cast<Panel *>(w);
    if (has(Property::Caption))
        QCOMPARE(panel->caption(), state.caption);
    if (has(Property::BevelInner))
        QCOMPARE(panel->bevelInner(), state.bevelInner);
    if (has(Property::Color))
        QCOMPARE(panel->color(), state.color);
    if (has(Property::FontColor))
        QCOMPARE(panel->fontColor(), state.fontColor);
}

// Start-up runs to its end when the window is made, before any event: the
// mode, bunker 1's level, the motors; the rest waits for the first tick.
void WindowView::startUpBeforeFirstTick()
{
    QCOMPARE(fixture->find<Panel>(u"RegimPanel"_s)->caption(), u"= РУЧНОЙ Режим ="_s);
    const QString full = u"100"_s + QLocale::system().decimalPoint() + u"0 %"_s;
    QCOMPARE(fixture->find<Panel>(u"CmntBunk1LavelPanel"_s)->caption(), full);
    QCOMPARE(fixture->find(u"CementCmpnt1Panel"_s)->geometry(), QRect(0, 0, 73, 79));
    QCOMPARE(fixture->find(u"CementCmpnt2Panel"_s)->geometry(), QRect(0, 77, 67, 4));
    QCOMPARE(fixture->find<Panel>(u"CmntBunk2LavelPanel"_s)->caption(), u"0%"_s);
    QCOMPARE(fixture->find<Panel>(u"CementWeightPanel"_s)->caption(), u"0 кГ"_s);
    QCOMPARE(fixture->find<Shape>(u"MotorM1Shape"_s)->brushColor(), Color::clBackground);
    QCOMPARE(fixture->find<Shape>(u"MotorM7Shape"_s)->brushColor(), Color::clBackground);
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    QCOMPARE(bar->panelText(4), u" Сегодня: 07.07.07"_s);
    QCOMPARE(bar->panelText(5), u" Время: 20:15:00"_s);
    for (std::size_t i = 0; i < ComponentCount; ++i)
        compareWithCore(static_cast<Component>(i));
}

void WindowView::outlinesDrawnAtStartUp()
{
    for (const Outline surface : allOutlines) {
        auto *picture = fixture->find<Picture>(outlineName(surface));
        QVERIFY2(picture, qPrintable(outlineName(surface)));
        QCOMPARE(picture->picture().size(), outlineSize(surface));
        QCOMPARE(picture->size(), outlineSize(surface));
        QCOMPARE(picture->picture(), drawOutline(surface));
    }
}

void WindowView::viewFollowsCore_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("one idle tick") << QStringList{u"tick 1"_s};
    QTest::newRow("cement filling") << QStringList{u"click CementStartPanel"_s, u"tick 4"_s};
    QTest::newRow("cement dose stopped by the tick")
        << QStringList{u"click CementStartPanel"_s, u"tick 11"_s};
    QTest::newRow("cement discharging") << QStringList{
        u"click CementStartPanel"_s, u"tick 11"_s, u"click CementBoltInPanel"_s, u"tick 2"_s};
    QTest::newRow("water and inert filling")
        << QStringList{u"click WaterStartPanel"_s, u"click InertStartPanel"_s, u"tick 6"_s};
    QTest::newRow("weighing conveyor running")
        << QStringList{u"click WeightTrnsprtStartPanel"_s, u"tick 1"_s};
    QTest::newRow("bunker 2 selected while filling") << QStringList{
        u"click CementStartPanel"_s, u"tick 2"_s, u"click CmntBunk2LavelPanel"_s, u"tick 1"_s};
    QTest::newRow("bunker 2 runs empty")
        << QStringList{u"click CmntBunk2LavelPanel"_s, u"click CementStartPanel"_s, u"tick 3"_s};
    QTest::newRow("automatic mode, first batch")
        << QStringList{u"click StartingPanel"_s, u"tick 40"_s};
    QTest::newRow("automatic mode stopped")
        << QStringList{u"click StartingPanel"_s, u"tick 12"_s, u"click StopPanel"_s};
    QTest::newRow("mixer gate by hand") << QStringList{u"click MixerBoltInPanel"_s, u"tick 1"_s};
    QTest::newRow("memos shown") << QStringList{u"menu RecipeItemMenu"_s, u"menu ReportItemMenu"_s};
}

// After any sequence of events every component shows exactly what the core
// holds for it.
void WindowView::viewFollowsCore()
{
    QFETCH(QStringList, steps);
    run(steps);
    for (std::size_t i = 0; i < ComponentCount; ++i)
        compareWithCore(static_cast<Component>(i));
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        QCOMPARE(bar->panelText(panel), fixture->core().display().statusText(panel));
}

void WindowView::firstTickRefreshesReadouts()
{
    fixture->tick();
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    QVERIFY(bar->panelText(4).contains(u"15.12.26"_s));
    QVERIFY(bar->panelText(5) != u" Время: 20:15:00"_s);
    QVERIFY(fixture->find<Panel>(u"CementWeightPanel"_s)->caption() != u"0 кГ"_s);
    QVERIFY(fixture->find<Panel>(u"CmntBunk2LavelPanel"_s)->caption() != u"0%"_s);
}

// An idle tick changes the clock in the status bar and the refilling bunker 2
// and nothing else: nothing else is painted again.
void WindowView::tickRepaintsOnlyWhatChanged()
{
    TFrmMain &window = fixture->window();
    window.showNormal();
    window.resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fixture->tick(2); // the first ticks rewrite the weight readouts once
    QTest::qWait(50);
    PaintCounter paints(&window);
    fixture->tick();
    QTRY_VERIFY(paints.count(u"CmntBunk2LavelPanel"_s) > 0);
    QTest::qWait(50);
    QVERIFY(paints.count(u"StatusBar"_s) > 0);
    for (const QString &unchanged :
        {u"CementStartPanel"_s, u"StartingPanel"_s, u"RegimPanel"_s, u"CementWeightPanel"_s,
            u"CmntBunk1LavelPanel"_s, u"MotorM1Shape"_s, u"MotorM4Shape"_s, u"Macadam1Image"_s,
            u"MixerImage"_s, u"NameRecipePanel"_s, u"JournalHeadPanel"_s, u"CementPlumpPanel"_s})
        QVERIFY2(paints.count(unchanged) == 0, qPrintable(unchanged));
}

void WindowView::journalLinesAppended()
{
    fixture->tick();
    fixture->click(u"CementStartPanel"_s);
    fixture->tick(11);
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);
    const QStringList lines = journal->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 3);
    const QString startStamp = fixture->core().formats().longTime(QTime(8, 0, 1));
    const QString stopStamp = fixture->core().formats().longTime(QTime(8, 0, 12));
    QCOMPARE(lines[0], startStamp + u": Вкл. терминал ЦЕМЕНТ (руч.режим)"_s);
    QCOMPARE(lines[1], stopStamp + u": Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s);
    QCOMPARE(lines[2], stopStamp + u": Откл. терминал ЦЕМЕНТ (руч.режим)"_s);
    QVERIFY(journal->textCursor().atEnd());
}

void WindowView::journalKeepsTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("lineBreak");
    QTest::newRow("text on the last line") << u"check"_s << false;
    QTest::newRow("text and a line break") << u"shift 2"_s << true;
}

// What the operator types stays; the next line starts on a line of its own.
void WindowView::journalKeepsTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, lineBreak);
    fixture->click(u"CmntBunk2LavelPanel"_s); // no journal line
    fixture->click(u"WaterStartPanel"_s);
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);
    journal->moveCursor(QTextCursor::End);
    QTest::keyClick(journal, Qt::Key_Return);
    QTest::keyClicks(journal, typed);
    if (lineBreak)
        QTest::keyClick(journal, Qt::Key_Return);
    fixture->click(u"InertStartPanel"_s);
    const QStringList lines = journal->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(u": Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)"_s));
    QCOMPARE(lines[1], typed);
    QVERIFY(lines[2].endsWith(u": Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим)."_s));
    QVERIFY(journal->textCursor().atEnd());
}

// Many lines: the first scrolls out, the newest stays in view.
void WindowView::newestJournalLineInView()
{
    TFrmMain &window = fixture->window();
    window.showNormal();
    window.resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 8; ++i) {
        fixture->click(u"CementStartPanel"_s);
        fixture->click(u"CementStopPanel"_s);
        fixture->click(u"CementTaraPanel"_s);
    }
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);
    QCOMPARE(journal->document()->blockCount(), 8 * 4);
    QTRY_VERIFY(journal->verticalScrollBar()->value() > 0);
    const QRect caret = journal->cursorRect();
    QVERIFY(journal->viewport()->rect().contains(caret));
    QVERIFY(journal->textCursor().atEnd());
    QVERIFY(journal->textCursor().block().text().endsWith(u": Нажата кнопка ТАРА ЦЕМЕНТ."_s));
}

QTEST_MAIN(WindowView)
#include "tst_windowview.moc"
