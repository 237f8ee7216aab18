#include "session/screenshot.h"

#include "window/frmmain.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

void takePicture(TFrmMain &window, const QString &file, bool &taken)
{
    taken = window.grab().save(file, "PNG");
    if (!taken)
        qWarning("rbu-console: cannot write %s", qPrintable(file));
    QCoreApplication::exit(taken ? 0 : 1);
}

// A bare X server has no window manager to maximise the window; lay it over
// the whole screen then, as a maximised window lies.
void fillScreenIfNotMaximised(TFrmMain &window)
{
    const QRect screen = window.screen()->availableGeometry();
    if (window.frameGeometry().size() != screen.size())
        window.setGeometry(screen);
}

void clickNow(TFrmMain &window, const QStringList &clicks)
{
    for (const QString &name : clicks)
        if (!window.click(name))
            qWarning("rbu-console: click on %s not delivered", qPrintable(name));
}

} // namespace

std::shared_ptr<const bool> scheduleScreenshot(TFrmMain &window, const ScreenshotRequest &request)
{
    auto taken = std::make_shared<bool>(false);
    QTimer::singleShot(0, &window, [&window, request, taken] {
        fillScreenIfNotMaximised(window);
        clickNow(window, request.clicks);
        if (request.afterTicks == 0)
            takePicture(window, request.file, *taken);
    });
    if (request.afterTicks == 0)
        return taken;
    auto ticks = std::make_shared<int>(0);
    // The window's own ticks, each once it is shown.
    QObject::connect(&window, &TFrmMain::ownTickShown, &window, [&window, request, ticks, taken] {
        if (++*ticks == request.afterTicks)
            takePicture(window, request.file, *taken);
    });
    return taken;
}

void clickAfterStart(TFrmMain &window, const QStringList &clicks)
{
    QTimer::singleShot(0, &window, [&window, clicks] { clickNow(window, clicks); });
}

} // namespace rbu::console
