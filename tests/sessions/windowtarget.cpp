/*
 * Drives the main window offscreen as a session target. The constructor stops the window's own
 * timer, shows the window and keeps pointers to its named widgets, the journal memo and the status
 * bar, then hooks one counter to the clicked, triggered and double-clicked signals of the controls
 * that carry commands. click and doubleClick send real mouse events and report Delivered only when
 * that counter rose while the event was handled, so a disabled or hidden control reads as
 * NotDelivered. tick moves the session clock before calling the timer handler by hand. The journal
 * is read through the memo's text document, with a read position kept between calls, and
 * shownAgrees compares each widget and status panel with the core's display state.
 */
#include "windowtarget.h"

#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

namespace rbu::sessions
{

using namespace Qt::StringLiterals;
using console::Memo;
using console::Panel;
using console::Shape;
using console::StatusBar;
using console::TFrmMain;

// The lambda captures this, so the window reads its time from the clock member; clock is declared
// before frm, so it is built first and already holds plan.start when the window is made.
WindowTarget::WindowTarget(const Plan &plan)
    : clock(plan.start), frm(std::make_unique<TFrmMain>([this] { return clock.now(); }))
{
    // With the window's timer stopped, tick is the only way its timer handler runs, so the session
    // alone decides when time moves. The window must have a child QTimer named Timer, since the
    // result is used unchecked.
    frm->findChild<QTimer *>(u"Timer"_s)->stop();
    // The menu bar lays its items out once the window is shown.
    frm->show();
    // Kept for shown(), which the tests check before clicking: clicks on the menu bar need its
    // items laid out.
    exposed = QTest::qWaitForWindowExposed(frm.get());
    // widgets is indexed by Component, so shownAgrees can pair each display state with its widget;
    // a name the window does not have leaves a null entry.
    for (std::size_t i = 0; i < ComponentCount; ++i)
        widgets[i] = frm->findChild<QWidget *>(componentName(static_cast<Component>(i)));
    journal = frm->findChild<Memo *>(u"MemoJournal"_s);
    status = frm->findChild<StatusBar *>(u"StatusBar"_s);
    // Counted after the window's own handlers: what the mouse events
    // really set off.
    // A container panel also reports the clicks that a disabled command
    // on it passes up; only the panels bound to a command count.
    for (Panel *panel : frm->findChildren<Panel *>())
        if (clickHandler(panel->objectName()))
            QObject::connect(panel, &Panel::clicked, frm.get(), [this] { ++clicksSeen; });
    // Every QAction counts, since triggered means a menu click reached its command.
    for (QAction *action : frm->findChildren<QAction *>())
        QObject::connect(action, &QAction::triggered, frm.get(), [this] { ++clicksSeen; });
    for (Memo *memo : frm->findChildren<Memo *>())
        QObject::connect(memo, &Memo::doubleClicked, frm.get(), [this] { ++clicksSeen; });
}

// Menu actions are looked up before panels, so a name found as an action is clicked at the centre
// of its place on the menu bar.
Delivery WindowTarget::click(const QString &name)
{
    const int seen = clicksSeen;
    if (auto *action = frm->findChild<QAction *>(name)) {
        QMenuBar *bar = frm->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
    } else if (auto *panel = frm->findChild<Panel *>(name)) {
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
    } else {
        return Delivery::UnknownName;
    }
    // clicksSeen rises only in the handlers connected above, which run while mouseClick is
    // handling the event, so an unchanged count means no command took the click.
    return clicksSeen > seen ? Delivery::Delivered : Delivery::NotDelivered;
}

Delivery WindowTarget::doubleClick(const QString &name)
{
    auto *memo = frm->findChild<Memo *>(name);
    if (!memo)
        return Delivery::UnknownName;
    // Checked against the window, so a memo inside a hidden parent also counts as hidden.
    if (!memo->isVisibleTo(frm.get()))
        return Delivery::NotDelivered;
    const int seen = clicksSeen;
    // The click goes to the memo's viewport, the widget that takes its mouse events.
    QWidget *area = memo->viewport();
    QTest::mouseDClick(area, Qt::LeftButton, {}, area->rect().center());
    return clicksSeen > seen ? Delivery::Delivered : Delivery::NotDelivered;
}

void WindowTarget::tick(qint64 stepMs)
{
    // Stepping first lets the timer handler read the new time through the clock lambda.
    clock.step(stepMs);
    frm->TimerTimer();
}

namespace
{
// The lines of a stretch of the journal: a paragraph of the document holds
// several, each after a line separator.
QStringList linesOf(const QTextCursor &stretch)
{
    // selectedText marks paragraph ends with U+2029 and soft breaks with U+2028; both become
    // newlines before the split, so "a", U+2029, "b" gives the lines a and b.
    return stretch.selectedText()
        .replace(QChar::ParagraphSeparator, u'\n')
        .replace(QChar::LineSeparator, u'\n')
        .split(u'\n');
}
} // namespace

// The lines after those read before: the text after the last line read and
// its line break.
QStringList WindowTarget::takeJournalLines()
{
    const QTextDocument *text = journal->document();
    // characterCount includes the document's final paragraph separator, so end is that separator's
    // position and the selection stops just before it.
    const int end = text->characterCount() - 1; // less the document's own end
    // journalSeenUpTo past end means nothing was added since the last call. Example: "ab" and "cd"
    // as two paragraphs give characterCount 6 and end 5; the first call takes 0 to 5 and sets 6.
    // With no new text end is still 5, so the result is empty; after a paragraph "ef" is added end
    // is 8, and the call takes 6 to 8, just "ef".
    if (text->isEmpty() || journalSeenUpTo > end)
        return {};
    QTextCursor fresh(journal->document());
    fresh.setPosition(journalSeenUpTo);
    fresh.setPosition(end, QTextCursor::KeepAnchor);
    // Skips the break that the next paragraph will put at end, as the header's field comment says.
    journalSeenUpTo = end + 1;
    return linesOf(fresh);
}

QStringList WindowTarget::journalLines() const
{
    // Reads the whole memo without touching the read position of takeJournalLines.
    if (journal->document()->isEmpty())
        return {};
    QTextCursor all(journal->document());
    all.select(QTextCursor::Document);
    return linesOf(all);
}

std::optional<QString> WindowTarget::shownAgrees()
{
    // Components are checked in enum order and the first mismatch is returned, then the status
    // panels; nullopt means everything agrees.
    const DisplayState &d = frm->core().display();
    for (std::size_t i = 0; i < ComponentCount; ++i) {
        const auto c = static_cast<Component>(i);
        if (auto fault = componentAgrees(c, d[c], widgets[i]))
            return componentName(c) + u": "_s + *fault;
    }
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        if (status->panelText(panel) != d.statusText(panel))
            return u"status bar panel %1 shows \"%2\", the console says \"%3\""_s.arg(panel).arg(
                status->panelText(panel), d.statusText(panel));
    return std::nullopt;
}

std::optional<QString> WindowTarget::componentAgrees(
    Component c, const ComponentState &want, const QWidget *widget) const
{
    // Only the properties the component carries are compared, so a widget is never checked for a
    // field its display state does not hold.
    const auto has = [c](Property p) { return hasProperty(c, p); };
    if (has(Property::Enabled) && widget->isEnabled() != want.enabled)
        return u"enabled"_s;
    // isVisibleTo the window, not isVisible, so a widget hidden with its parent still compares
    // correctly.
    if (has(Property::Visible) && widget->isVisibleTo(frm.get()) != want.visible)
        return u"visible"_s;
    if ((has(Property::Top) && widget->y() != want.top)
        || (has(Property::Height) && widget->height() != want.height))
        return u"geometry"_s;
    // Captions, bevels and colours are compared only on Panel widgets, and the brush colour only
    // on Shape widgets.
    if (const auto *panel = qobject_cast<const Panel *>(widget)) {
        if (has(Property::Caption) && panel->caption() != want.caption)
            return u"caption \"%1\", the console says \"%2\""_s.arg(panel->caption(), want.caption);
        if (has(Property::BevelInner) && panel->bevelInner() != want.bevelInner)
            return u"bevel"_s;
        if (has(Property::Color) && panel->color() != want.color)
            return u"colour"_s;
        if (has(Property::FontColor) && panel->fontColor() != want.fontColor)
            return u"font colour"_s;
    }
    if (const auto *shape = qobject_cast<const Shape *>(widget))
        if (has(Property::BrushColor) && shape->brushColor() != want.brushColor)
            return u"brush colour"_s;
    return std::nullopt;
}

} // namespace rbu::sessions
