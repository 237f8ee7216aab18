// rbu-console: the operator console of the mortar and concrete batching plant.
// Opens the main window and runs until it is closed. The options take
// pictures of the window (tools/screenshot.sh), and record, copy the journal
// of, or replay a session (session.h).
#include "exercise/atwindow.h"
#include "exercise/options.h"
#include "modbus/moduleloader.h"
#include "modbus/windowlink.h"
#include "session/screenshot.h"
#include "session/session.h"
#include "startup/firstframe.h"
#include "startup/startup.h"
#include "version.h"
#include "window/build.h"
#include "window/fonts.h"
#include "window/frmmain.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{

constexpr int OutOfMemory = 3; // as rbu-sim ends on it

struct Options {
    QCommandLineOption screenshot{
        u"screenshot"_s, u"Save a picture of the window to <file> and quit."_s, u"file"_s};
    QCommandLineOption afterTicks{u"after-ticks"_s,
        u"Take the picture after <n> ticks of the one-second timer (default 3)."_s, u"n"_s, u"3"_s};
    QCommandLineOption click{u"click"_s,
        u"Click the command panel or menu item <name> right after start, with or without "
        "--screenshot; may be repeated, the clicks are made in order. With --screenshot, "
        "ExitItemMenu is refused: the window would close before the picture is taken."_s,
        u"name"_s};
};

void describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(
        u"Operator console of the mortar and concrete batching plant.\n"
        "Without options it opens the console window. --screenshot takes a picture of "
        "the window instead: after the clicks and the ticks asked for, the window is "
        "saved to <file> (PNG) and the program ends; it ends with status 0 only when the "
        "picture was written. --record, --journal and --replay keep a session in files or "
        "play one back. --exercise runs a training exercise, graded as it goes. --modbus "
        "serves the plant over Modbus TCP."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.screenshot, options.afterTicks, options.click});
}

// Help and the version need no display: answer them before the window system
// is opened.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all"
            || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The options as the window will read them, checked before the display is
// opened, so that without a display a wrong option is still told as such.
std::optional<QString> optionError(const Options &options,
    const rbu::console::SessionOptions &sessionOptions, int argc, char *argv[])
{
    QCommandLineParser parser;
    describe(parser, options);
    parser.addOptions(sessionOptions.all());
    parser.addOptions(rbu::console::exercise::Options().all());
    parser.addOptions(rbu::console::modbus::Options().all());
    return rbu::console::optionErrorOf(parser, argumentsOf(argc, argv));
}

// The console from its options to its window's close. Whatever it started
// on the side (the font and bus threads, the application object) ends in
// order on every way out, a refusal of the options included.
int runConsole(int argc, char *argv[])
{
    const Options options;
    const rbu::console::SessionOptions sessionOptions;
    const rbu::console::exercise::Options exerciseOptions;
    const rbu::console::modbus::Options modbusOptions;
    QCommandLineParser parser;
    describe(parser, options);
    parser.addOptions(sessionOptions.all());
    parser.addOptions(exerciseOptions.all());
    parser.addOptions(modbusOptions.all());
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication answer(argc, argv);
        QCoreApplication::setApplicationName(u"rbu-console"_s);
        QCoreApplication::setApplicationVersion(QString::fromLatin1(rbu::version));
        parser.process(answer); // prints the help or the version and exits
    }

    rbu::console::WorkAside fontConfiguration(rbu::console::readFontConfiguration);
    std::optional<rbu::console::DisplayTrap> displayTrap(
        std::in_place, optionError(options, sessionOptions, argc, argv));
    rbu::console::connectOnlyToARunningBus();
    QApplication application(argc, argv);
    displayTrap.reset();
    const rbu::console::WorkAside sessionBus(
        rbu::console::bridgeUsesSessionBus() ? rbu::console::connectSessionBus : nullptr);
    if (!rbu::console::requireDrawingThreads())
        return 1;
    QApplication::setApplicationName(u"rbu-console"_s);
    QApplication::setApplicationVersion(QString::fromLatin1(rbu::version));
    QApplication::setWindowIcon(rbu::console::consoleIcon());
    // Ties the window to its menu entry (and so its icon) on Wayland.
    QGuiApplication::setDesktopFileName(u"ru.rbuconsole.RbuConsole"_s);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "rbu-console: %s\n", parser.errorText().toLocal8Bit().constData());
        return 1;
    }
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i) // what QApplication left of them
        arguments.append(QByteArray(argv[i]));
    const auto exercise = rbu::console::exercise::fromCommandLine(parser, exerciseOptions);
    if (exercise && (parser.isSet(options.screenshot) || parser.isSet(options.click))) {
        std::fputs("rbu-console: --screenshot and --click cannot go with --exercise\n", stderr);
        return 2;
    }
    const std::optional<rbu::console::DeferredStart> deferred = exercise
        ? std::optional(rbu::console::exercise::sessionFor(*exercise, QDateTime::currentDateTime()))
        : std::nullopt;
    auto session
        = rbu::console::Session::fromCommandLine(parser, sessionOptions, arguments, deferred);
    // Declared before the window, so that it outlives it.
    const auto modbusServer = rbu::console::modbus::serverFromCommandLine(parser, modbusOptions);

    std::shared_ptr<const bool> pictureTaken;
    int ticks = 0;
    if (parser.isSet(options.screenshot)) {
        bool ok = false;
        ticks = parser.value(options.afterTicks).toInt(&ok);
        if (!ok || ticks < 0) {
            std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
            return 2;
        }
        if (parser.values(options.click).contains(u"ExitItemMenu"_s)) {
            std::fputs("rbu-console: --click ExitItemMenu would close the window before the "
                       "picture is taken\n",
                stderr);
            return 2;
        }
    }

    fontConfiguration.wait();
    rbu::console::TFrmMain window(session.clock(), nullptr, session.locale());
    rbu::console::reportFirstFrameIfAsked(window);
    window.show();
    if (exercise)
        rbu::console::exercise::runAtWindow(window, session, exercise);
    else
        session.attach(window);
    if (modbusServer)
        rbu::console::modbus::servePlant(*modbusServer, window);
    if (parser.isSet(options.screenshot))
        pictureTaken = rbu::console::scheduleScreenshot(
            window, {parser.value(options.screenshot), ticks, parser.values(options.click)});
    else if (parser.isSet(options.click))
        rbu::console::clickAfterStart(window, parser.values(options.click));
    const int status = QApplication::exec();
    const int filesStatus = session.finish();
    if (pictureTaken && !*pictureTaken && status == 0) {
        std::fputs("rbu-console: the window closed before the picture was taken\n", stderr);
        return 1;
    }
    return status != 0 ? status : filesStatus;
}

} // namespace

int main(int argc, char *argv[])
{
    rbu::console::checkOutputAtExit();
    rbu::console::ignoreBrokenPipes();
    rbu::console::useSmallThreadStacks();
    try {
        return runConsole(argc, argv);
    } catch (const rbu::console::SessionRefused &refused) {
        std::fprintf(stderr, "rbu-console: %s\n", refused.what());
        return refused.status();
    } catch (const std::bad_alloc &) {
        // A script too large for the memory there is, as rbu-sim says it.
        std::fputs("rbu-console: out of memory\n", stderr);
        return OutOfMemory;
    }
}
