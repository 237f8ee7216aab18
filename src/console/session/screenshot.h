// Pictures of the console window for the documentation: after the asked-for
// clicks and ticks the window is rendered into a PNG file and the program
// ends.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace rbu::console
{

class TFrmMain;

struct ScreenshotRequest {
    QString file;
    int afterTicks = 3;
    QStringList clicks; // component or menu item names, clicked in order right after start
};

// Arranges the picture; it is taken once the event loop runs. The flag
// returned turns true once the picture has been written.
std::shared_ptr<const bool> scheduleScreenshot(TFrmMain &window, const ScreenshotRequest &request);

// Clicks the components or menu items named, in order, once the event loop
// runs: --click without a picture.
void clickAfterStart(TFrmMain &window, const QStringList &clicks);

} // namespace rbu::console
