/*
 * Builds the main window from the layout table with a one-shot Builder. build makes two passes
 * over the components. The first creates each component in listed order, so every parent must be
 * listed before its children, and records its widget and resolved font by name. The second lays
 * aligned children into each panel's client area. After that, stack sets each parent's z-order and
 * orderKeyboardFocus chains Tab through the layout's keyboard order. Pictures come from the Qt
 * resources, which are registered once on first use; each picture file is read at most once per
 * build.
 */
#include "window/build.h"

#include "access/accessibility.h"
#include "drawing/colors.h"
#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/fonts.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

// Resources of a static library are registered by name, outside any namespace.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

using namespace Qt::StringLiterals;

namespace rbu::console
{

using layout::Item;
using layout::Kind;

void initResources()
{
    // A function-local static is initialised exactly once, and thread-safely, so the resources are
    // registered on the first call only.
    static const bool registered = [] {
        registerPictures();
        return true;
    }();
    Q_UNUSED(registered);
}

QImage loadPicture(layout::PictureFile picture)
{
    initResources();
    // None returns a null image, as does any value the switch does not name.
    switch (picture) {
    case layout::PictureFile::None:
        break;
    case layout::PictureFile::BoltOpen:
        return QImage(u":/pictures/BoltOpenPicture.jpg"_s);
    case layout::PictureFile::BoltClose:
        return QImage(u":/pictures/BoltClosePicture.jpg"_s);
    case layout::PictureFile::Trnsprt:
        return QImage(u":/pictures/TrnsprtPicture.bmp"_s);
    case layout::PictureFile::TrnsprtLeft:
        return QImage(u":/pictures/TrnsprtLeftPicture.bmp"_s);
    case layout::PictureFile::TrnsprtRight:
        return QImage(u":/pictures/TrnsprtRightPicture.bmp"_s);
    }
    return {};
}

QIcon consoleIcon()
{
    initResources();
    QIcon icon;
    // Two sizes, so that Qt can pick the closer one wherever the icon is drawn.
    icon.addFile(u":/icons/rbu-console-32.png"_s, QSize(32, 32));
    icon.addFile(u":/icons/rbu-console-16.png"_s, QSize(16, 16));
    return icon;
}

namespace
{

class Builder
{
public:
    Builder(QMainWindow &mainWindow, QWidget &clientArea) : window(mainWindow), client(clientArea)
    {
        // Seeding the table with the main form's font lets top-level components resolve to it
        // through their parent's entry.
        fonts.insert(layout::FrmMain.toString(), layout::window.font);
    }

    void build()
    {
        // Arranging waits for a second pass: a panel's children must all exist first, and
        // clientRect depends on bevels that are set when the panel is created.
        for (const Item &item : layout::components())
            create(item);
        for (const Item &item : layout::components())
            if (auto *panel = qobject_cast<Panel *>(widgets.value(item.name.toString())))
                arrangeChildren(item.name, panel->clientRect());
        stack();
        orderKeyboardFocus();
    }

private:
    void create(const Item &item);
    QWidget *createWidget(const Item &item, QWidget *parent);
    Panel *createPanel(const Item &item, QWidget *parent) const;
    Picture *createPicture(const Item &item, QWidget *parent);
    Shape *createShape(const Item &item, QWidget *parent) const;
    QLabel *createLabel(const Item &item, QWidget *parent) const;
    Memo *createMemo(const Item &item, QWidget *parent) const;
    void createStatusBar(const Item &item);
    void createTimer(const Item &item);
    void createMenuItem(const Item &item);
    void arrangeChildren(QStringView parent, QRect free);
    void stack();
    void orderKeyboardFocus();

    QWidget *parentOf(const Item &item) const
    {
        // Any other parent must already be in widgets; otherwise the lookup returns null.
        return item.parent == layout::FrmMain ? &client : widgets.value(item.parent.toString());
    }
    layout::Font fontOf(const Item &item) const { return fonts.value(item.name.toString()); }

    QMainWindow &window;
    QWidget &client;
    QHash<QString, QWidget *> widgets;
    QHash<QString, layout::Font> fonts; // as resolved: the component's own or its parent's
    // Each picture read once; the controls that show it share the image.
    QHash<layout::PictureFile, QImage> pictures;
};

void Builder::create(const Item &item)
{
    // The component's own font, else its parent's resolved one. An unrecorded parent yields a
    // default-constructed Font and adds that entry to the table.
    fonts.insert(item.name.toString(), item.fontSpec.value_or(fonts[item.parent.toString()]));
    // Non-widget kinds return early and skip the geometry, font, hint and state set below.
    switch (item.kind) {
    case Kind::StatusBar:
        createStatusBar(item);
        return;
    case Kind::Timer:
        createTimer(item);
        return;
    case Kind::MainMenu:
        window.menuBar()->setObjectName(item.name.toString());
        return;
    case Kind::MenuItem:
        createMenuItem(item);
        return;
    default:
        break;
    }
    QWidget *parent = parentOf(item);
    // Q_ASSERT_X checks only in debug builds.
    Q_ASSERT_X(parent, "buildComponents", "a parent is listed before its children");
    QWidget *widget = createWidget(item, parent);
    widget->setObjectName(item.name.toString());
    // This is the layout's own geometry; arrangeChildren later overwrites it for aligned children.
    widget->setGeometry(item.left, item.top, item.width, item.height);
    widget->setFont(consoleFont(fontOf(item).pixels));
    widget->setToolTip(item.hintText.toString());
    widget->setEnabled(item.enabled);
    if (!item.visible)
        widget->hide();
    widgets.insert(item.name.toString(), widget);
}

QWidget *Builder::createWidget(const Item &item, QWidget *parent)
{
    switch (item.kind) {
    case Kind::Panel:
        return createPanel(item, parent);
    case Kind::Image:
        return createPicture(item, parent);
    case Kind::Shape:
        return createShape(item, parent);
    case Kind::Label:
        return createLabel(item, parent);
    case Kind::Memo:
        return createMemo(item, parent);
    default:
        break;
    }
    // Every kind that reaches this switch is one of the five above.
    Q_UNREACHABLE();
    return nullptr;
}

Panel *Builder::createPanel(const Item &item, QWidget *parent) const
{
    auto *panel = new Panel(parent);
    panel->setCaption(item.captionText.toString());
    // A covered caption is kept as text but not drawn.
    panel->setCaptionShown(!item.captionCovered);
    panel->setBevelOuter(item.bevelOuter);
    panel->setBevelInner(item.bevelInner);
    panel->setBevelWidth(item.bevelWidth);
    panel->setAlignment(item.alignment);
    panel->setColor(item.background);
    panel->setFontColor(fontOf(item).color);
    return panel;
}

Picture *Builder::createPicture(const Item &item, QWidget *parent)
{
    auto *picture = new Picture(parent);
    if (item.pictureId != layout::PictureFile::None) {
        auto read = pictures.find(item.pictureId);
        if (read == pictures.end())
            read = pictures.insert(item.pictureId, loadPicture(item.pictureId));
        picture->setPicture(*read);
    }
    return picture;
}

Shape *Builder::createShape(const Item &item, QWidget *parent) const
{
    auto *shape = new Shape(parent);
    shape->setShapeType(item.shapeType);
    shape->setPenColor(item.penColor);
    shape->setBrushColor(item.brushColor);
    return shape;
}

// A label is opaque, in its own colour, its text from the top-left corner.
QLabel *Builder::createLabel(const Item &item, QWidget *parent) const
{
    auto *label = new QLabel(item.captionText.toString(), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Filling the background paints the Window colour set below.
    label->setAutoFillBackground(true);
    // A label takes no clicks; they reach the control beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, toQColor(item.background));
    palette.setColor(QPalette::WindowText, toQColor(fontOf(item).color));
    label->setPalette(palette);
    return label;
}

Memo *Builder::createMemo(const Item &item, QWidget *parent) const
{
    auto *memo = new Memo(parent);
    if (item.border)
        memo->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    else
        memo->setFrameStyle(QFrame::NoFrame);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, toQColor(fontOf(item).color));
    memo->setPalette(palette);
    QStringList lines;
    for (const layout::MemoLine &line : item.lines)
        lines.append(QString(line.blanks, u' ') + line.text.toString());
    memo->setPlainText(lines.join(u'\n'));
    return memo;
}

void Builder::createStatusBar(const Item &item)
{
    // Parented to the window, and the window takes it as its status bar; the bar is not entered in
    // widgets.
    auto *bar = new StatusBar(layout::statusPanels(), item.background, fontOf(item).color, &window);
    bar->setObjectName(item.name.toString());
    // A fixed height, so the status bar keeps the layout's height whatever its font.
    bar->setFixedHeight(item.height);
    bar->setFont(consoleFont(fontOf(item).pixels));
    window.setStatusBar(bar);
}

void Builder::createTimer(const Item &item)
{
    // Only the interval is set here; nothing in this code starts the timer. It is found by its
    // object name.
    auto *timer = new QTimer(&window);
    timer->setObjectName(item.name.toString());
    timer->setInterval(item.interval);
}

// The menu's commands go straight onto the bar: no drop-downs.
void Builder::createMenuItem(const Item &item)
{
    auto *action = new QAction(item.captionText.toString(), &window);
    action->setObjectName(item.name.toString());
    action->setToolTip(item.hintText.toString());
    // The tag travels as a dynamic property on the action.
    action->setProperty("tag", item.tag);
    window.menuBar()->addAction(action);
}

// Aligned children take the parent's client area: top ones from the top edge
// down, bottom ones from the bottom edge up, each in the order listed; a
// client-aligned one gets what is left.
void Builder::arrangeChildren(QStringView parent, QRect free)
{
    // Each call walks every component, so within one alignment the listed order decides the
    // placement.
    const auto place = [&](layout::Align align, auto &&geometry) {
        for (const Item &item : layout::components())
            if (item.parent == parent && item.align == align)
                if (QWidget *w = widgets.value(item.name.toString()))
                    w->setGeometry(geometry(item));
    };
    place(layout::Align::alTop, [&](const Item &item) {
        // With free starting at row 2 and a height of 20, r covers rows 2 to 21 and free then
        // starts at 22.
        const QRect r(free.left(), free.top(), free.width(), item.height);
        free.setTop(r.bottom() + 1);
        return r;
    });
    place(layout::Align::alBottom, [&](const Item &item) {
        // With free ending at row 99 and a height of 20, r covers rows 80 to 99 and free then ends
        // at 79.
        const QRect r(free.left(), free.bottom() + 1 - item.height, free.width(), item.height);
        free.setBottom(r.top() - 1);
        return r;
    });
    // Several client-aligned children would all get the same remaining rectangle.
    place(layout::Align::alClient, [&](const Item &) { return free; });
}

// The order Tab takes through the controls is the layout's. Disabled and
// hidden ones are passed over. Only the keyboard focuses a panel: the mouse
// clicks it without taking the focus from where it is.
void Builder::orderKeyboardFocus()
{
    QWidget *previous = nullptr;
    for (const QStringView name : layout::keyboardOrder()) {
        QWidget *w = widgets.value(name.toString());
        Q_ASSERT_X(w, "buildComponents", "every control Tab reaches is laid out");
        // Only panels are given TabFocus here; every other control keeps its own focus policy.
        if (qobject_cast<Panel *>(w))
            w->setFocusPolicy(Qt::TabFocus);
        // setTabOrder links each control after the one before, so the chain follows the list.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void Builder::stack()
{
    // raise lifts a widget above its siblings. The graphic controls go first, in listed order, and
    // the windowed ones follow, so they end up above all graphics.
    for (const Item &item : layout::components())
        if (layout::isGraphic(item.kind))
            widgets.value(item.name.toString())->raise();
    for (const Item &item : layout::components())
        if (QWidget *w = widgets.value(item.name.toString()); w && layout::isWindowed(item.kind))
            w->raise();
}

} // namespace

void buildComponents(QMainWindow &window, QWidget &client)
{
    // Installed before any widget is built, and describe runs afterwards, once every widget
    // exists.
    accessibility::install();
    Builder(window, client).build();
    accessibility::describe(window);
}

} // namespace rbu::console
