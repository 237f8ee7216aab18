// What the files of access/ share: the names read from the layout's rows,
// the read-only text a readout and a status bar panel give, and the makers of
// each kind of widget's accessible interface, which the factory
// (accessibility.cpp) hands to Qt.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringView>

class QAction;
class QWidget;

namespace rbu::console
{

class Memo;
class Panel;
class Shape;
class StatusBar;

namespace layout
{
struct Item;
}

namespace accessibility
{

// --- Names (names.cpp) -------------------------------------------------------

// A row's caption as a screen reader says it, by the row's name.
QString layoutCaption(QStringView name);
// The name a row gives a component: its own, or its namers' captions, the
// second after a comma.
QString rowName(const layout::Item &item);
// What a readout's description says: its name and what it shows now, or only
// what it shows where that already holds the name ("РУЧНОЙ Режим").
QString readoutSentence(const QString &name, const QString &shown);

// What a readout shows, for clients that read an object's text (screen
// readers do) rather than its value. Nothing can be selected or typed.
class ShownText : public QAccessibleTextInterface
{
public:
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        return shownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    virtual QString shownText() const = 0;
};

// --- The interfaces of the console's widgets ----------------------------------

// panels.cpp: command panels, readouts, level bars, motors, captions, groups.
QAccessibleInterface *panelInterface(Panel *panel);
// The circle of a motor symbol, whose colour says whether the motor runs.
const Shape *motorCircle(const QWidget &motorPanel);

// statusbarpanels.cpp: the status bar and its panels that say something.
QAccessibleInterface *statusBarInterface(StatusBar *bar);
// The interface of the bar's panel `panel`, if it has one.
QAccessibleInterface *statusPanelInterface(StatusBar &bar, int panel);
// What a status bar panel's text says after its label.
QString statusValue(const QString &text);

// memos.cpp: the journal and the information memos.
QAccessibleInterface *memoInterface(Memo *memo);

// menucommands.cpp: the menu bar's commands.
QAccessibleInterface *menuCommandInterface(QAction *action);

// announce.cpp: whether a client listens to what the console tells.
bool anyoneListening();

} // namespace accessibility

} // namespace rbu::console
