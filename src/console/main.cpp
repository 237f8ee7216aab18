// rbu-console: the operator console of the mortar and concrete batching plant.
// Opens the main window and runs until it is closed. The options exist only
// to take pictures of the window (tools/screenshot.sh).
#include "build.h"
#include "frmmain.h"
#include "screenshot.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"rbu-console"_s);
    QApplication::setWindowIcon(rbu::console::consoleIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Operator console of the mortar and concrete batching plant.\n"
        "Without options it opens the console window. The options take a picture of "
        "the window instead: after the clicks and the ticks asked for, the window is "
        "saved to <file> (PNG) and the program ends."_s);
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        u"screenshot"_s, u"Save a picture of the window to <file> and quit."_s, u"file"_s);
    const QCommandLineOption afterTicks(u"after-ticks"_s,
        u"Take the picture after <n> ticks of the one-second timer (default 3)."_s, u"n"_s, u"3"_s);
    const QCommandLineOption clickOption(u"click"_s,
        u"Click the command panel or menu item <name> right after start; may be repeated, "
        "the clicks are made in order."_s,
        u"name"_s);
    parser.addOptions({screenshot, afterTicks, clickOption});
    parser.process(application);

    rbu::console::TFrmMain window;
    rbu::console::FrmMain = &window;
    window.show();
    if (parser.isSet(screenshot)) {
        bool ok = false;
        const int ticks = parser.value(afterTicks).toInt(&ok);
        if (!ok || ticks < 0)
            parser.showHelp(2);
        rbu::console::scheduleScreenshot(
            window, {parser.value(screenshot), ticks, parser.values(clickOption)});
    }
    const int status = QApplication::exec();
    rbu::console::FrmMain = nullptr;
    return status;
}
