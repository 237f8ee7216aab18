// rbu-console: the operator console of the mortar and concrete batching plant.
// Opens the main window and runs until it is closed. The options exist only
// to take pictures of the window (tools/screenshot.sh).
#include "build.h"
#include "firstframe.h"
#include "frmmain.h"
#include "screenshot.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace
{

struct Options {
    QCommandLineOption screenshot{
        u"screenshot"_s, u"Save a picture of the window to <file> and quit."_s, u"file"_s};
    QCommandLineOption afterTicks{u"after-ticks"_s,
        u"Take the picture after <n> ticks of the one-second timer (default 3)."_s, u"n"_s, u"3"_s};
    QCommandLineOption click{u"click"_s,
        u"Click the command panel or menu item <name> right after start; may be repeated, "
        "the clicks are made in order."_s,
        u"name"_s};
};

void describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(
        u"Operator console of the mortar and concrete batching plant.\n"
        "Without options it opens the console window. The options take a picture of "
        "the window instead: after the clicks and the ticks asked for, the window is "
        "saved to <file> (PNG) and the program ends."_s);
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

} // namespace

int main(int argc, char *argv[])
{
    const Options options;
    QCommandLineParser parser;
    describe(parser, options);
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication answer(argc, argv);
        QCoreApplication::setApplicationName(u"rbu-console"_s);
        QCoreApplication::setApplicationVersion(QString::fromLatin1(rbu::version));
        parser.process(answer); // prints the help or the version and exits
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(u"rbu-console"_s);
    QApplication::setApplicationVersion(QString::fromLatin1(rbu::version));
    QApplication::setWindowIcon(rbu::console::consoleIcon());
    // Ties the window to its menu entry (and so its icon) on Wayland.
    QGuiApplication::setDesktopFileName(u"ru.rbuconsole.RbuConsole"_s);
    parser.process(application);

    rbu::console::TFrmMain window;
    rbu::console::FrmMain = &window;
    rbu::console::reportFirstFrameIfAsked(window);
    window.show();
    if (parser.isSet(options.screenshot)) {
        bool ok = false;
        const int ticks = parser.value(options.afterTicks).toInt(&ok);
        if (!ok || ticks < 0)
            parser.showHelp(2);
        rbu::console::scheduleScreenshot(
            window, {parser.value(options.screenshot), ticks, parser.values(options.click)});
    }
    const int status = QApplication::exec();
    rbu::console::FrmMain = nullptr;
    return status;
}
