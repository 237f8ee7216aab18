// A multi-line text box as the console uses it: editable, long lines wrapped,
// no scroll bars. It reports a double-click anywhere on it (the text area
// selects a word as usual, the report comes all the same), and appends lines
// the way the operational journal needs them: each on a line of its own after
// whatever the box holds, typed text included, with the caret after it and the
// newest line in view. The journal's lines share paragraphs of the text
// document, which shows nowhere: the text reads line by line, and a
// triple-click selects the line under it. Text pasted or dropped into it
// keeps every character; a line too long for the text layout to handle is
// folded into several.
// Tab and Shift+Tab move the keyboard focus on rather than typing a tab;
// Escape asks for the memo to be closed.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <optional>

namespace rbu::console
{

class Memo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit Memo(QWidget *parent = nullptr);

    void appendLine(const QString &line);

    // How many lines appendLine keeps in one paragraph of the document: Qt
    // keeps the layout of every paragraph it has shown (some hundreds of
    // bytes, more than a line's text) for as long as the paragraph lives, and
    // lays a paragraph out anew whenever a line is added to it. Sixteen lines
    // share that memory and keep the new line's layout short.
    static constexpr int LinesPerParagraph = 16;

    // Asks for the memo to be closed (Escape, an assistive technology's close
    // action); whoever shows the memo decides.
    void requestClose() { emit closeRequested(); }

signals:
    void doubleClicked();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool followsDoubleClick(const QMouseEvent *event) const;

    // The text area selects a whole paragraph on a triple-click and extends
    // the selection by paragraphs while the button is held; here it selects
    // and extends by lines, as when every line was a paragraph of its own.
    QElapsedTimer sinceDoubleClick;
    QPoint doubleClickAt;
    std::optional<QTextCursor> tripleClickedLine; // while the button is held
};

} // namespace rbu::console
