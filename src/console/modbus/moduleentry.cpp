// rbu-modbus.so: the Modbus TCP server, loaded by the console for --modbus.
// This is the one symbol the console looks up (OpenPlantServerSymbol).
#include "modbus/tcpserver.h"

#include <memory>

extern "C" Q_DECL_EXPORT rbu::console::modbus::PlantServer *rbu_modbus_open(
    const rbu::console::modbus::ServerSettings &settings, QString *error)
{
    using rbu::console::modbus::OpenPlantServer;
    static_assert(std::is_same_v<OpenPlantServer, decltype(&rbu_modbus_open)>);
    auto server = std::make_unique<rbu::console::modbus::TcpServer>(settings);
    if (!server->listen(error))
        return nullptr;
    return server.release(); // the console owns it from here
}
