// The floor of the start-up benchmark: a bare maximised main window, started
// and watched the same way as the console.
#include "startup/firstframe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    rbu::console::reportFirstFrameIfAsked(window);
    window.showMaximized();
    return QApplication::exec();
}
