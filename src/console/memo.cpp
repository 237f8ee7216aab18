#include "memo.h"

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
    // (A block's length counts its line break: 1 is an empty line.)
    if (cursor.block().length() > 1)
        cursor.insertBlock();
    cursor.insertText(line);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoable);
    setTextCursor(cursor); // and scrolls the caret into view
}

namespace
{
bool isLeftDoubleClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonDblClick
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}
} // namespace

// The text area: the double-click goes on to select a word.
bool Memo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && isLeftDoubleClick(event))
        emit doubleClicked();
    return QPlainTextEdit::eventFilter(watched, event);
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

} // namespace rbu::console
