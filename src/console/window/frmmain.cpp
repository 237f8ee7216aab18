#include "window/frmmain.h"

#include "access/accessibility.h"
#include "drawing/colors.h"
#include "query.h"
#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/build.h"
#include "window/fonts.h"
#include "window/restoredframe.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace rbu::console
{

Clock systemClock()
{
    QElapsedTimer since;
    since.start();
    return [since] {
        return ClockReading{QDateTime::currentDateTime(), Monotonic{since.elapsed()}};
    };
}

TFrmMain::TFrmMain(Clock clock, QWidget *parent, const QLocale &locale)
    : QMainWindow(parent),
      readClock(std::move(clock)),
      consoleLocale(locale),
      console(locale, readClock().monotonic)
{
    const layout::WindowLayout &win = layout::window;
    setObjectName(win.name.toString());
    setWindowTitle(QString(win.captionBlanks, u' ') + win.captionText.toString());
    setWindowIcon(consoleIcon());
    QPalette face = palette();
    face.setColor(QPalette::Window, toQColor(win.color));
    setPalette(face);

    // The diagram keeps its laid-out size; a window too small for it scrolls.
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(u"ClientScrollArea"_s);
    scroller->setFrameShape(QFrame::NoFrame);
    auto *client = new QWidget(scroller);
    client->setObjectName(u"ClientArea"_s);
    client->setFont(consoleFont(win.font.pixels));
    const layout::Item *bar = layout::find(u"StatusBar");
    client->setFixedSize(win.contentWidth, win.contentHeight - (bar ? bar->height : 0));
    scroller->setWidget(client);
    setCentralWidget(scroller);
    // The diagram holds the focus when the window opens, as a click on it
    // leaves it; Tab goes only through the controls.
    scroller->setFocusPolicy(Qt::ClickFocus);

    buildComponents(*this, *client);
    scroller->setFocus();
    findComponents();
    bindEvents();
    FormCreate();

    // The restored bounds are the frame's. Until a window manager has
    // decorated the window its frame is unknown: the client area takes the
    // bounds, and the first restore by the window manager fits it inside.
    setGeometry(win.left, win.top, win.width, win.height);
    new RestoredFrame(*this, QRect(win.left, win.top, win.width, win.height));
    setWindowState(Qt::WindowMaximized);
    // Ticks come through the event loop, so none can arrive before the
    // program enters it, after the window is complete.
    timer->start();
}

void TFrmMain::FormCreate()
{
    console.FormCreate();
    SetCementImage();
    SetWaterImage();
    SetSandImage();
    SetMixerImage();
    showAll();
}

void TFrmMain::FormClose(QCloseEvent *event)
{
    event->accept();
    // The application ends once the close has run to its end.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TFrmMain::closeEvent(QCloseEvent *event) { FormClose(event); }

void TFrmMain::SetCementImage() { showOutlines(cementOutlines); }
void TFrmMain::SetWaterImage() { showOutlines(waterOutlines); }
void TFrmMain::SetSandImage() { showOutlines(binOutlines); }
void TFrmMain::SetMixerImage() { showOutlines(mixerOutlines); }

void TFrmMain::showOutlines(std::span<const Outline> surfaces)
{
    for (const Outline surface : surfaces)
        showOutline(surface);
}

void TFrmMain::showOutline(Outline surface)
{
    auto *picture = findChild<Picture *>(outlineName(surface));
    Q_ASSERT(picture);
    QImage outline = drawOutline(surface);
    // Vessels of one shape are drawn alike: they show one shared image.
    const auto alike = std::find(shownOutlines.cbegin(), shownOutlines.cend(), outline);
    if (alike != shownOutlines.cend())
        outline = *alike;
    else
        shownOutlines.push_back(outline);
    picture->setPicture(outline);
}

void TFrmMain::findComponents()
{
    // The layout holds every component of the core's (checked when it is
    // compiled).
    for (std::size_t i = 0; i < ComponentCount; ++i)
        componentWidgets[i] = findChild<QWidget *>(componentName(static_cast<Component>(i)));
    statusPanels = findChild<StatusBar *>(u"StatusBar"_s);
    journal = findChild<Memo *>(u"MemoJournal"_s);
    timer = findChild<QTimer *>(u"Timer"_s);
}

void TFrmMain::bindEvents()
{
    // An inactive command panel takes no click, so no handler hears of one:
    // the mouse on every command panel is watched here (eventFilter).
    for (Panel *panel : findChildren<Panel *>())
        if (isClickTarget(panel->objectName()))
            panel->installEventFilter(this);
    for (const layout::Item &item : layout::components()) {
        const QString name = item.name.toString();
        if (item.event == layout::Event::Click) {
            // The layout takes clicks only where the core has a handler
            // (checked when it is compiled).
            const auto run
                = [this, h = clickHandler(item.name).value(), name] { deliverClick(h, name); };
            if (item.kind == layout::Kind::MenuItem)
                connect(findChild<QAction *>(name), &QAction::triggered, this, run);
            else
                connect(findChild<Panel *>(name), &Panel::clicked, this, run);
        } else if (item.event == layout::Event::DblClick) {
            // Escape and an assistive technology close the memo as the
            // double-click does, and a recording keeps it as one.
            const auto run = [this, h = doubleClickHandler(item.name).value(), name] {
                deliverDoubleClick(h, name);
            };
            connect(findChild<Memo *>(name), &Memo::doubleClicked, this, run);
            connect(findChild<Memo *>(name), &Memo::closeRequested, this, run);
        } else if (item.event == layout::Event::Timer) {
            connect(timer, &QTimer::timeout, this, &TFrmMain::TimerTimer);
            // After the tick's own handler: the tick is shown by then.
            connect(timer, &QTimer::timeout, this, &TFrmMain::ownTickShown);
        }
    }
}

bool TFrmMain::click(QStringView name)
{
    const QString objectName = name.toString();
    if (auto *panel = findChild<Panel *>(objectName)) {
        if (!panel->isEnabled() || !panel->isVisibleTo(this))
            return false;
        const QScopedValueRollback scripting(scripted, true);
        panel->click();
        return true;
    }
    if (auto *action = findChild<QAction *>(objectName)) {
        const QScopedValueRollback scripting(scripted, true);
        action->trigger();
        return true;
    }
    return false;
}

bool TFrmMain::doubleClick(QStringView name)
{
    auto *memo = findChild<Memo *>(name.toString());
    if (!memo || !memo->isVisibleTo(this))
        return false;
    const QScopedValueRollback scripting(scripted, true);
    emit memo->doubleClicked();
    return true;
}

bool TFrmMain::pressFrom(QStringView name, const QString &origin)
{
    const auto *panel = findChild<Panel *>(name.toString());
    if (operatorHeld || !panel)
        return false;
    if (!panel->isEnabled() || !panel->isVisibleTo(this)) {
        emit pressRefusedFrom(name.toString(), origin);
        return false;
    }
    emit pressedFrom(name.toString(), origin);
    return click(name);
}

void TFrmMain::showNotice(const QString &text) { statusPanels->setPanelText(0, text); }

void TFrmMain::holdTicks(bool held)
{
    if (held)
        timer->stop();
    else
        timer->start();
}

bool TFrmMain::ticksHeld() const { return !timer->isActive(); }

bool TFrmMain::set(QStringView field, int value)
{
    const auto bounds = settableBounds(field);
    if (!bounds || value < bounds->least || value > bounds->most)
        return false;
    emit fieldSet(field.toString(), value);
    rbu::set(console, field, value);
    showChanges();
    return true;
}

void TFrmMain::TimerTimer()
{
    const ClockReading now = readClock();
    emit ticking(now);
    console.TimerTimer(now);
    showChanges();
}

void TFrmMain::deliver(Handler handler)
{
    (console.*handler)();
    showChanges();
}

// A press that arrives while the operator's input is held off (a screen
// reader's action during a replay) is dropped here, where every kind of press
// meets: it neither acts nor reaches a recording.
void TFrmMain::deliverClick(Handler handler, const QString &name)
{
    if (operatorHeld && !scripted)
        return;
    emit clickDelivered(name);
    deliver(handler);
}

void TFrmMain::deliverDoubleClick(Handler handler, const QString &name)
{
    if (operatorHeld && !scripted)
        return;
    emit doubleClickDelivered(name);
    deliver(handler);
}

namespace
{

bool isLeftButton(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    auto *panel = qobject_cast<Panel *>(watched);
    if (!panel || panel->isEnabled() || operatorHeld)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress && isLeftButton(event)) {
        pressedWhileDisabled = panel;
    } else if (event->type() == QEvent::MouseButtonRelease && isLeftButton(event)
        && pressedWhileDisabled == panel) {
        pressedWhileDisabled.clear();
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (panel->rect().contains(at))
            emit clickRefused(panel->objectName());
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace
{

// The first control after `from` in Tab's order that Tab can stop at now.
QWidget *nextTabStop(QWidget *from)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()))
            return w;
    return nullptr;
}

} // namespace

// After every event: what the core changed, and only that.
void TFrmMain::showChanges()
{
    // A panel that the keyboard focused and the event made inactive hands
    // the focus on when every panel shows its new state, not while they
    // change one by one: the common start passes it to the common stop.
    const QPointer<Panel> focused = qobject_cast<Panel *>(focusWidget());
    const DisplayState::Changes changes = console.takeDisplayChanges();
    for (std::size_t i = 0; i < ComponentCount; ++i)
        if (changes.components.test(i))
            showComponent(static_cast<Component>(i));
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        if (changes.statusPanels.test(static_cast<std::size_t>(panel)))
            statusPanels->setPanelText(panel, console.display().statusText(panel));
    showJournal();
    if (focused && !focused->isEnabled())
        if (QWidget *next = nextTabStop(focused))
            next->setFocus(Qt::TabFocusReason);
    emit changesShown();
    if (console.closeRequested() && !std::exchange(closing, true))
        close();
}

// Start-up: the whole display state, as the core left it.
void TFrmMain::showAll()
{
    console.takeDisplayChanges();
    for (std::size_t i = 0; i < ComponentCount; ++i)
        showComponent(static_cast<Component>(i));
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        statusPanels->setPanelText(panel, console.display().statusText(panel));
    showJournal();
}

void TFrmMain::showComponent(Component component)
{
    const ComponentState &state = console.display()[component];
    QWidget *widget = componentWidgets[static_cast<std::size_t>(component)];
    const accessibility::ShownBefore before(*widget);
    const auto has = [component](Property p) { return hasProperty(component, p); };
    if (auto *panel = qobject_cast<Panel *>(widget)) {
        if (has(Property::Caption))
            panel->setCaption(state.caption);
        if (has(Property::BevelInner))
            panel->setBevelInner(state.bevelInner);
        if (has(Property::Color))
            panel->setColor(state.color);
        if (has(Property::FontColor))
            panel->setFontColor(state.fontColor);
    }
    if (auto *shape = qobject_cast<Shape *>(widget); shape && has(Property::BrushColor))
        shape->setBrushColor(state.brushColor);
    if (has(Property::Top) || has(Property::Height))
        widget->setGeometry(widget->x(), state.top, widget->width(), state.height);
    if (has(Property::Enabled))
        widget->setEnabled(state.enabled);
    if (has(Property::Visible))
        widget->setVisible(state.visible);
    before.announceChanges(*widget);
}

void TFrmMain::showJournal()
{
    const QStringList lines = console.takeJournalLines();
    if (lines.isEmpty())
        return;
    for (const QString &line : lines)
        journal->appendLine(line);
    emit journalShown(lines);
}

} // namespace rbu::console
