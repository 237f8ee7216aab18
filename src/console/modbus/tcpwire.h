// The module's side of the boundary: a Wire over the Modbus TCP server.
#pragma once

#include "modbus/server.h"
#include "modbus/wire.h"

#include <QHostAddress>

#include <memory>
#include <optional>

namespace rbu::console::modbus
{

// Where --modbus asks to listen.
struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};
// "1502", "0.0.0.0:1502", "[::1]:1502"; nothing when it is none of these.
std::optional<Endpoint> endpointOf(QStringView text);

class TcpWire final : public Wire
{
public:
    explicit TcpWire(bool control) : modbusServer(control) { }

    // Listens on `asked`; false, and in `error` why, when it cannot.
    bool listen(const QString &asked, QString *error);

    void publish(const PlantImage &image) override;
    void setPressHandler(PressHandler handler) override;
    QString listening() const override;

    const Server &server() const { return modbusServer; }

private:
    Server modbusServer;
};

} // namespace rbu::console::modbus
