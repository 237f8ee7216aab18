#include "events.h"

#include "console.h"

#include <array>
#include <utility>

namespace rbu
{

namespace
{

// What a click or a double-click aimed at a name runs.
struct Binding {
    QStringView name;
    bool target = false; // the name takes this input at all
    Handler handler = nullptr; // none for a target without a command
};

// The bindings as the component list's rows give them (components.h): a row
// names the handler its click or double-click runs, and the compiler checks
// that ConsoleCore has it. A click target without a command (StopCyclePanel)
// runs nothing; the menu's commands all take clicks.
#define RBU_CLICK_None false, nullptr
#define RBU_CLICK_NoCommand true, nullptr
#define RBU_CLICK_Click(handler) true, &ConsoleCore::handler
#define RBU_CLICK_DblClick(handler) false, nullptr
#define RBU_DBLCLICK_None false, nullptr
#define RBU_DBLCLICK_NoCommand false, nullptr
#define RBU_DBLCLICK_Click(handler) false, nullptr
#define RBU_DBLCLICK_DblClick(handler) true, &ConsoleCore::handler
#define RBU_CLICK_BINDING(name, kind, start, input) Binding{u"" #name, RBU_INPUT(input, RBU_CLICK)},
#define RBU_DBLCLICK_BINDING(name, kind, start, input)                                             \
    Binding{u"" #name, RBU_INPUT(input, RBU_DBLCLICK)},
#define RBU_MENU_BINDING(name, handler) Binding{u"" #name, true, &ConsoleCore::handler},

constexpr std::array clickBindings{
    RBU_FOR_EACH_COMPONENT(RBU_CLICK_BINDING) RBU_FOR_EACH_MENU_ITEM(RBU_MENU_BINDING)};
constexpr std::array doubleClickBindings{RBU_FOR_EACH_COMPONENT(RBU_DBLCLICK_BINDING)};

template <std::size_t N>
const Binding *find(const std::array<Binding, N> &bindings, QStringView name)
{
    for (const Binding &b : bindings)
        if (b.target && b.name == name)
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
    if (!b || !b->handler)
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
