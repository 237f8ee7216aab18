// The console's plant served over Modbus TCP, when asked for with --modbus:
// the map of plantmap.h, taken from the window after every tick and click,
// and, with --modbus-control, presses of the command panels that go through
// the window as the operator's clicks do. Without --modbus no socket is
// opened, and the server's module is not loaded.
#pragma once

#include "modbus/wire.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <memory>

namespace rbu::console
{
class TFrmMain;
}

namespace rbu::console::modbus
{

struct Options {
    QList<QCommandLineOption> all() const { return {serve, control}; }

    QCommandLineOption serve{u"modbus"_qs,
        u"Serve the plant over Modbus TCP on <[address:]port>: the address is 127.0.0.1 unless "
        "one is named (0.0.0.0 serves every interface; an IPv6 address in brackets); port 0 "
        "takes a free one. The address served on is printed."_qs,
        u"[address:]port"_qs};
    QCommandLineOption control{u"modbus-control"_qs,
        u"Let Modbus clients press the command panels by writing the coils."_qs};
};

// Reads the options, loads the server's module and opens the server,
// listening, before the window is made: a bad option or an address that
// cannot be served throws SessionRefused with status 2. None without
// --modbus.
std::unique_ptr<Wire> serverFromCommandLine(
    const QCommandLineParser &parser, const Options &options);

// From now on the server shows the window's plant and presses its panels.
void servePlant(Wire &wire, TFrmMain &window);

} // namespace rbu::console::modbus
