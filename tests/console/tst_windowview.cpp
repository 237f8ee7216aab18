// The window follows the core: after start-up and after every event it shows
// the core's display state, repaints only what changed, and writes the
// journal lines the core hands over into the operational journal.
#include "windowtest.h"

#include "drawing/outlines.h"
#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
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

// A journal line as the console writes them, numbered.
QString journalLine(int i)
{
    return u"08:%1:00: Нажата кнопка ТАРА ЦЕМЕНТ. (%2)"_s.arg(i % 60, 2, 10, QChar(u'0')).arg(i);
}

// The lines a journal shows after the console wrote `count` of them.
QStringList journalLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(journalLine(i));
    return lines;
}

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
    void journalLinesAcrossParagraphs_data();
    void journalLinesAcrossParagraphs();
    void journalCopiedLineByLine_data();
    void journalCopiedLineByLine();
    void journalTripleClickSelectsALine_data();
    void journalTripleClickSelectsALine();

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
    QCOMPARE(journal->toPlainText().split(u'\n').size(), 8 * 4);
    QTRY_VERIFY(journal->verticalScrollBar()->value() > 0);
    const QRect caret = journal->cursorRect();
    QVERIFY(journal->viewport()->rect().contains(caret));
    QVERIFY(journal->textCursor().atEnd());
    QVERIFY(journal->textCursor().block().text().endsWith(u": Нажата кнопка ТАРА ЦЕМЕНТ."_s));
}

// The journal keeps several lines in one paragraph of its text; that shows
// nowhere. Lines before a paragraph is full, as it fills and after, with the
// operator's typing after them: the text reads line by line, typed text
// included, each new line on a line of its own, the caret after the newest
// and that line in view.
void WindowView::journalLinesAcrossParagraphs_data()
{
    QTest::addColumn<int>("before"); // lines written before the operator types
    QTest::addColumn<QString>("typed"); // '\n' for the Enter key
    const int n = Memo::LinesPerParagraph;
    for (const int before : {1, n - 1, n, n + 1, 2 * n}) {
        QTest::addRow("%d lines", before) << before << QString();
        QTest::addRow("%d lines, text on the last line", before) << before << u" checked"_s;
        QTest::addRow("%d lines, text and a line break", before) << before << u"\nshift 2\n"_s;
        QTest::addRow("%d lines, a line break", before) << before << u"\n"_s;
    }
}

void WindowView::journalLinesAcrossParagraphs()
{
    QFETCH(int, before);
    QFETCH(QString, typed);
    TFrmMain &window = fixture->window();
    window.showNormal();
    window.resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);

    QStringList expected;
    for (int i = 0; i < before; ++i) {
        journal->appendLine(journalLine(i));
        expected.append(journalLine(i));
    }
    for (const QChar c : typed) {
        if (c == u'\n') {
            QTest::keyClick(journal, Qt::Key_Return);
            expected.append(QString());
        } else {
            QTest::keyClicks(journal, QString(c));
            expected.last() += c;
        }
    }
    // Past the next paragraph's end.
    for (int i = before; i < before + Memo::LinesPerParagraph + 1; ++i) {
        journal->appendLine(journalLine(i));
        if (expected.last().isEmpty())
            expected.last() = journalLine(i);
        else
            expected.append(journalLine(i));
    }

    QCOMPARE(journal->toPlainText().split(u'\n'), expected);
    QVERIFY(journal->textCursor().atEnd());
    QCoreApplication::processEvents();
    QVERIFY(journal->viewport()->rect().contains(journal->cursorRect()));
}

void WindowView::journalCopiedLineByLine_data()
{
    QTest::addColumn<int>("from"); // the line the selection starts in
    QTest::addColumn<int>("to"); // the line it ends in
    const int n = Memo::LinesPerParagraph;
    QTest::newRow("all") << 0 << 2 * n + 1;
    QTest::newRow("one line") << n << n;
    QTest::newRow("across a paragraph's end") << n - 2 << n + 1;
    QTest::newRow("over a whole paragraph") << n - 1 << 2 * n;
}

// What the operator copies from the journal has a line break between lines,
// as the text reads, wherever the paragraphs of the journal end.
void WindowView::journalCopiedLineByLine()
{
    QFETCH(int, from);
    QFETCH(int, to);
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);
    const QStringList lines = journalLines(2 * Memo::LinesPerParagraph + 2);
    for (const QString &line : lines)
        journal->appendLine(line);
    const QString text = lines.join(u'\n');
    // From the third character of the first line to the fifth last of the
    // last.
    const qsizetype start = lines.first(from).join(u'\n').size() + (from > 0 ? 1 : 0) + 2;
    const qsizetype end = lines.first(to + 1).join(u'\n').size() - 4;
    QTextCursor selection(journal->document());
    selection.setPosition(static_cast<int>(start));
    selection.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    journal->setTextCursor(selection);
    journal->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text.sliced(start, end - start));
}

void WindowView::journalTripleClickSelectsALine_data()
{
    QTest::addColumn<int>("line"); // from the newest back
    QTest::addColumn<int>("dragTo"); // lines the mouse moves on, held
    QTest::newRow("the newest") << 0 << 0;
    QTest::newRow("the last of a paragraph") << 2 << 0;
    QTest::newRow("the first of a paragraph") << 1 << 0;
    QTest::newRow("dragged down") << 3 << 2;
    QTest::newRow("dragged up") << 1 << -2;
}

// A triple-click in the journal selects the line under the mouse with its
// line break, as the operator copies a line; held and moved, the selection
// grows by whole lines.
void WindowView::journalTripleClickSelectsALine()
{
    QFETCH(int, line);
    QFETCH(int, dragTo);
    TFrmMain &window = fixture->window();
    window.showNormal();
    window.resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *journal = fixture->find<Memo>(u"MemoJournal"_s);
    // The newest paragraph holds two lines.
    const QStringList lines = journalLines(2 * Memo::LinesPerParagraph + 2);
    for (const QString &text : lines)
        journal->appendLine(text);
    QCoreApplication::processEvents();
    const QString text = lines.join(u'\n');
    const auto startOf = [&lines](qsizetype i) {
        return static_cast<int>(lines.first(i).join(u'\n').size() + (i > 0 ? 1 : 0));
    };
    const auto pointAt = [journal, &startOf](qsizetype i) {
        QTextCursor at(journal->document());
        at.setPosition(startOf(i) + 5);
        return journal->cursorRect(at).center();
    };

    const qsizetype clicked = lines.size() - 1 - line;
    const QPoint point = pointAt(clicked);
    QVERIFY(journal->viewport()->rect().contains(point));
    QTest::mouseDClick(journal->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(journal->viewport(), Qt::LeftButton, {}, point);
    if (dragTo != 0) {
        QMouseEvent move(QEvent::MouseMove, pointAt(clicked + dragTo),
            journal->viewport()->mapToGlobal(pointAt(clicked + dragTo)), Qt::NoButton,
            Qt::LeftButton, {});
        QCoreApplication::sendEvent(journal->viewport(), &move);
    }
    QTest::mouseRelease(journal->viewport(), Qt::LeftButton, {}, pointAt(clicked + dragTo));

    const qsizetype first = std::min(clicked, clicked + dragTo);
    const qsizetype last = std::max(clicked, clicked + dragTo);
    // With the line break after the last line selected; the journal's last
    // line has none.
    const int end = last + 1 < lines.size() ? startOf(last + 1) : static_cast<int>(text.size());
    QCOMPARE(journal->textCursor().selectionStart(), startOf(first));
    QCOMPARE(journal->textCursor().selectionEnd(), end);
    journal->copy();
    QCOMPARE(
        QGuiApplication::clipboard()->text(), text.sliced(startOf(first), end - startOf(first)));
}

QTEST_MAIN(WindowView)
#include "tst_windowview.moc"
