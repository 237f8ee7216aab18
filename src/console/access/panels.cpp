#include "access/accessibility.h"
#include "access/parts.h"

#include "plantstate.h"
#include "widgets/panel.h"
#include "widgets/shape.h"
#include "window/layout.h"

#include <QAccessibleWidget>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace rbu::console::accessibility
{

namespace
{

using Part = layout::Role;

// Words a motor's description says.
constexpr QStringView motorRunning = u"работает";
constexpr QStringView motorStopped = u"остановлен";

QString motorState(const QWidget &motorPanel)
{
    const Shape *circle = motorCircle(motorPanel);
    const bool running = circle && circle->brushColor() == Color::clLime;
    return (running ? motorRunning : motorStopped).toString();
}

// A panel's interface finds its place in the layout by the panel's name when
// first asked, not when it is made: Qt may ask for it while the panel is
// still being built.
class PanelAccessible final : public QAccessibleWidget,
                              public ShownText,
                              public QAccessibleValueInterface
{
public:
    explicit PanelAccessible(Panel *panel) : QAccessibleWidget(panel) { }

    QAccessible::Role role() const override
    {
        switch (part()) {
        case Part::Command:
            return QAccessible::Button;
        case Part::Readout:
            return clickable() ? QAccessible::Button : QAccessible::StaticText;
        case Part::LevelBar:
            return QAccessible::ProgressBar;
        case Part::Motor:
            return QAccessible::Graphic;
        case Part::Caption:
            return QAccessible::StaticText;
        case Part::Group:
            return QAccessible::Grouping;
        case Part::Container:
            break;
        }
        return QAccessible::Pane;
    }

    using ShownText::text;
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? name() : widget()->accessibleName();
        case QAccessible::Description:
            return description();
        case QAccessible::Value:
            if (part() == Part::Readout)
                return shownText();
            if (part() == Part::LevelBar)
                return QString::number(panel()->height());
            return {};
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (part() == Part::Readout) {
            // The dose counters are disabled only so that they take no
            // clicks; they are shown like every other readout, and a screen
            // reader must not call them unavailable.
            if (!clickable())
                s.disabled = false;
            // A bunker readout pressed in marks the bunker in service.
            s.checkable = clickable();
            s.checked = clickable() && panel()->bevelInner() == Bevel::bvLowered;
            s.readOnly = true;
        }
        return s;
    }

    // A motor symbol is one picture: its circle, base and number are parts
    // of it, not objects of their own.
    int childCount() const override
    {
        return part() == Part::Motor ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override
    {
        return part() == Part::Motor ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return part() == Part::Motor ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && part() == Part::Readout)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::ValueInterface && part() == Part::LevelBar)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Pressing a button is a click. The press is offered whatever the
    // button's state, so that a client finds it from the start; an inactive
    // button refuses it, as it refuses a click, and its state says it is
    // disabled.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (takesClicks())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override
    {
        if (takesClicks() && actionName == pressAction())
            panel()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (takesClicks() && actionName == pressAction())
            return {u"Space"_s, u"Return"_s};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // The level bar: the bunker's level, full at the top of its area.
    QVariant currentValue() const override { return panel()->height(); }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return FullBunkerLevel; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

protected:
    QString shownText() const override { return spoken(panel()->caption()); }

private:
    Panel *panel() const { return static_cast<Panel *>(widget()); }

    const layout::Item *layoutItem() const
    {
        if (!item) {
            item = layout::find(widget()->objectName());
            if (item)
                itemPart = item->role;
        }
        return item;
    }
    Part part() const { return layoutItem() ? itemPart : Part::Container; }
    bool clickable() const { return layoutItem() && layoutItem()->event == layout::Event::Click; }
    bool takesClicks() const
    {
        return part() == Part::Command || (part() == Part::Readout && clickable());
    }
    QString hint() const { return layoutItem() ? layoutItem()->hintText.toString() : QString(); }

    QString name() const
    {
        switch (part()) {
        case Part::Readout:
        case Part::LevelBar:
        case Part::Group:
            return rowName(*layoutItem());
        case Part::Motor:
            if (const auto *number = widget()->findChild<QLabel *>())
                return number->text();
            return {};
        case Part::Command:
        case Part::Caption:
            return spoken(panel()->caption());
        case Part::Container:
            break;
        }
        return {};
    }

    // A readout's says what it shows now; a bunker readout's says also what
    // a press does.
    QString description() const
    {
        switch (part()) {
        case Part::Motor:
            return motorState(*widget());
        case Part::Readout:
            if (clickable())
                return readoutSentence(name(), shownText()) + u". "_s + hint();
            return readoutSentence(name(), shownText());
        default:
            return hint();
        }
    }

    mutable const layout::Item *item = nullptr;
    mutable Part itemPart = Part::Container;
};

} // namespace

QAccessibleInterface *panelInterface(Panel *panel) { return new PanelAccessible(panel); }

const Shape *motorCircle(const QWidget &motorPanel)
{
    for (const Shape *shape : motorPanel.findChildren<Shape *>(Qt::FindDirectChildrenOnly))
        if (shape->shapeType() == layout::ShapeType::stCircle)
            return shape;
    return nullptr;
}

} // namespace rbu::console::accessibility
