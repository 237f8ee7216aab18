// A multi-line text box as the console uses it: editable, long lines wrapped,
// no scroll bars. It reports a double-click anywhere on it (the text area
// selects a word as usual, the report comes all the same), and appends lines
// the way the operational journal needs them: each on a line of its own after
// whatever the box holds, typed text included, with the caret after it and the
// newest line in view. Text pasted or dropped into it keeps every character;
// a line too long for the text layout to handle is folded into several.
// Tab and Shift+Tab move the keyboard focus on rather than typing a tab;
// Escape asks for the memo to be closed.
#pragma once

#include <QPlainTextEdit>

namespace rbu::console
{

class Memo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit Memo(QWidget *parent = nullptr);

    void appendLine(const QString &line);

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
};

} // namespace rbu::console
