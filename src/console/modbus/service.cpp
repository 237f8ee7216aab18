#include "modbus/service.h"

#include "modbus/plantmap.h"
#include "session/session.h"
#include "window/frmmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>

#include <cstdint>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

constexpr int BadUsage = 2;

// Refused as the session's options are: the start unwinds, and main says
// why.
[[noreturn]] void fail(const QString &what) { throw SessionRefused(what, BadUsage); }

// Beside the program in the build tree; in the library folder of its
// installation prefix once installed.
QString modulePath()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    QString beside = programs.filePath(u"rbu-modbus.so"_s);
    if (QFile::exists(beside))
        return beside;
    return QDir::cleanPath(programs.filePath(QStringLiteral(RBU_MODULE_FROM_PROGRAMS)));
}

OpenWire loadModule()
{
    // Loaded for good: the server lives until the program ends.
    QLibrary module(modulePath());
    if (!module.load())
        fail(u"cannot load the Modbus server: %1"_s.arg(module.errorString()));
    const auto open = reinterpret_cast<OpenWire>(module.resolve(OpenWireSymbol));
    if (!open)
        fail(u"cannot load the Modbus server: %1"_s.arg(module.errorString()));
    return open;
}

} // namespace

std::unique_ptr<Wire> serverFromCommandLine(
    const QCommandLineParser &parser, const Options &options)
{
    if (!parser.isSet(options.serve)) {
        if (parser.isSet(options.control))
            fail(u"--modbus-control without --modbus"_s);
        return nullptr;
    }
    QString error;
    std::unique_ptr<Wire> wire(
        loadModule()(parser.value(options.serve), parser.isSet(options.control), &error));
    if (!wire)
        fail(error);
    std::printf("rbu-console: Modbus TCP on %s\n", qUtf8Printable(wire->listening()));
    std::fflush(stdout);
    return wire;
}

void servePlant(Wire &wire, TFrmMain &window)
{
    // Ticks are counted as they start; what a tick did is published once
    // the window shows it, so a client never reads half a tick.
    auto ticks = std::make_shared<std::uint32_t>(0);
    QObject::connect(&window, &TFrmMain::ticking, &window, [ticks] { ++*ticks; });
    const auto update = [&wire, &window, ticks] { wire.publish(imageOf(window.core(), *ticks)); };
    QObject::connect(&window, &TFrmMain::changesShown, &window, update);
    update();

    wire.setPressHandler([frm = QPointer<TFrmMain>(&window)](int coil, const QString &origin) {
        if (!frm)
            return Press::Refused;
        if (frm->operatorInputHeld())
            return Press::Busy;
        return frm->pressFrom(pressCommands.at(static_cast<std::size_t>(coil)), origin)
            ? Press::Done
            : Press::Refused;
    });
}

} // namespace rbu::console::modbus
