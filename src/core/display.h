// What the console shows: every property of the window that changes while the
// plant runs, held by component so that the window and the scenario runner only
// read it. It starts with the values the window is laid out with. It does not
// know how anything is drawn, and holds none of the properties that never change.
#pragma once

#include "components.h"

#include <QString>
#include <QStringView>

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace rbu
{

// Named colours of the console. The first three are system colours, which the
// window maps to RGB; the rest are fixed.
enum class Color : std::uint8_t {
    clBtnFace,
    clBackground,
    clCaptionText,
    clLime,
    clRed,
    clWhite,
    clNavy,
    clBlue,
    clMoneyGreen,
};

enum class Bevel : std::uint8_t { bvNone, bvLowered, bvRaised };

QString colorName(Color c);
QString bevelName(Bevel b);

// The components whose properties change at run time, in the order of their
// list (components.h).
enum class Component : std::uint8_t {
#define RBU_COMPONENT_ENUMERATOR(name, kind, start, input) name,
    RBU_FOR_EACH_COMPONENT(RBU_COMPONENT_ENUMERATOR)
#undef RBU_COMPONENT_ENUMERATOR
};

#define RBU_COMPONENT_LISTED(name, kind, start, input) Component::name,
inline constexpr std::size_t ComponentCount
    = std::initializer_list<Component>{RBU_FOR_EACH_COMPONENT(RBU_COMPONENT_LISTED)}.size();
#undef RBU_COMPONENT_LISTED
inline constexpr int StatusPanelCount = 6;

enum class Property : std::uint8_t {
    Caption,
    Enabled,
    BevelInner,
    Visible,
    Color,
    FontColor,
    BrushColor,
    Top,
    Height,
};

// Which properties a component carries, as a bit set of Property.
using PropertySet = std::uint16_t;
constexpr PropertySet bit(Property p) { return PropertySet(1U << static_cast<unsigned>(p)); }

namespace carries
{
using enum Property;
inline constexpr PropertySet CommandPanel = bit(Enabled) | bit(BevelInner);
inline constexpr PropertySet LevelReadout = bit(Caption) | bit(Enabled) | bit(BevelInner);
inline constexpr PropertySet LevelBar = bit(Top) | bit(Height);
inline constexpr PropertySet Readout = bit(Caption);
inline constexpr PropertySet CountReadout = bit(Caption) | bit(Enabled);
inline constexpr PropertySet HeadPlate = bit(Caption) | bit(Color) | bit(FontColor);
inline constexpr PropertySet Showable
    = bit(Visible); // shown or hidden: the gate pictures, the memos
inline constexpr PropertySet Shape = bit(BrushColor);
} // namespace carries

// Every property the console changes but the caption.
struct ComponentLook {
    Color color = Color::clBtnFace;
    Color fontColor = Color::clNavy;
    Color brushColor = Color::clWhite;
    Bevel bevelInner = Bevel::bvNone;
    int top = 0;
    int height = 0;
    bool enabled = true;
    bool visible = true;
};
// The display state owns its captions; the start values are literals.
struct ComponentState : ComponentLook {
    QString caption;
};
struct StartValues : ComponentLook {
    QStringView caption;
};

// The start values the component list is written with: only the properties
// the component's kind carries count.
namespace start
{
using enum Color;
using enum Bevel;
constexpr StartValues commandPanel(bool enabled, Bevel bevel)
{
    StartValues s;
    s.enabled = enabled;
    s.bevelInner = bevel;
    return s;
}
constexpr StartValues active() { return commandPanel(true, bvRaised); }
constexpr StartValues inactive() { return commandPanel(false, bvLowered); }
constexpr StartValues raisedButDisabled() { return commandPanel(false, bvRaised); }
constexpr StartValues readout(QStringView caption)
{
    StartValues s;
    s.caption = caption;
    return s;
}
constexpr StartValues count()
{
    StartValues s = readout(u"0");
    s.enabled = false;
    return s;
}
constexpr StartValues levelReadout(Bevel bevel)
{
    StartValues s = readout(u"0%");
    s.bevelInner = bevel;
    return s;
}
constexpr StartValues levelBar(int top, int height)
{
    StartValues s;
    s.top = top;
    s.height = height;
    return s;
}
// White letters on the desktop colour.
constexpr StartValues plate(QStringView caption)
{
    StartValues s = readout(caption);
    s.color = clBackground;
    s.fontColor = clWhite;
    return s;
}
constexpr StartValues shown() { return StartValues{}; }
constexpr StartValues hidden()
{
    StartValues s;
    s.visible = false;
    return s;
}
constexpr StartValues motor(Color brush)
{
    StartValues s;
    s.brushColor = brush;
    return s;
}
} // namespace start

// What an operator's pointer does to a component.
enum class Input : std::uint8_t {
    None,
    Click, // runs its click handler
    NoCommand, // a click target that carries no command
    DblClick, // runs its double-click handler
};

struct ListedComponent {
    Component id;
    QStringView name;
    PropertySet properties;
    StartValues start;
    Input input;
};

// The input column as a kind of input; the handler is bound in events.cpp.
#define RBU_INPUT_KIND_None Input::None
#define RBU_INPUT_KIND_NoCommand Input::NoCommand
#define RBU_INPUT_KIND_Click(handler) Input::Click
#define RBU_INPUT_KIND_DblClick(handler) Input::DblClick

constexpr std::array<ListedComponent, ComponentCount> makeComponentList()
{
    using namespace start;
    return {{
#define RBU_COMPONENT_ROW(name, kind, startValues, input)                                          \
    {Component::name, u"" #name, carries::kind, startValues, RBU_INPUT(input, RBU_INPUT_KIND)},
        RBU_FOR_EACH_COMPONENT(RBU_COMPONENT_ROW)
#undef RBU_COMPONENT_ROW
    }};
}
inline constexpr std::array<ListedComponent, ComponentCount> componentList = makeComponentList();

constexpr const ListedComponent &listed(Component c)
{
    return componentList[static_cast<std::size_t>(c)];
}
constexpr bool hasProperty(Component c, Property p) { return (listed(c).properties & bit(p)) != 0; }

// The menu bar's commands, by name.
inline constexpr std::array menuItemNames{
#define RBU_MENU_ITEM_NAME(name, handler) QStringView(u"" #name),
    RBU_FOR_EACH_MENU_ITEM(RBU_MENU_ITEM_NAME)
#undef RBU_MENU_ITEM_NAME
};

// What the status bar's panels show when the window first opens; the first
// four start empty.
inline constexpr std::array<QStringView, StatusPanelCount> statusStartTexts{
    u"", u"", u"", u"", u" Сегодня: 07.07.07", u" Время: 20:15:00"};

QString componentName(Component c);
std::optional<Component> componentByName(QStringView name);
std::optional<Property> propertyByName(QStringView name); // "Font.Color", "Brush.Color", ...

class DisplayState
{
public:
    DisplayState(); // the values the window is laid out with

    const ComponentState &operator[](Component c) const { return items[index(c)]; }
    const QString &statusText(int panel) const;

    void setCaption(Component c, QStringView text);
    void setEnabled(Component c, bool on);
    void setBevelInner(Component c, Bevel b);
    void setVisible(Component c, bool on);
    void setColor(Component c, Color color);
    void setFontColor(Component c, Color color);
    void setBrushColor(Component c, Color color);
    void setTop(Component c, int top);
    void setHeight(Component c, int height);
    void setStatusText(int panel, QStringView text);

    // What changed since the last call; the window repaints only these.
    struct Changes {
        std::bitset<ComponentCount> components;
        std::bitset<StatusPanelCount> statusPanels;
        bool any() const { return components.any() || statusPanels.any(); }
    };
    Changes takeChanges();

private:
    static constexpr std::size_t index(Component c) { return static_cast<std::size_t>(c); }
    template <typename T> void assign(Component c, T ComponentLook::*field, const T &value);

    std::array<ComponentState, ComponentCount> items;
    std::array<QString, StatusPanelCount> status;
    Changes changes;
};

} // namespace rbu
