/*
 * Gives each menu bar command (a QAction) an accessible interface of its own, made by
 * menuCommandInterface. Its name is the action's text and its description is the action's tooltip.
 * Geometry, visibility and focus are all read from the first QMenuBar the action is associated
 * with, and that bar's interface is its parent. It has no children and offers one press action.
 */
#include "access/accessibility.h"
#include "access/parts.h"

#include <QAccessibleObject>
#include <QAction>
#include <QMenuBar>

namespace rbu::console::accessibility
{

namespace
{

// A command of the menu bar. Qt's own menu item names it but leaves out its
// hint; this one describes it by the hint as well.
class MenuCommandAccessible final : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit MenuCommandAccessible(QAction *action) : QAccessibleObject(action) { }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(menuBar());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Every ampersand is dropped, so "&Open" is named "Open".
        if (t == QAccessible::Name)
            return QString(action()->text()).remove(u'&');
        if (t == QAccessible::Description)
            return action()->toolTip();
        return {};
    }
    QRect rect() const override
    {
        const QMenuBar *bar = menuBar();
        // actionGeometry is in the bar's own coordinates; shifting it by the bar's global origin
        // gives screen coordinates. Without a bar the rect is empty.
        return bar ? bar->actionGeometry(action()).translated(bar->mapToGlobal(QPoint(0, 0)))
                   : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QMenuBar *bar = menuBar();
        // A command on no menu bar counts as invisible, like one on a hidden bar or a hidden
        // action.
        s.invisible = !bar || !bar->isVisible() || !action()->isVisible();
        s.disabled = !action()->isEnabled();
        s.focused = bar && bar->activeAction() == action();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        // A disabled action ignores the press as it would a click, and any other action name does
        // nothing.
        if (actionName == pressAction() && action()->isEnabled())
            action()->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAction *action() const { return static_cast<QAction *>(object()); }
    QMenuBar *menuBar() const
    {
        // Returns the first menu bar among the action's associated objects, or null when the
        // action sits on none.
        for (QObject *o : action()->associatedObjects())
            if (auto *bar = qobject_cast<QMenuBar *>(o))
                return bar;
        return nullptr;
    }
};

} // namespace

QAccessibleInterface *menuCommandInterface(QAction *action)
{
    return new MenuCommandAccessible(action);
}

} // namespace rbu::console::accessibility
