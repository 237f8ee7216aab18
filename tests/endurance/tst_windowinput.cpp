// Huge text pasted into the journal and the information memos: the console
// goes on ticking at once, the next journal line starts on a line of its own
// after the pasted text, and a double-click still closes a memo.
#include "windowrun.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::test::WindowRun;

namespace
{

bool longMode() { return qEnvironmentVariable("RBU_TEST_LONG") == u"1"_s; }

enum class Shape { Lines, OneLineOfWords, OneWord };

// About `bytes` bytes of text as it would reach the clipboard (counted in
// UTF-16 characters of two bytes).
QString hugeText(Shape shape, qsizetype bytes)
{
    const qsizetype chars = bytes / 2;
    QString text;
    text.reserve(chars + 64);
    qint64 n = 0;
    switch (shape) {
    case Shape::Lines:
        while (text.size() < chars)
            text += u"Строка %1: пересыпка инертных, проверка весов\n"_s.arg(n++);
        break;
    case Shape::OneLineOfWords:
        while (text.size() < chars)
            text += u"цемент вода песок щебень "_s;
        break;
    case Shape::OneWord:
        text.fill(u'Ж', chars);
        break;
    }
    return text;
}

qint64 msSince(const QElapsedTimer &t) { return t.elapsed(); }

// The last `count` lines of a memo (or all it has, if fewer): a paragraph of
// the journal holds several lines, each after a line separator.
QStringList lastLines(const QTextDocument &document, qsizetype count)
{
    QStringList lines;
    for (QTextBlock b = document.lastBlock(); b.isValid() && lines.size() < count; b = b.previous())
        lines = b.text().split(QChar::LineSeparator) + lines;
    return lines.last(std::min(count, lines.size()));
}

} // namespace

class WindowInput : public QObject
{
    Q_OBJECT

private slots:
    void hugePaste_data();
    void hugePaste();
    void journalLinesAreNotUndone();
};

void WindowInput::hugePaste_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("menu"); // shows the memo; empty for the journal
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("viaClipboard"); // or inserted by the program
    QTest::addColumn<int>("megabytes");

    const int mb = 20;
    const auto lines = static_cast<int>(Shape::Lines);
    const auto words = static_cast<int>(Shape::OneLineOfWords);
    const auto word = static_cast<int>(Shape::OneWord);
    const QString journal = u"MemoJournal"_s;
    QTest::newRow("journal, lines") << journal << QString() << lines << true << mb;
    QTest::newRow("journal, lines, inserted") << journal << QString() << lines << false << mb;
    QTest::newRow("journal, one line of words") << journal << QString() << words << true << mb;
    QTest::newRow("journal, one word") << journal << QString() << word << true << mb;
    QTest::newRow("recipes, lines")
        << u"RecipeMemo"_s << u"RecipeItemMenu"_s << lines << true << mb;
    QTest::newRow("parameters, one line of words")
        << u"ParamMemo"_s << u"ParamItemMenu"_s << words << true << mb;
    QTest::newRow("reports, one word")
        << u"ReportMemo"_s << u"ReportItemMenu"_s << word << true << mb;
    if (longMode()) {
        QTest::newRow("journal, lines, 200 MB") << journal << QString() << lines << true << 200;
        QTest::newRow("journal, one line of words, 100 MB")
            << journal << QString() << words << true << 100;
    }
}

void WindowInput::hugePaste()
{
    QFETCH(QString, memo);
    QFETCH(QString, menu);
    QFETCH(int, shape);
    QFETCH(bool, viaClipboard);
    QFETCH(int, megabytes);

    WindowRun run;
    run.window().showNormal();
    run.window().resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&run.window()));
    if (!menu.isEmpty())
        run.window().findChild<QAction *>(menu)->trigger();
    console::Memo *box = run.memo(memo);
    QVERIFY(box && box->isVisible());
    console::Memo *journal = run.journal();
    run.tick();
    QVERIFY(run.window().click(u"CementStartPanel"_s)); // a journal line before
    QVERIFY(box->isVisible() == (box == journal)); // the start closed the memos
    if (!menu.isEmpty())
        run.window().findChild<QAction *>(menu)->trigger();

    const QString text = hugeText(static_cast<Shape>(shape), qsizetype(megabytes) << 20);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    const QString before = box->toPlainText();
    QElapsedTimer paste;
    paste.start();
    if (viaClipboard) {
        QGuiApplication::clipboard()->setText(text);
        box->paste();
    } else {
        box->insertPlainText(text);
    }
    QCoreApplication::processEvents();
    const qint64 pasteMs = msSince(paste);
    const QString typed = u" checked, shift 2"_s;
    QTest::keyClicks(box, typed);
    // Every character stays; a line too long to lay out may be folded.
    const QString after = box->toPlainText();
    QVERIFY(after.startsWith(before));
    QVERIFY(after.endsWith(typed));
    const QStringView pasted = QStringView(after).sliced(before.size()).chopped(typed.size());
    if (static_cast<Shape>(shape) == Shape::Lines) {
        QVERIFY(pasted == text);
    } else {
        QVERIFY(pasted.size() > text.size());
        QVERIFY(pasted.toString().remove(u'\n') == text);
    }

    // The next tick, and the window painted after it, in bounded time.
    QElapsedTimer next;
    next.start();
    run.tick();
    const qint64 tickMs = msSince(next);
    QCoreApplication::processEvents();
    run.window().repaint();
    const qint64 paintedMs = msSince(next);

    // A line in the journal after it: on a line of its own.
    QElapsedTimer line;
    line.start();
    QVERIFY(run.window().click(u"CementStopPanel"_s));
    QCoreApplication::processEvents();
    const qint64 lineMs = msSince(line);
    const QStringList last = lastLines(*journal->document(), 3);
    QCOMPARE(last.size(), 3);
    QVERIFY(last[2].endsWith(u": Откл. терминал ЦЕМЕНТ (руч.режим)"_s));
    QVERIFY(last[1].endsWith(u": Загружено 10кГ ЦЕМЕНТА (руч.режим)"_s));
    if (box == journal) {
        QVERIFY(last[0].endsWith(typed));
        QVERIFY(journal->textCursor().atEnd());
    }

    // The memo still closes with a double-click.
    qint64 closeMs = 0;
    if (box != journal) {
        QElapsedTimer close;
        close.start();
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCoreApplication::processEvents();
        closeMs = msSince(close);
        QVERIFY(!box->isVisible());
    }
    qInfo("%s: %d MB: pasted in %lld ms; next tick %lld ms, painted %lld ms; next journal "
          "line %lld ms; double-click close %lld ms",
        qPrintable(memo), megabytes, pasteMs, tickMs, paintedMs, lineMs, closeMs);
    QVERIFY2(tickMs < 500, qPrintable(u"the tick took %1 ms"_s.arg(tickMs)));
    QVERIFY2(paintedMs < 2000, qPrintable(u"tick and repaint took %1 ms"_s.arg(paintedMs)));
    QVERIFY2(lineMs < 500, qPrintable(u"a journal line took %1 ms"_s.arg(lineMs)));
    QVERIFY2(closeMs < 2000, qPrintable(u"closing took %1 ms"_s.arg(closeMs)));
}

// The operator's undo in the journal takes back the operator's own typing at
// most, never the lines the console wrote.
void WindowInput::journalLinesAreNotUndone()
{
    WindowRun run;
    run.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.window()));
    console::Memo *journal = run.journal();
    run.tick();
    QVERIFY(run.window().click(u"CementStartPanel"_s));
    journal->setFocus();
    journal->moveCursor(QTextCursor::End);
    QTest::keyClicks(journal, u" noted"_s);
    QVERIFY(run.window().click(u"CementStopPanel"_s));
    const QString written = journal->toPlainText();
    QCOMPARE(written.split(u'\n').size(), 3);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(journal, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(journal->toPlainText(), written);
    // What the operator types after the lines can be undone as ever.
    QTest::keyClicks(journal, u"x"_s);
    QTest::keyClick(journal, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(journal->toPlainText(), written);
}

QTEST_MAIN(WindowInput)
#include "tst_windowinput.moc"
