// The operator's clicks and double-clicks by component name, delivered the way
// the window delivers them: a click on a disabled or hidden component is not
// delivered. Used by the scenario runner; the window binds the same handlers.
#pragma once

#include <QStringView>

#include <optional>

namespace rbu
{

class ConsoleCore;

using Handler = void (ConsoleCore::*)();

enum class Delivery { Delivered, NotDelivered, UnknownName };

// The click handler bound to a component or menu item, if it has one.
std::optional<Handler> clickHandler(QStringView name);
std::optional<Handler> doubleClickHandler(QStringView name);

// A component or menu item a click can be aimed at, whether or not it carries
// a command (StopCyclePanel carries none, and is never enabled).
bool isClickTarget(QStringView name);

Delivery click(ConsoleCore &console, QStringView name);
Delivery doubleClick(ConsoleCore &console, QStringView name);

} // namespace rbu
