/*
 * Turns the Modbus options into a listening server, or into a refusal. Without --modbus it only
 * checks that the companion options are absent, and it neither loads nor opens anything. With
 * --modbus it parses the idle time, loads the module, calls its entry point with the settings and
 * prints the address served on. Every failure goes through fail, which throws SessionRefused with
 * status 2.
 */
#include "modbus/moduleloader.h"

#include "session/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

constexpr int BadUsage = 2;
// One day, in seconds.
constexpr int LongestIdleSeconds = 24 * 60 * 60;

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
    // The installed location: the macro's path is joined to the program's folder, and cleanPath
    // folds its . and .. parts.
    return QDir::cleanPath(programs.filePath(QStringLiteral(RBU_MODULE_FROM_PROGRAMS)));
}

OpenPlantServer loadModule()
{
    // Loaded for good: the server lives until the program ends.
    QLibrary module(modulePath());
    if (!module.load())
        fail(u"cannot load the Modbus server: %1"_s.arg(module.errorString()));
    const auto open = reinterpret_cast<OpenPlantServer>(module.resolve(OpenPlantServerSymbol));
    if (!open)
        fail(u"cannot load the Modbus server: %1"_s.arg(module.errorString()));
    return open;
}

std::chrono::seconds idleOf(const QString &text)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // "0" and "86401" fail the range, "1.5" fails toInt, and "+30" parses but is refused for its
    // sign.
    if (!ok || seconds < 1 || seconds > LongestIdleSeconds || text.startsWith(u'+'))
        fail(u"bad --modbus-idle value: %1 (expected whole seconds from 1 to %2)"_s.arg(text).arg(
            LongestIdleSeconds));
    return std::chrono::seconds(seconds);
}

} // namespace

std::unique_ptr<PlantServer> serverFromCommandLine(
    const QCommandLineParser &parser, const Options &options)
{
    if (!parser.isSet(options.serve)) {
        // --modbus-control or --modbus-idle given alone is refused under its first name, such as
        // "--modbus-idle without --modbus".
        for (const QCommandLineOption *alone : {&options.control, &options.idle})
            if (parser.isSet(*alone))
                fail(u"--%1 without --modbus"_s.arg(alone->names().constFirst()));
        return nullptr;
    }
    ServerSettings settings{parser.value(options.serve), parser.isSet(options.control)};
    if (parser.isSet(options.idle))
        settings.idle = idleOf(parser.value(options.idle));
    QString error;
    // The entry point's result is owned at once. A null result means the server did not listen,
    // and `error` holds the reason worded for the user.
    std::unique_ptr<PlantServer> server(loadModule()(settings, &error));
    if (!server)
        fail(error);
    std::printf("rbu-console: Modbus TCP on %s\n", qUtf8Printable(server->listening()));
    // Flushed at once so that a process reading the output sees the address, including the port
    // that port 0 leaves to listening.
    std::fflush(stdout);
    return server;
}

} // namespace rbu::console::modbus
