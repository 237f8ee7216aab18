#include "widgets/memo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace rbu::console
{

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The console's texts hold no tabs; Tab is the keyboard's way on.
    setTabChangesFocus(true);
    // The text area takes the double-click itself (to select a word); watch
    // it there too.
    viewport()->installEventFilter(this);
}

void Memo::appendLine(const QString &line)
{
    // The console's lines are no edit of the operator's: they go on no undo
    // stack, which would grow with every line of a journal that is never
    // trimmed, and an undo could take journal lines back.
    QTextDocument *doc = document();
    const bool undoable = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // One change of the document: the new line is laid out once.
    cursor.beginEditBlock();
    // A line of its own, also after text typed without a line break; an
    // empty last line (the operator pressed Enter) takes the text as it is.
    // Lines share a paragraph, each after a line separator (a line break
    // within the paragraph; the text read out of the memo has '\n' for it);
    // a full paragraph is followed by a new one.
    const QString paragraph = cursor.block().text();
    if (paragraph.isEmpty() || paragraph.endsWith(QChar::LineSeparator))
        cursor.insertText(line);
    else if (paragraph.count(QChar::LineSeparator) + 1 >= LinesPerParagraph) {
        cursor.insertBlock();
        cursor.insertText(line);
    } else
        cursor.insertText(QChar::LineSeparator + line);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoable);
    setTextCursor(cursor); // and scrolls the caret into view
}

namespace
{

// The longest line a memo takes from a paste in one piece. Qt lays out a line
// (a paragraph) as a whole, again whenever anything in it changes, and breaks
// a word wider than the box by a search that starts over on every row: after
// a pasted line of megabytes every journal line appended took seconds, and
// one unbroken word of megabytes never finished. A pasted line longer than
// this is folded into lines of at most this many characters, after a blank
// where there is one; no character is lost.
constexpr qsizetype LongestPastedLine = 1000;

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

bool hasLongLine(QStringView text)
{
    qsizetype length = 0;
    for (const QChar c : text) {
        length = isLineEnd(c) ? 0 : length + 1;
        if (length > LongestPastedLine)
            return true;
    }
    return false;
}

// A line (without its line end) in pieces of at most
// LongestPastedLine characters.
void foldLine(QStringView line, QString &out)
{
    while (line.size() > LongestPastedLine) {
        const QStringView head = line.first(LongestPastedLine);
        qsizetype cut = head.size();
        for (qsizetype i = head.size() - 1; i > 0; --i) {
            if (head[i].isSpace()) {
                cut = i + 1; // the blank stays at the end of the line
                break;
            }
        }
        out += line.first(cut);
        out += u'\n';
        line = line.sliced(cut);
    }
    out += line;
}

QString foldLongLines(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / LongestPastedLine + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        foldLine(text.sliced(start, i - start), out);
        if (i < text.size())
            out += text[i];
        start = i + 1;
    }
    return out;
}

// The line of a paragraph that holds a position, with the line break after
// it (a line separator, or the paragraph's end), as a triple-click selects a
// paragraph with its end.
QTextCursor lineAt(QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    const QString text = block.text();
    const auto inBlock = position - block.position();
    const qsizetype start
        = inBlock == 0 ? 0 : text.lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1;
    const qsizetype separator = text.indexOf(QChar::LineSeparator, inBlock);
    const qsizetype end = separator >= 0 ? separator + 1 : block.length();
    QTextCursor line(doc);
    line.setPosition(block.position() + static_cast<int>(start));
    line.setPosition(std::min(block.position() + static_cast<int>(end), doc->characterCount() - 1),
        QTextCursor::KeepAnchor);
    return line;
}

// The selection a triple-click makes: a whole paragraph, with its end.
bool isWholeParagraph(const QTextCursor &selection)
{
    const QTextBlock block = selection.document()->findBlock(selection.selectionStart());
    const int end
        = std::min(block.position() + block.length(), selection.document()->characterCount() - 1);
    return selection.selectionStart() == block.position() && selection.selectionEnd() == end;
}

bool isLeftDoubleClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonDblClick
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}
} // namespace

// A paste, a drop, the middle button's paste.
void Memo::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText() || !hasLongLine(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData folded;
    folded.setText(foldLongLines(source->text()));
    QPlainTextEdit::insertFromMimeData(&folded);
}

// The text area: the double-click goes on to select a word.
bool Memo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && isLeftDoubleClick(event))
        emit doubleClicked();
    return QPlainTextEdit::eventFilter(watched, event);
}

// The text area's mouse buttons (a scroll area passes them on here): a
// triple-click is a press soon after a double-click, where it was.
void Memo::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    sinceDoubleClick.start();
    doubleClickAt = event->position().toPoint();
}

bool Memo::followsDoubleClick(const QMouseEvent *event) const
{
    return event->button() == Qt::LeftButton && sinceDoubleClick.isValid()
        && !sinceDoubleClick.hasExpired(QApplication::doubleClickInterval())
        && (event->position().toPoint() - doubleClickAt).manhattanLength()
        < QApplication::startDragDistance();
}

void Memo::mousePressEvent(QMouseEvent *event)
{
    const bool tripleClick = followsDoubleClick(event);
    sinceDoubleClick.invalidate();
    tripleClickedLine.reset();
    QPlainTextEdit::mousePressEvent(event);
    if (!tripleClick || !isWholeParagraph(textCursor()))
        return;
    const QTextCursor line
        = lineAt(document(), cursorForPosition(event->position().toPoint()).position());
    if (line.selectionStart() == textCursor().selectionStart()
        && line.selectionEnd() == textCursor().selectionEnd())
        return; // a paragraph of one line, as the text area selected it
    tripleClickedLine = line;
    setTextCursor(line);
}

void Memo::mouseMoveEvent(QMouseEvent *event)
{
    if (!tripleClickedLine || !(event->buttons() & Qt::LeftButton)) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    // From the triple-clicked line to the line under the mouse, whole lines.
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (at >= tripleClickedLine->selectionStart() && at <= tripleClickedLine->selectionEnd()) {
        setTextCursor(*tripleClickedLine);
        return;
    }
    const QTextCursor to = lineAt(document(), at);
    QTextCursor selection(document());
    if (to.selectionStart() < tripleClickedLine->selectionStart()) {
        selection.setPosition(tripleClickedLine->selectionEnd());
        selection.setPosition(to.selectionStart(), QTextCursor::KeepAnchor);
    } else {
        selection.setPosition(tripleClickedLine->selectionStart());
        selection.setPosition(to.selectionEnd(), QTextCursor::KeepAnchor);
    }
    setTextCursor(selection);
}

void Memo::mouseReleaseEvent(QMouseEvent *event)
{
    tripleClickedLine.reset();
    QPlainTextEdit::mouseReleaseEvent(event);
}

// The border around the text area, which a scroll area leaves to its parent.
bool Memo::event(QEvent *event)
{
    if (isLeftDoubleClick(event)) {
        emit doubleClicked();
        return true;
    }
    return QPlainTextEdit::event(event);
}

// Escape closes a memo that can be closed; elsewhere it is the text box's.
void Memo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && isSignalConnected(QMetaMethod::fromSignal(&Memo::closeRequested))) {
        requestClose();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace rbu::console
