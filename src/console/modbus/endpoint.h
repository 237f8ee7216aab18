// Where --modbus asks the server to listen: "[address:]port".
#pragma once

#include <QHostAddress>
#include <QStringView>

#include <optional>

namespace rbu::console::modbus
{

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};

// "1502" (this machine only), "0.0.0.0:1502", "localhost:1502", "[::1]:1502",
// "[fe80::1%eth0]:1502"; "[::]" serves both IPv4 and IPv6, an IPv4-mapped
// IPv6 address its IPv4 address. Nothing when the text is none of these, and
// in `why` what to give instead.
std::optional<Endpoint> endpointOf(QStringView text, QString *why = nullptr);

// How an endpoint is written back: "127.0.0.1:1502", "[::]:1502".
QString endpointText(const QHostAddress &address, quint16 port);

} // namespace rbu::console::modbus
