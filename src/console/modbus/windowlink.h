// The window's plant on the Modbus server: the map taken from the window
// after every tick and click, and, with --modbus-control, a client's presses
// of the command panels sent through the window as the operator's clicks
// are.
#pragma once

#include "modbus/moduleapi.h"

namespace rbu::console
{
class TFrmMain;
}

namespace rbu::console::modbus
{

// From now on the server shows the window's plant and presses its panels.
void servePlant(PlantServer &server, TFrmMain &window);

} // namespace rbu::console::modbus
