#include "modbus/windowlink.h"

#include "modbus/plantmap.h"
#include "window/frmmain.h"

#include <QPointer>

#include <cstdint>
#include <memory>

namespace rbu::console::modbus
{

void servePlant(PlantServer &server, TFrmMain &window)
{
    // Ticks are counted as they start; what a tick did is published once
    // the window shows it, so a client never reads half a tick.
    auto ticks = std::make_shared<std::uint32_t>(0);
    QObject::connect(&window, &TFrmMain::ticking, &window, [ticks] { ++*ticks; });
    const auto update
        = [&server, &window, ticks] { server.publish(imageOf(window.core(), *ticks)); };
    QObject::connect(&window, &TFrmMain::changesShown, &window, update);
    update();

    server.setPressHandler([frm = QPointer<TFrmMain>(&window)](int coil, const QString &origin) {
        if (!frm)
            return Press::Refused;
        if (frm->operatorInputHeld())
            return Press::Busy;
        return frm->pressFrom(pressCommand(coil), origin) ? Press::Done : Press::Refused;
    });
}

} // namespace rbu::console::modbus
