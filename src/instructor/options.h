// rbu-instructor's command line: where the page is served and which consoles
// make the class, given as NAME=HOST:PORT words and in a --consoles file.
#pragma once

#include "classroom.h"

#include <QHostAddress>
#include <QStringList>

#include <variant>
#include <vector>

namespace rbu::instructor
{

// The page's port when --listen names none.
inline constexpr quint16 DefaultPagePort = 8502;
// A class is a few dozen consoles; more is a mistake in the list.
inline constexpr std::size_t MostConsoles = 256;
// A --consoles file is a few lines a console.
inline constexpr qint64 LongestConsolesFile = qint64{1} << 20;
// A name is shown on a tile.
inline constexpr qsizetype LongestName = 40;

struct Options {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 listenPort = DefaultPagePort;
    std::vector<ConsoleAddress> consoles;
};

// The options of `arguments` (without the program's name), or why they are
// refused, worded for the user.
std::variant<Options, QString> parseOptions(const QStringList &arguments);

// "Иванов=192.168.1.21:1502", or why it is no console.
std::variant<ConsoleAddress, QString> consoleOf(QStringView word);

extern const char *const Usage;

} // namespace rbu::instructor
