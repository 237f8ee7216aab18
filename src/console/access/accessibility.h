// What the console's controls are to a screen reader or a UI automation
// client (AT-SPI on Linux): every command panel a button named by its caption
// and described by its hint, every readout a text named after what it reads
// (its plate or heading, which never changes) with the number it shows as its
// value, the level bars progress bars, the motors graphics whose description
// says whether they run, the memos and the journal editable texts, the
// status bar's panels texts, the menu commands menu items described by their
// hints; the dispenser terminals, the dosing panel and the gate panels
// groups named by their headings; the window named by its title. A readout's
// description says its heading and the number it shows ("ЦЕМЕНТ: 110,0 кГ"),
// which is what a screen reader speaks. Names and descriptions are the window's own Russian texts,
// read from the layout table; letter-spaced captions ("П У С К") are given as the words they spell,
// so that a speech synthesiser says a word, not letters.
#pragma once

#include "display.h"

#include <QString>

#include <optional>

class QAccessibleEvent;
class QMainWindow;
class QWidget;

namespace rbu::console
{

class StatusBar;

namespace accessibility
{

// Installs the accessible interfaces of the console's own widget classes.
// Call before the first component is built: Qt keeps the interface it made
// for a widget for the widget's life, and a widget built disabled already
// gets one when it is disabled.
void install();

// Names the window and the memos. Call after the window's components are
// built.
void describe(QMainWindow &window);

// A caption as a screen reader should say it: blanks collapsed, letter-spaced
// words joined ("ОБЩИЙ   П У С К" is "ОБЩИЙ ПУСК"), the decorative "= ... ="
// frame and a trailing colon left out.
QString spoken(QStringView caption);

// What a component showed before the view updated it, if a client listens.
// After the update, announceChanges() tells assistive technology what
// changed: a new caption, a readout's new value, a motor started or stopped,
// a level bar's new level, the selected bunker. Qt itself announces enabled
// and visible. Every event goes out through one function (announce.cpp),
// which sends nothing while no client listens.
class ShownBefore
{
public:
    explicit ShownBefore(const QWidget &widget);
    void announceChanges(QWidget &widget) const;

private:
    bool listening = false; // nothing is kept, nor told, while no client listens
    QString caption;
    std::optional<Bevel> bevelInner;
    std::optional<Color> brush;
    int height = 0;
};

// The same for a status bar panel's text.
void announceStatusText(StatusBar &bar, int panel, const QString &before);

// Where the announcements go: Qt's accessibility update unless a test
// listens in. Qt delivers nothing while no assistive technology runs, so a
// test has no other way to see them. Returns the one it replaces.
using Announcer = void (*)(QAccessibleEvent *event);
Announcer installAnnouncer(Announcer announcer);

} // namespace accessibility

} // namespace rbu::console
