/*
 * Builds a console main window for tests, driven by a hand-moved clock, and gives tests helpers to
 * tick it, find components by name, click or double-click points of the diagram, click menu items,
 * grab the drawn diagram and read the journal. WindowPerRow owns one such fixture and, from init()
 * and cleanup(), decides per data row whether to rebuild it or keep it. The free helpers work out
 * the uncovered part of a control and list picture components as data rows.
 */
#include "windowtest.h"

#include "drawing/colors.h"
#include "widgets/memo.h"
#include "window/layout.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace rbu::test
{

// The lambda reads clock, which is declared before frm and so is constructed before the window
// that calls it.
WindowFixture::WindowFixture()
    : frm(std::make_unique<console::TFrmMain>([this] { return clock.now(); }))
{
    frm->findChild<QTimer *>(u"Timer"_s)->stop();
}

WindowFixture::~WindowFixture() = default;

WindowPerRow::WindowPerRow(std::initializer_list<const char *> rowsOnlyRead)
    : readers(rowsOnlyRead.begin(), rowsOnlyRead.end())
{
}

bool WindowPerRow::renew()
{
    const QByteArray function = QTest::currentTestFunction();
    // A window is reused only when one exists, it was built for this same function and the
    // function is a reader. A function's first row always finds a different builtFor and gets a
    // new window.
    if (fixture && function == builtFor && rowsOnlyRead(function))
        return false;
    fixture = std::make_unique<WindowFixture>();
    builtFor = function;
    return true;
}

void WindowPerRow::release()
{
    // Reader functions keep their window across rows; the next function's renew() sees a new name
    // and rebuilds.
    if (!rowsOnlyRead(QTest::currentTestFunction()))
        fixture.reset();
}

bool WindowPerRow::rowsOnlyRead(const QByteArray &function) const
{
    return std::find(readers.begin(), readers.end(), function) != readers.end();
}

QWidget *WindowFixture::client() const { return frm->findChild<QWidget *>(u"ClientArea"_s); }

void WindowFixture::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        // The clock moves before the handler runs, so the first tick reads 1 s after start.
        clock.advance(1000);
        frm->TimerTimer();
    }
}

QPoint WindowFixture::centreOf(const QString &name) const
{
    const QWidget *w = find(name);
    Q_ASSERT_X(w, "centreOf", qPrintable(name));
    return w->mapTo(client(), w->rect().center());
}

QWidget *WindowFixture::widgetAt(QPoint diagramPoint) const
{
    QWidget *w = client()->childAt(diagramPoint);
    // childAt gives null on bare diagram, where the client itself takes the event.
    return w ? w : client();
}

bool WindowFixture::showWholeDiagram()
{
    frm->showNormal();
    frm->resize(1000, 700);
    return QTest::qWaitForWindowExposed(frm.get());
}

void WindowFixture::clickAt(QPoint diagramPoint) const
{
    QWidget *target = widgetAt(diagramPoint);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(client(), diagramPoint));
}

// Through the window, as the window system delivers it: press, release,
// press, release, with Qt making the second press a double-click.
void WindowFixture::doubleClickAt(QPoint diagramPoint)
{
    if (!frm->isVisible()) {
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
    }
    const QPoint inWindow = client()->mapTo(frm.get(), diagramPoint);
    // A point off the window would not reach Qt's hit test.
    QVERIFY2(frm->rect().contains(inWindow), "the point lies off the window");
    QTest::mouseDClick(frm->windowHandle(), Qt::LeftButton, {}, inWindow);
}

void WindowFixture::clickMenu(const QString &itemName)
{
    QMenuBar *bar = frm->menuBar();
    auto *action = frm->findChild<QAction *>(itemName);
    Q_ASSERT_X(action, "clickMenu", qPrintable(itemName));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
}

QImage WindowFixture::grabDiagram() const
{
    return client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString WindowFixture::journalText() const
{
    return find<console::Memo>(u"MemoJournal"_s)->toPlainText();
}

QRgb rgb(Color color) { return console::toQColor(color).rgb(); }

void WindowFixture::showInPlaceOfPartner(QWidget *picture) const
{
    const QString name = picture->objectName();
    QString partner = name;
    // A name containing Open becomes its Close partner; one without Open falls to the swap below.
    partner.replace(u"Open"_s, u"Close"_s);
    if (partner == name)
        partner.replace(u"Close"_s, u"Open"_s);
    find(partner)->hide();
    picture->show();
}

QRegion uncovered(const QWidget *w)
{
    QRegion region = w->visibleRegion();
    const QObjectList &siblings = w->parentWidget()->children();
    // Later siblings are stacked above w; their parent-relative geometry is moved into w's
    // coordinates before being subtracted.
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i)
        if (auto *above = qobject_cast<QWidget *>(siblings[i]); above && above->isVisible())
            region -= above->geometry().translated(-w->pos());
    return region;
}

void addPictureRows()
{
    QTest::addColumn<QString>("name");
    for (const console::layout::Item &item : console::layout::components())
        if (item.kind == console::layout::Kind::Image)
            QTest::newRow(qPrintable(item.name.toString())) << item.name.toString();
}

} // namespace rbu::test
