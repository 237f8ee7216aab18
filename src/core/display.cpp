/*
 * Translates colours, bevels, components and properties to and from their names, and holds the
 * display state that the window and the scenario runner read. The state starts from the component
 * list's start values and the status bar's start texts. Each setter marks a component or status
 * panel as changed only when its value really differs. takeChanges hands over the marks gathered
 * since its last call and clears them.
 */
#include "display.h"

#include "formats.h"

#include <utility>

namespace rbu
{

using namespace Qt::StringLiterals;

QString colorName(Color c)
{
    // Indexed by the enum's value, so this order must match Color; at() throws for a value outside
    // the nine.
    static const std::array<QString, 9> names{
        u"clBtnFace"_s,
        u"clBackground"_s,
        u"clCaptionText"_s,
        u"clLime"_s,
        u"clRed"_s,
        u"clWhite"_s,
        u"clNavy"_s,
        u"clBlue"_s,
        u"clMoneyGreen"_s,
    };
    return names.at(static_cast<std::size_t>(c));
}

QString bevelName(Bevel b)
{
    static const std::array<QString, 3> names{u"bvNone"_s, u"bvLowered"_s, u"bvRaised"_s};
    return names.at(static_cast<std::size_t>(b));
}

QString componentName(Component c) { return listed(c).name.toString(); }

// Linear search over the component list, returning the first row whose name matches; an unknown
// name, such as a menu item's, gives nullopt.
std::optional<Component> componentByName(QStringView name)
{
    for (const ListedComponent &entry : componentList)
        if (name == entry.name)
            return entry.id;
    return std::nullopt;
}

std::optional<Property> propertyByName(QStringView name)
{
    static const std::array<std::pair<QStringView, Property>, 9> names{{
        {u"Caption", Property::Caption},
        {u"Enabled", Property::Enabled},
        {u"BevelInner", Property::BevelInner},
        {u"Visible", Property::Visible},
        {u"Color", Property::Color},
        {u"Font.Color", Property::FontColor},
        {u"Brush.Color", Property::BrushColor},
        {u"Top", Property::Top},
        {u"Height", Property::Height},
    }};
    for (const auto &[text, property] : names)
        if (name == text)
            return property;
    return std::nullopt;
}

// The look fields are copied through the base class; the caption is turned into an owned QString
// because the start values only view literals.
DisplayState::DisplayState()
{
    for (const ListedComponent &entry : componentList) {
        const StartValues &s = entry.start;
        ComponentState &state = items[index(entry.id)];
        static_cast<ComponentLook &>(state) = static_cast<const ComponentLook &>(s);
        state.caption = s.caption.toString();
    }
    for (std::size_t i = 0; i < status.size(); ++i)
        status[i] = statusStartTexts[i].toString();
}

const QString &DisplayState::statusText(int panel) const
{
    return status.at(static_cast<std::size_t>(panel));
}

// Comparing first keeps repeated sets quiet: setEnabled(c, true) on an enabled component leaves
// its change bit clear.
template <typename T>
void DisplayState::assign(Component c, T ComponentLook::*field, const T &value)
{
    T &current = items[index(c)].*field;
    if (current == value)
        return;
    current = value;
    changes.components.set(index(c));
}

void DisplayState::setCaption(Component c, QStringView text)
{
    // The component is marked only when replaceText returns true.
    if (replaceText(items[index(c)].caption, text))
        changes.components.set(index(c));
}
void DisplayState::setEnabled(Component c, bool on) { assign(c, &ComponentLook::enabled, on); }
void DisplayState::setBevelInner(Component c, Bevel b) { assign(c, &ComponentLook::bevelInner, b); }
void DisplayState::setVisible(Component c, bool on) { assign(c, &ComponentLook::visible, on); }
void DisplayState::setColor(Component c, Color color) { assign(c, &ComponentLook::color, color); }
void DisplayState::setFontColor(Component c, Color color)
{
    assign(c, &ComponentLook::fontColor, color);
}
void DisplayState::setBrushColor(Component c, Color color)
{
    assign(c, &ComponentLook::brushColor, color);
}
void DisplayState::setTop(Component c, int top) { assign(c, &ComponentLook::top, top); }
void DisplayState::setHeight(Component c, int height) { assign(c, &ComponentLook::height, height); }

void DisplayState::setStatusText(int panel, QStringView text)
{
    // at() throws for a panel outside 0 to 5.
    if (replaceText(status.at(static_cast<std::size_t>(panel)), text))
        changes.statusPanels.set(static_cast<std::size_t>(panel));
}

// std::exchange returns the marks and resets them in one step, so a change made after this call
// falls into the next set.
DisplayState::Changes DisplayState::takeChanges() { return std::exchange(changes, {}); }

} // namespace rbu
