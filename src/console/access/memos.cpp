#include "access/accessibility.h"
#include "access/parts.h"

#include "widgets/memo.h"
#include "window/layout.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace rbu::console::accessibility
{

namespace
{

// The journal and the information memos: editable texts read and edited
// through the text and editable text interfaces, without their hidden scroll
// bars and text area as objects of their own. An information memo offers a
// close action, which closes it as its double-click does.
class MemoAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit MemoAccessible(Memo *memo) : QAccessibleWidget(memo, QAccessible::EditableText) { }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = !memo()->isReadOnly();
        s.readOnly = memo()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (closes())
            names.append(closeAction());
        return names;
    }
    QString localizedActionName(const QString &actionName) const override
    {
        return actionName == closeAction() ? u"Закрыть"_s
                                           : QAccessibleWidget::localizedActionName(actionName);
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == closeAction() && closes())
            memo()->requestClose();
        else
            QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == closeAction() && closes())
            return {u"Escape"_s};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // Text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = memo()->textCursor();
        const bool any = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = any ? cursor.selectionStart() : 0;
        *endOffset = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = memo()->textCursor();
        cursor.clearSelection();
        memo()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            memo()->setTextCursor(span(startOffset, endOffset));
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        memo()->setTextCursor(span(position, position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        // A line break is a paragraph or a line separator to the document
        // (the journal keeps several lines in a paragraph), one '\n' to a
        // client as in the memo's plain text.
        return span(startOffset, endOffset)
            .selectedText()
            .replace(QChar::ParagraphSeparator, u'\n')
            .replace(QChar::LineSeparator, u'\n');
    }
    int characterCount() const override
    {
        return memo()->document()->characterCount() - 1; // less the document's own end
    }
    QRect characterRect(int offset) const override
    {
        const QTextCursor at = span(offset, offset);
        QRect r = memo()->cursorRect(at);
        const QString character = text(offset, offset + 1);
        r.setWidth(memo()->fontMetrics().horizontalAdvance(character));
        return r.translated(memo()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inside = memo()->viewport()->mapFromGlobal(point);
        if (!memo()->viewport()->rect().contains(inside))
            return -1;
        return memo()->cursorForPosition(inside).position();
    }
    // The line that holds the text on the top row; a paragraph of the journal
    // holds several lines, laid out here to find the line's row.
    void scrollToSubstring(int startIndex, int) override
    {
        const int offset = clamped(startIndex);
        const QTextBlock block = memo()->document()->findBlock(offset);
        memo()->document()->documentLayout()->blockBoundingRect(block);
        const int inBlock = offset - block.position();
        const qsizetype lineStart
            = inBlock == 0 ? 0 : block.text().lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1;
        const QTextLine row = block.layout()->lineForTextPosition(static_cast<int>(lineStart));
        memo()->verticalScrollBar()->setValue(
            block.firstLineNumber() + (row.isValid() ? row.lineNumber() : 0));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = clamped(offset);
        *endOffset = *startOffset;
        return {};
    }

    // Editing, as the operator's typing.
    void deleteText(int startOffset, int endOffset) override
    {
        if (!memo()->isReadOnly())
            span(startOffset, endOffset).removeSelectedText();
    }
    void insertText(int offset, const QString &text) override
    {
        if (!memo()->isReadOnly())
            span(offset, offset).insertText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!memo()->isReadOnly())
            span(startOffset, endOffset).insertText(text);
    }

    static QString closeAction() { return u"Close"_s; }

private:
    Memo *memo() const { return static_cast<Memo *>(widget()); }

    // Only an information memo closes; the journal stays.
    bool closes() const
    {
        const layout::Item *item = layout::find(memo()->objectName());
        return item && item->event == layout::Event::DblClick;
    }

    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // The text from one offset to the other; an end of -1 is the end of the
    // text.
    QTextCursor span(int startOffset, int endOffset) const
    {
        QTextCursor cursor(memo()->document());
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(
            endOffset < 0 ? characterCount() : clamped(endOffset), QTextCursor::KeepAnchor);
        return cursor;
    }
};

} // namespace

QAccessibleInterface *memoInterface(Memo *memo) { return new MemoAccessible(memo); }

} // namespace rbu::console::accessibility
