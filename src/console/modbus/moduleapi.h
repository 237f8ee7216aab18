// What the console and its Modbus module share. The server, with Qt
// SerialBus and Network, is a module of its own (rbu-modbus.so) that the
// console loads only when --modbus asks for it: without the option those
// libraries are not even mapped. Across the boundary go only QtCore types
// and the map's image.
#pragma once

#include "modbus/plantmap.h"

#include <QString>

#include <chrono>
#include <functional>

namespace rbu::console::modbus
{

// What became of a press of a command.
enum class Press {
    Done,
    Refused, // the panel takes no click now
    Busy, // the console plays a script: the operator's side is held off
};
// Presses command `coil` for the client `origin` names.
using PressHandler = std::function<Press(int coil, const QString &origin)>;

// How the server is to run, from the command line.
struct ServerSettings {
    QString endpoint; // "[address:]port" as --modbus gives it
    bool control = false; // clients may press the command panels (coils)
    // A client that sends no request for this long is closed.
    std::chrono::milliseconds idle = std::chrono::seconds(60);
};

// A listening Modbus TCP server, as the console sees it.
class PlantServer
{
public:
    PlantServer() = default;
    virtual ~PlantServer() = default;
    PlantServer(const PlantServer &) = delete;
    PlantServer &operator=(const PlantServer &) = delete;

    // The tables clients read from now on.
    virtual void publish(const PlantImage &image) = 0;
    virtual void setPressHandler(PressHandler handler) = 0;
    // "127.0.0.1:1502", "[::1]:1502".
    virtual QString listening() const = 0;
};

// The module's entry point: a server listening as `settings` ask, owned by
// the caller; or none, and in `error` why not, worded for the user.
using OpenPlantServer = PlantServer *(*)(const ServerSettings &settings, QString *error);
inline constexpr char OpenPlantServerSymbol[] = "rbu_modbus_open";

} // namespace rbu::console::modbus
