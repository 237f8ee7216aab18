// The Modbus options of the console's command line, and the server they ask
// for: its module (rbu-modbus.so) loaded and the server opened, listening,
// before the window is made. Without --modbus no socket is opened and the
// module is not loaded.
#pragma once

#include "modbus/moduleapi.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <memory>

namespace rbu::console::modbus
{

struct Options {
    QList<QCommandLineOption> all() const { return {serve, control, idle}; }

    QCommandLineOption serve{u"modbus"_qs,
        u"Serve the plant over Modbus TCP on <[address:]port>: the address is 127.0.0.1 unless "
        "one is named; localhost is 127.0.0.1, other host names are not taken. 0.0.0.0 serves "
        "every IPv4 interface, [::] every interface in both IPv4 and IPv6; an IPv6 address in "
        "brackets, a link-local one with its interface ([fe80::1%eth0]). Port 0 takes a free "
        "one. The address served on is printed."_qs,
        u"[address:]port"_qs};
    QCommandLineOption control{u"modbus-control"_qs,
        u"Let Modbus clients press the command panels by writing the coils."_qs};
    QCommandLineOption idle{u"modbus-idle"_qs,
        u"Close a Modbus client's connection after <seconds> without a request (1 to 86400; "
        "60 by default). With all 16 connections taken, a new client is served in place of "
        "the one idle longest, once that one has been idle for a second."_qs,
        u"seconds"_qs};
};

// Reads the options, loads the server's module and opens the server,
// listening: a bad option or an address that cannot be served throws
// SessionRefused with status 2. None without --modbus.
std::unique_ptr<PlantServer> serverFromCommandLine(
    const QCommandLineParser &parser, const Options &options);

} // namespace rbu::console::modbus
