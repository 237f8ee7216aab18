// rbu-modbus.so: the Modbus TCP server, loaded by the console for --modbus.
#include "modbus/tcpwire.h"

#include <memory>

// The one symbol the console looks up (OpenWireSymbol).
extern "C" Q_DECL_EXPORT rbu::console::modbus::Wire *rbu_modbus_open(
    const QString &asked, bool control, QString *error)
{
    using rbu::console::modbus::OpenWire;
    static_assert(std::is_same_v<OpenWire, decltype(&rbu_modbus_open)>);
    auto wire = std::make_unique<rbu::console::modbus::TcpWire>(control);
    if (!wire->listen(asked, error))
        return nullptr;
    return wire.release(); // the console owns it from here
}
