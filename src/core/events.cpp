#include "events.h"

#include "console.h"

#include <array>
#include <utility>

namespace rbu
{

namespace
{

struct Binding {
    QStringView name;
    Handler handler;
};

// Every click event of the window: command panels, the bunker level readouts
// and the menu. StopCyclePanel carries no command.
constexpr std::array<Binding, 26> clickBindings{{
    {u"StartingPanel", &ConsoleCore::StartingPanelClick},
    {u"StopPanel", &ConsoleCore::StopPanelClick},
    {u"MixerBoltInPanel", &ConsoleCore::MixerBoltInPanelClick},
    {u"MixerBoltOutPanel", &ConsoleCore::MixerBoltOutPanelClick},
    {u"CementStartPanel", &ConsoleCore::CementStartPanelClick},
    {u"CementTaraPanel", &ConsoleCore::CementTaraPanelClick},
    {u"CementStopPanel", &ConsoleCore::CementStopPanelClick},
    {u"CementBoltInPanel", &ConsoleCore::CementBoltInPanelClick},
    {u"CementBoltOutPanel", &ConsoleCore::CementBoltOutPanelClick},
    {u"WaterStartPanel", &ConsoleCore::WaterStartPanelClick},
    {u"WaterTaraPanel", &ConsoleCore::WaterTaraPanelClick},
    {u"WaterStopPanel", &ConsoleCore::WaterStopPanelClick},
    {u"WaterBoltInPanel", &ConsoleCore::WaterBoltInPanelClick},
    {u"WaterBoltOutPanel", &ConsoleCore::WaterBoltOutPanelClick},
    {u"InertStartPanel", &ConsoleCore::InertStartPanelClick},
    {u"InertTaraPanel", &ConsoleCore::InertTaraPanelClick},
    {u"InertStopPanel", &ConsoleCore::InertStopPanelClick},
    {u"WeightTrnsprtStartPanel", &ConsoleCore::WeightTrnsprtStartPanelClick},
    {u"WeightTrnsprtStopPanel", &ConsoleCore::WeightTrnsprtStopPanelClick},
    {u"CmntBunk1LavelPanel", &ConsoleCore::CmntBunk1LavelPanelClick},
    {u"CmntBunk2LavelPanel", &ConsoleCore::CmntBunk2LavelPanelClick},
    {u"RecipeItemMenu", &ConsoleCore::RecipeItemMenuClick},
    {u"ParamItemMenu", &ConsoleCore::ParamItemMenuClick},
    {u"ReportItemMenu", &ConsoleCore::ReportItemMenuClick},
    {u"ExitItemMenu", &ConsoleCore::ExitItemMenuClick},
    {u"StopCyclePanel", nullptr},
}};

constexpr std::array<Binding, 3> doubleClickBindings{{
    {u"RecipeMemo", &ConsoleCore::RecipeMemoDblClick},
    {u"ParamMemo", &ConsoleCore::ParamMemoDblClick},
    {u"ReportMemo", &ConsoleCore::ReportMemoDblClick},
}};

template <std::size_t N>
const Binding *find(const std::array<Binding, N> &bindings, QStringView name)
{
    for (const Binding &b : bindings)
        if (b.name == name)
            return &b;
    return nullptr;
}

// Menu items have no display state: they always take clicks.
bool takesInput(const ConsoleCore &console, QStringView name)
{
    const auto component = componentByName(name);
    if (!component)
        return true;
    const ComponentState &c = console.display()[*component];
    return c.enabled && c.visible;
}

template <std::size_t N>
Delivery deliver(ConsoleCore &console, const std::array<Binding, N> &bindings, QStringView name)
{
    const Binding *b = find(bindings, name);
    if (!b)
        return Delivery::UnknownName;
    if (!takesInput(console, name))
        return Delivery::NotDelivered;
    if (b->handler)
        (console.*(b->handler))();
    return Delivery::Delivered;
}

} // namespace

std::optional<Handler> clickHandler(QStringView name)
{
    const Binding *b = find(clickBindings, name);
    if (!b || !b->handler)
        return std::nullopt;
    return b->handler;
}

std::optional<Handler> doubleClickHandler(QStringView name)
{
    const Binding *b = find(doubleClickBindings, name);
    if (!b)
        return std::nullopt;
    return b->handler;
}

bool isClickTarget(QStringView name) { return find(clickBindings, name) != nullptr; }

Delivery click(ConsoleCore &console, QStringView name)
{
    return deliver(console, clickBindings, name);
}

Delivery doubleClick(ConsoleCore &console, QStringView name)
{
    return deliver(console, doubleClickBindings, name);
}

} // namespace rbu
