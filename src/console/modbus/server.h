// A Modbus TCP server on the GUI thread's event loop. Qt's QModbusServer
// keeps the tables and answers the reads; this class carries its requests
// over TCP and decides what a client may do.
//
// The transport is our own rather than QModbusTcpServer's: Qt 6.4's drops
// every request whose unit identifier differs from its one server address
// (a device reached over TCP answers any), takes a length field of 0 as a
// frame of 64 KiB, reads a client's requests without limit and queues the
// answers to a client that never reads them without limit. Here:
//
// - every unit identifier is answered, and echoed;
// - a frame whose protocol identifier is not 0, whose length cannot hold a
//   function code or is beyond the largest request, or whose function code
//   is 0 or 128 and above, closes the connection: the stream cannot be
//   followed past it;
// - at most MaxClients at once; one more is closed as it connects;
// - a client's requests are read a few kilobytes at a time, so that a flood
//   of them waits in the kernel, not in the console;
// - a client that leaves more than MaxUnreadAnswers of answers unread is
//   closed.
#pragma once

#include "modbus/wire.h"

#include <QHostAddress>
#include <QModbusServer>

#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace rbu::console::modbus
{

class Server : public QModbusServer
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 16;
    static constexpr qint64 MaxUnreadAnswers = qint64{64} * 1024;

    // `control`: whether clients may read and write the coils.
    explicit Server(bool control, QObject *parent = nullptr);
    ~Server() override;
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    void setPressHandler(PressHandler handler) { press = std::move(handler); }

    // Where it listens, once connectDevice() succeeded.
    QHostAddress listeningAddress() const;
    quint16 listeningPort() const;
    int clientCount() const { return static_cast<int>(connections.size()); }

    // A client's name for the recording: "Modbus client 127.0.0.1:40312".
    static QString originOf(const QTcpSocket &socket);

protected:
    bool open() override;
    void close() override;
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    class Connection;

    void accept();
    // The answer to one request from `origin`; none when the request is no
    // request at all and the connection is to be closed.
    std::optional<QModbusResponse> answer(const QByteArray &pdu, const QString &origin);
    QModbusResponse readRequest(const QModbusPdu &request);
    QModbusResponse writeSingleCoil(const QModbusPdu &request);
    QModbusResponse writeMultipleCoils(const QModbusPdu &request);
    std::optional<QModbusExceptionResponse::ExceptionCode> pressCoil(int coil);

    bool control;
    PressHandler press;
    QTcpServer *listener;
    std::vector<Connection *> connections; // owned as children
    QString requestOrigin; // the client of the request being answered
};

} // namespace rbu::console::modbus
