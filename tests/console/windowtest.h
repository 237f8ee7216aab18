// A console window for tests: on a clock the test moves by hand, with its
// process timer stopped, so that a tick happens exactly when the test calls
// tick(). Clicks go through Qt's own hit test, as the operator's would: the
// widget under the point gets the mouse events, whatever it is.
#pragma once

#include "window/frmmain.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <QByteArray>

#include <initializer_list>
#include <memory>
#include <vector>

namespace rbu::test
{

class ManualClock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 12, 15), QTime(8, 0)))
        : wall(start)
    {
    }
    ClockReading now() const { return {wall.addMSecs(elapsedMs), Monotonic{elapsedMs}}; }
    void advance(qint64 ms) { elapsedMs += ms; }

private:
    QDateTime wall;
    qint64 elapsedMs = 0;
};

class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    console::TFrmMain &window() { return *frm; }
    const ConsoleCore &core() const { return frm->core(); }
    // The diagram: the parent of the window's top-level components.
    QWidget *client() const;

    // Shows the window restored, large enough for the whole diagram, and
    // waits until it is on the screen; false if it never got there.
    [[nodiscard]] bool showWholeDiagram();

    // n ticks of the process timer, each one second after the previous one.
    void tick(int n = 1);

    template <typename T = QWidget> T *find(const QString &name) const
    {
        return frm->findChild<T *>(name);
    }
    // Where a component's centre lies on the diagram.
    QPoint centreOf(const QString &name) const;

    // The widget Qt would deliver a mouse event at this point of the diagram.
    QWidget *widgetAt(QPoint diagramPoint) const;
    void clickAt(QPoint diagramPoint) const;
    // Shows the window first if need be.
    void doubleClickAt(QPoint diagramPoint);
    void click(const QString &name) const { clickAt(centreOf(name)); }
    // A menu command, clicked on the menu bar.
    void clickMenu(const QString &itemName);

    // The diagram as it is drawn.
    QImage grabDiagram() const;
    // Shows a gate picture that is hidden at start, hiding its partner on the
    // same spot (the open picture's partner is the close picture and back).
    void showInPlaceOfPartner(QWidget *picture) const;

    QString journalText() const;

private:
    ManualClock clock;
    std::unique_ptr<console::TFrmMain> frm;
};

// The window of a test class that builds one in init(): a new one for every
// row of a data table, except in the functions named, whose rows only read
// the window and so share the one built for the function's first row. A
// function always starts on a window of its own, whatever ran before it.
class WindowPerRow
{
public:
    explicit WindowPerRow(std::initializer_list<const char *> rowsOnlyRead);

    // For init(): true when it built a window for this row, false when the
    // row reads the window of an earlier row of the same function.
    bool renew();
    // For cleanup().
    void release();
    // For cleanupTestCase(): no window outlives the test's application.
    void reset() { fixture.reset(); }

    WindowFixture *operator->() const { return fixture.get(); }

private:
    bool rowsOnlyRead(const QByteArray &function) const;

    std::vector<QByteArray> readers;
    QByteArray builtFor;
    std::unique_ptr<WindowFixture> fixture;
};

// The colour of a named colour, as the window shows it.
QRgb rgb(Color color);

// What of a control the diagram shows: not clipped away by its parents, not
// under a panel, and not under a graphic control stacked above it.
QRegion uncovered(const QWidget *w);

// A data table with a column "name": every picture control of the layout.
void addPictureRows();

} // namespace rbu::test
