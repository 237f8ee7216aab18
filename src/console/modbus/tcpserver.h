// The Modbus TCP server of the module, on the GUI thread's event loop: the
// PlantServer the console holds. Qt's QModbusServer keeps the tables and
// answers the reads and the device identification; this class decides what
// a client may do, and keeps the clients (clientconnection.h).
//
// The transport is our own rather than QModbusTcpServer's: Qt 6.4's drops
// every request whose unit identifier differs from its one server address
// (a device reached over TCP answers any), takes a length field of 0 as a
// frame of 64 KiB, reads a client's requests without limit, queues the
// answers to a client that never reads them without limit, and drops the
// answers to a client that half-closes. Here:
//
// - every unit identifier is answered, and echoed;
// - a frame whose protocol identifier is not 0, whose length cannot hold a
//   function code or is beyond the largest request, or whose function code
//   is 0 or 128 and above, closes the connection once the requests before
//   it are answered: the stream cannot be followed past it;
// - at most MaxClients at once. One more is served in place of the client
//   idle longest, if that one has sent no request for EvictableAfter;
//   otherwise the newcomer is closed as it connects;
// - a client that sends no request for the idle time is closed.
#pragma once

#include "modbus/endpoint.h"
#include "modbus/moduleapi.h"

#include <QModbusServer>

#include <chrono>
#include <optional>
#include <vector>

class QTcpServer;

namespace rbu::console::modbus
{

class ClientConnection;

class TcpServer final : public QModbusServer, public PlantServer
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 16;
    static constexpr std::chrono::milliseconds EvictableAfter = std::chrono::seconds(1);

    explicit TcpServer(const ServerSettings &settings, QObject *parent = nullptr);
    ~TcpServer() override;
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    // Listens where the settings ask; false, and in `error` why not, worded
    // for the user.
    bool listen(QString *error);

    void publish(const PlantImage &image) override;
    void setPressHandler(PressHandler handler) override { press = std::move(handler); }
    QString listening() const override;

    int clientCount() const { return static_cast<int>(connections.size()); }

protected:
    bool open() override;
    void close() override;
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    void accept(qintptr descriptor);
    bool makeRoom();
    // The answer to one request from `origin`, as a PDU's bytes; none when
    // the request is no request at all and the connection is to be closed.
    std::optional<QByteArray> answer(const QByteArray &pdu, const QString &origin);
    QModbusResponse readRequest(const QModbusPdu &request);
    QModbusResponse writeSingleCoil(const QModbusPdu &request);
    QModbusResponse writeMultipleCoils(const QModbusPdu &request);
    std::optional<QModbusExceptionResponse::ExceptionCode> pressCoil(int coil);

    ServerSettings settings;
    PressHandler press;
    QTcpServer *listener;
    std::vector<ClientConnection *> connections; // owned as children
    QString requestOrigin; // the client of the request being answered
};

} // namespace rbu::console::modbus
