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

// The click and double-click handlers, made from the component list: a
// component's handler is its name with Click or DblClick after it. The menu
// items all take clicks.
#define RBU_CLICK_None(name)
#define RBU_CLICK_Click(name) Binding{u"" #name, &ConsoleCore::name##Click},
#define RBU_CLICK_NoCommand(name) Binding{u"" #name, nullptr},
#define RBU_CLICK_DblClick(name)
#define RBU_DBLCLICK_None(name)
#define RBU_DBLCLICK_Click(name)
#define RBU_DBLCLICK_NoCommand(name)
#define RBU_DBLCLICK_DblClick(name) Binding{u"" #name, &ConsoleCore::name##DblClick},
#define RBU_CLICK_BINDING(name, kind, start, input) RBU_CLICK_##input(name)
#define RBU_DBLCLICK_BINDING(name, kind, start, input) RBU_DBLCLICK_##input(name)

constexpr std::array clickBindings{
    RBU_FOR_EACH_COMPONENT(RBU_CLICK_BINDING) RBU_FOR_EACH_MENU_ITEM(RBU_CLICK_Click)};
constexpr std::array doubleClickBindings{RBU_FOR_EACH_COMPONENT(RBU_DBLCLICK_BINDING)};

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
