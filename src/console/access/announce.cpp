/*
 * Sends accessibility events when a console widget's shown state changes. ShownBefore snapshots a
 * widget's caption, inner bevel, height and shape brush before the view updates it.
 * announceChanges then compares the widget after the update, through announcePanel or the motor
 * check. Every event passes through announce, which builds it only if anyoneListening.
 * installAnnouncer swaps the one shared announcer pointer, which is how a test receives the
 * events.
 */
#include "access/accessibility.h"
#include "access/parts.h"

#include "widgets/panel.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAccessible>

#include <utility>

namespace rbu::console::accessibility
{

namespace
{

using Part = layout::Role;

// Qt's own update function; anyoneListening compares against it to detect a test's announcer.
Announcer announcer = &QAccessible::updateAccessibility;

// The one way out for every accessibility event the console sends. The event
// is made only while a client listens: Qt would deliver nothing otherwise,
// and an event that needs an interface would only fill Qt's cache.
template <typename MakeEvent> void announce(MakeEvent &&makeEvent)
{
    if (!anyoneListening())
        return;
    auto event = makeEvent();
    announcer(&event);
}

void announcePanel(
    Panel &panel, const QString &captionBefore, std::optional<Bevel> bevelBefore, int heightBefore)
{
    const layout::Item *item = layout::find(panel.objectName());
    if (!item)
        return;
    const Part part = item->role;
    // A changed readout gets a text update from the old to the new spoken caption, then a
    // description change. A command or caption panel gets only a name change.
    if (panel.caption() != captionBefore) {
        if (part == Part::Readout) {
            announce([&] {
                return QAccessibleTextUpdateEvent(
                    &panel, 0, spoken(captionBefore), spoken(panel.caption()));
            });
            announce([&] { return QAccessibleEvent(&panel, QAccessible::DescriptionChanged); });
        } else if (part == Part::Command || part == Part::Caption)
            announce([&] { return QAccessibleEvent(&panel, QAccessible::NameChanged); });
    }
    // For a clickable readout, a changed inner bevel is sent as a state change that flags checked.
    if (part == Part::Readout && item->event == layout::Event::Click
        && bevelBefore != panel.bevelInner()) {
        announce([&] {
            QAccessible::State checked;
            checked.checked = true;
            return QAccessibleStateChangeEvent(&panel, checked);
        });
    }
    // A level bar's value is its height.
    if (part == Part::LevelBar && panel.height() != heightBefore)
        announce([&] { return QAccessibleValueChangeEvent(&panel, panel.height()); });
}

} // namespace

bool anyoneListening()
{
    // This is also true with no assistive technology running when a test has installed its own
    // announcer.
    return QAccessible::isActive() || announcer != &QAccessible::updateAccessibility;
}

// With no client listening there is nothing to compare: the window's update
// costs no more than showing it.
ShownBefore::ShownBefore(const QWidget &widget) : listening(anyoneListening())
{
    // listening is fixed here, so a client that starts listening before announceChanges hears
    // nothing about this update.
    if (!listening)
        return;
    height = widget.height();
    if (const auto *panel = qobject_cast<const Panel *>(&widget)) {
        caption = panel->caption();
        bevelInner = panel->bevelInner();
    }
    if (const auto *shape = qobject_cast<const Shape *>(&widget))
        brush = shape->brushColor();
}

void ShownBefore::announceChanges(QWidget &widget) const
{
    if (!listening)
        return;
    if (auto *panel = qobject_cast<Panel *>(&widget))
        announcePanel(*panel, caption, bevelInner, height);
    const auto *shape = qobject_cast<const Shape *>(&widget);
    // The shape counts only if it is its parent's motor circle; the description change goes to the
    // parent.
    if (shape && brush != shape->brushColor() && shape->parentWidget()
        && motorCircle(*shape->parentWidget()) == shape)
        announce([&] {
            return QAccessibleEvent(shape->parentWidget(), QAccessible::DescriptionChanged);
        });
}

void announceStatusText(StatusBar &bar, int panel, const QString &before)
{
    // The early return skips building the status panel's interface, which would otherwise sit in
    // Qt's cache.
    if (!anyoneListening())
        return;
    QAccessibleInterface *shown = statusPanelInterface(bar, panel);
    if (!shown)
        return;
    announce([&] {
        return QAccessibleTextUpdateEvent(
            shown, 0, statusValue(before), statusValue(bar.panelText(panel)));
    });
    announce([&] { return QAccessibleEvent(shown, QAccessible::DescriptionChanged); });
}

Announcer installAnnouncer(Announcer a)
{
    // A null restores Qt's update function; the returned previous announcer lets a test put it
    // back.
    return std::exchange(announcer, a ? a : &QAccessible::updateAccessibility);
}

} // namespace rbu::console::accessibility
