/*
 * Readies the process before and around opening the window: output checked at exit, SIGPIPE
 * ignored, smaller default thread stacks, options checked ahead of the application object, and
 * start-up failures turned into one line and a status. DisplayTrap and trapMessages share three
 * globals: the previous handler, the pending option error and the held qt.qpa messages. The trap
 * is built before QApplication and destroyed once the display is open, and it replays what it
 * held. requireDrawingThreads briefly starts all of Qt's drawing threads at once to prove they can
 * exist. WorkAside runs start-up work on its own thread.
 */
#include "startup/startup.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QThread>

#include <pthread.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

// Exit statuses: 3 when standard output lost what was written to it, 1 when the window system
// cannot be opened.
constexpr int SystemFault = 3;
constexpr int CannotStart = 1;

// Plenty for Qt's event, bus and drawing threads; glibc would give each the
// size of the main stack, 8 MiB by default.
constexpr std::size_t ThreadStackBytes = std::size_t{1} << 20;

void say(const QString &line)
{
    std::fprintf(stderr, "rbu-console: %s\n", line.toLocal8Bit().constData());
    // Flushed because some callers end the process with _Exit right after, which skips stdio's
    // flushing.
    std::fflush(stderr);
}

extern "C" void checkOutput()
{
    // ferror also catches a write that failed earlier, even when nothing was left for this flush.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return;
    // Kept at once: say() writes to stderr and may change errno.
    const int error = errno;
    say(u"cannot write the output: "_s + QString::fromLocal8Bit(std::strerror(error)));
    // _Exit, because calling exit from an atexit handler is undefined.
    std::_Exit(SystemFault);
}

// Qt's own window-system arguments, which QGuiApplication takes out of the
// command line; with and without a value.
bool isQtArgumentWithValue(QStringView name)
{
    static const QStringList names{u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s,
        u"plugin"_s, u"qwindowgeometry"_s, u"qwindowicon"_s, u"qwindowtitle"_s, u"session"_s,
        u"display"_s, u"geometry"_s, u"name"_s, u"title"_s, u"visual"_s, u"style"_s,
        u"stylesheet"_s};
    return names.contains(name);
}

bool isQtFlag(QStringView name)
{
    static const QStringList names{u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s,
        u"sync"_s, u"testability"_s, u"qmljsdebugger"_s};
    return names.contains(name);
}

QStringList withoutQtArguments(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // The program name, plain arguments and "--" are always kept.
        if (i == 0 || !arg.startsWith(u'-') || arg == u"--") {
            kept.append(arg);
            continue;
        }
        // Both -name and --name are accepted; "--platform=xcb" gives the name "platform" with its
        // value attached.
        QStringView name = QStringView(arg).sliced(arg.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const bool hasValue = equals >= 0;
        if (hasValue)
            name = name.first(equals);
        if (isQtFlag(name))
            continue;
        if (isQtArgumentWithValue(name)) {
            // "-platform offscreen" drops both words; "-platform=offscreen" drops one.
            if (!hasValue)
                ++i;
            continue;
        }
        kept.append(arg);
    }
    return kept;
}

// What was tried, and the two ways on: a virtual display, or no window.
QString noDisplayMessage()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QString tried = platform.isEmpty()
        ? u"the default window system"_s
        : u"the window system \"%1\""_s.arg(QString::fromLocal8Bit(platform));
    QString where;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        where += u"WAYLAND_DISPLAY \"%1\", "_s.arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    where += qEnvironmentVariableIsSet("DISPLAY")
        ? u"DISPLAY \"%1\""_s.arg(qEnvironmentVariable("DISPLAY"))
        : u"DISPLAY not set"_s;
    return u"no usable display (tried %1 with %2); run the console on a virtual display "
           "(xvfb-run -a rbu-console) or replay a scenario without a window (rbu-sim --help)"_s.arg(
               tried, where);
}

struct HeldMessage {
    QtMsgType type;
    const char *category; // Qt's categories are static strings
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::optional<QString> pendingOptionError;
std::vector<HeldMessage> heldMessages;

// Installed only while a DisplayTrap lives; a fatal message during that time is read as the
// display failing.
void trapMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // A bad option comes first, as it would have been reported with a display.
        say(pendingOptionError ? *pendingOptionError : noDisplayMessage());
        std::_Exit(CannotStart); // no abort, no core
    }
    // A prefix match, so every qt.qpa.* category is held. This keeps a failed display to the
    // single line above.
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        heldMessages.push_back({type, context.category, text});
        return;
    }
    previousHandler(type, context, text);
}

void passOn(const HeldMessage &message)
{
    // Built with the held category, so the restored handler sees the message under its own
    // category.
    const QMessageLogger logger(nullptr, 0, nullptr, message.category);
    switch (message.type) {
    case QtDebugMsg:
        logger.debug("%s", qUtf8Printable(message.text));
        break;
    case QtInfoMsg:
        logger.info("%s", qUtf8Printable(message.text));
        break;
    case QtWarningMsg:
        logger.warning("%s", qUtf8Printable(message.text));
        break;
    case QtCriticalMsg:
    // Fatal messages end the process in trapMessages and are never held; this case only completes
    // the switch.
    case QtFatalMsg:
        logger.critical("%s", qUtf8Printable(message.text));
        break;
    }
}

} // namespace

void checkOutputAtExit() { std::atexit(checkOutput); }

void ignoreBrokenPipes()
{
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void useSmallThreadStacks()
{
    // Changes the default for threads created without their own attributes (a glibc extension).
    // The default is only lowered: 8 MiB becomes 1 MiB, 512 KiB stays, and 0 (unset) becomes 1
    // MiB.
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) != 0)
        return;
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&defaults, &size) == 0 && (size == 0 || size > ThreadStackBytes)
        && pthread_attr_setstacksize(&defaults, ThreadStackBytes) == 0)
        pthread_setattr_default_np(&defaults);
    pthread_attr_destroy(&defaults);
}

std::optional<QString> optionErrorOf(QCommandLineParser &parser, const QStringList &arguments)
{
    // Qt's window-system arguments are removed first, so that they are not refused as unknown
    // options.
    if (parser.parse(withoutQtArguments(arguments)))
        return std::nullopt;
    return parser.errorText();
}

DisplayTrap::DisplayTrap(std::optional<QString> optionError)
{
    // Globals, because a message handler is a plain function; one trap at a time.
    pendingOptionError = std::move(optionError);
    previousHandler = qInstallMessageHandler(trapMessages);
}

DisplayTrap::~DisplayTrap()
{
    // Restored before the replay, so the held messages reach the previous handler and not the
    // trap.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : heldMessages)
        passOn(message);
    heldMessages.clear();
}

bool requireDrawingThreads()
{
    // Qt keeps two pools of a thread a core (drawing, image conversion) and
    // starts a bus thread for the desktop and screen readers: as many at once.
    const int wanted = 2 * std::max(2, QThread::idealThreadCount()) + 2;
    // Each thread waits until all have started, so that they hold their
    // resources at once. Released, they end on their own: waiting for each
    // to be scheduled and end would hold the window up.
    const auto release = std::make_shared<std::latch>(1);
    std::vector<std::thread> started;
    std::optional<std::system_error> failure;
    // Stops at the first thread that cannot start.
    for (int i = 0; i < wanted && !failure; ++i) {
        try {
            started.emplace_back([release] { release->wait(); });
        } catch (const std::system_error &error) {
            failure = error;
        }
    }
    // Released even after a failure, or the threads already started would wait forever. The
    // shared_ptr keeps the latch alive for the detached threads.
    release->count_down();
    // A std::thread still joinable when destroyed ends the program, so each one is detached.
    for (std::thread &thread : started)
        thread.detach();
    if (!failure)
        return true;
    say(u"cannot start the threads the window draws with (%1); the limit on processes or "
        "memory (ulimit -u, ulimit -v) is too low for a window: raise it, or replay a "
        "scenario without a window (rbu-sim --help)"_s.arg(
            QString::fromLocal8Bit(std::strerror(failure->code().value()))));
    return false;
}

WorkAside::WorkAside(void (*work)())
{
    // A null work starts no thread, and wait() does nothing.
    if (!work)
        return;
    try {
        // On failure the thread stays empty (not joinable).
        thread = std::jthread(work);
    } catch (const std::system_error &) {
        // No thread to spare: Qt does the work when it first needs it.
    }
}

void WorkAside::wait()
{
    // May be called more than once; the jthread joins any thread still running when it is
    // destroyed.
    if (thread.joinable())
        thread.join();
}

bool bridgeUsesSessionBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == u"xcb" || platform.startsWith(u"wayland");
}

void connectOnlyToARunningBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {
    };
    // A socket at $XDG_RUNTIME_DIR/bus counts as a running bus.
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0
        && S_ISSOCK(bus.st_mode))
        return; // the bus library finds it there
    // Reached only with no address and no socket found: any address set here stops the bus library
    // from starting a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Only opens Qt's shared connection; the returned handle is not needed.
void connectSessionBus() { QDBusConnection::sessionBus(); }

} // namespace rbu::console
