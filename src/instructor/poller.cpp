#include "poller.h"

#include <QModbusDataUnit>
#include <QModbusReply>
#include <QTcpSocket>

#include <algorithm>

namespace rbu::instructor
{

namespace
{

// The consoles answer any unit identifier; 1 is what clients send by default.
constexpr int UnitId = 1;
constexpr int InputCount = 16;
constexpr int RegisterCount = 16;
// Registers 16-17: each bunker's level as the window shows it.
constexpr int RegistersWithShownLevels = RegisterCount + 2;

// Whether a reply is the answer to a read of `function`: Qt takes the
// answer of another function to a read, and more bytes than asked for.
bool answers(const QModbusReply &reply, QModbusPdu::FunctionCode function, qsizetype bytes)
{
    const QModbusResponse pdu = reply.rawResult();
    return pdu.functionCode() == function && pdu.dataSize() == 1 + bytes
        && static_cast<quint8>(pdu.data().at(0)) == bytes;
}

} // namespace

ConsoleLink::ConsoleLink(
    const ConsoleAddress &address, std::function<void(const Outcome &)> whenDone, QObject *parent)
    : QObject(parent), done(std::move(whenDone))
{
    client.setConnectionParameter(QModbusDevice::NetworkAddressParameter, address.host);
    client.setConnectionParameter(QModbusDevice::NetworkPortParameter, address.port);
    // The deadline below decides; Qt's own timer only backs it up.
    client.setTimeout(PollDeadlineMs);
    client.setNumberOfRetries(0);
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        fail(client.state() == QModbusDevice::ConnectedState ? Fault::NoAnswer
                                                             : Fault::ConnectTimeout);
    });
    connect(&client, &QModbusDevice::stateChanged, this, [this](QModbusDevice::State state) {
        if (state == QModbusDevice::ConnectedState)
            connected();
        else if (state == QModbusDevice::UnconnectedState)
            disconnected();
    });
}

bool ConsoleLink::startPoll()
{
    if (polling)
        return false;
    if (roundsToWait > 0) {
        --roundsToWait;
        return false;
    }
    polling = true;
    deadline.start(PollDeadlineMs);
    switch (client.state()) {
    case QModbusDevice::ConnectedState:
        readInputs();
        break;
    case QModbusDevice::UnconnectedState:
        everConnected = false;
        if (!client.connectDevice())
            fail(Fault::Unreachable);
        break;
    default: // connecting or closing: the deadline decides
        break;
    }
    return true;
}

void ConsoleLink::connected()
{
    everConnected = true;
    // A console may have been replaced by a newer one since.
    levelsRefused = false;
    if (polling)
        readInputs();
}

void ConsoleLink::disconnected()
{
    if (polling)
        fail(lostConnection());
}

Fault ConsoleLink::lostConnection() const
{
    const auto *socket = qobject_cast<const QTcpSocket *>(client.device());
    switch (socket ? socket->error() : QAbstractSocket::UnknownSocketError) {
    case QAbstractSocket::ConnectionRefusedError:
        return Fault::Refused;
    case QAbstractSocket::SocketTimeoutError:
        return Fault::ConnectTimeout;
    case QAbstractSocket::RemoteHostClosedError:
        return Fault::Closed;
    default:
        return everConnected ? Fault::Closed : Fault::Unreachable;
    }
}

Fault ConsoleLink::faultOf(const QModbusReply &reply) const
{
    switch (reply.error()) {
    case QModbusDevice::ProtocolError:
        return reply.rawResult().isException() ? Fault::Exception : Fault::Garbage;
    case QModbusDevice::TimeoutError:
        return Fault::NoAnswer;
    default:
        return lostConnection();
    }
}

bool ConsoleLink::send(const QModbusDataUnit &unit, void (ConsoleLink::*handler)(QModbusReply *))
{
    QModbusReply *reply = client.sendReadRequest(unit, UnitId);
    if (!reply) {
        fail(lostConnection());
        return false;
    }
    pending = reply;
    if (reply->isFinished()) {
        (this->*handler)(reply);
        return true;
    }
    connect(reply, &QModbusReply::finished, this, [this, reply, handler] {
        if (pending == reply)
            (this->*handler)(reply);
    });
    return true;
}

void ConsoleLink::readInputs()
{
    send(QModbusDataUnit(QModbusDataUnit::DiscreteInputs, 0, InputCount), &ConsoleLink::inputsRead);
}

void ConsoleLink::readRegisters()
{
    const int count = levelsRefused ? RegisterCount : RegistersWithShownLevels;
    send(QModbusDataUnit(QModbusDataUnit::InputRegisters, 0, static_cast<quint16>(count)),
        &ConsoleLink::registersRead);
}

void ConsoleLink::inputsRead(QModbusReply *reply)
{
    pending.clear();
    reply->deleteLater();
    if (reply->error() != QModbusDevice::NoError) {
        fail(faultOf(*reply));
        return;
    }
    const QModbusDataUnit unit = reply->result();
    if (!answers(*reply, QModbusPdu::ReadDiscreteInputs, (InputCount + 7) / 8)
        || unit.valueCount() != InputCount) {
        fail(Fault::Garbage);
        return;
    }
    for (qsizetype i = 0; i < InputCount; ++i)
        result.inputs[static_cast<std::size_t>(i)] = unit.value(i) != 0;
    readRegisters();
}

void ConsoleLink::registersRead(QModbusReply *reply)
{
    pending.clear();
    reply->deleteLater();
    if (reply->error() == QModbusDevice::ProtocolError && !levelsRefused
        && reply->rawResult().isException()
        && reply->rawResult().exceptionCode() == QModbusPdu::IllegalDataAddress) {
        // An older console: the levels are worked out from the raw bars.
        levelsRefused = true;
        readRegisters();
        return;
    }
    if (reply->error() != QModbusDevice::NoError) {
        fail(faultOf(*reply));
        return;
    }
    const QModbusDataUnit unit = reply->result();
    const qsizetype expected = levelsRefused ? RegisterCount : RegistersWithShownLevels;
    if (!answers(*reply, QModbusPdu::ReadInputRegisters, 2 * expected)
        || unit.valueCount() != expected) {
        fail(Fault::Garbage);
        return;
    }
    for (qsizetype i = 0; i < RegisterCount; ++i)
        result.registers[static_cast<std::size_t>(i)] = unit.value(i);
    if (levelsRefused)
        result.shownLevels.reset();
    else
        result.shownLevels = {unit.value(RegisterCount), unit.value(RegisterCount + 1)};
    finish(result);
}

void ConsoleLink::finish(const Outcome &outcome)
{
    deadline.stop();
    polling = false;
    failures = 0;
    done(outcome);
}

void ConsoleLink::fail(Fault fault)
{
    if (!polling)
        return;
    deadline.stop();
    polling = false;
    ++failures;
    roundsToWait = std::min((1 << std::min(failures - 1, 8)) - 1, RetryEveryRounds - 1);
    if (QModbusReply *reply = pending.data()) {
        pending.clear();
        reply->disconnect(this);
        reply->deleteLater();
    }
    // A stream that brought no answer, or a wrong one, cannot be followed
    // further: the next poll starts on a new connection. A Modbus exception
    // leaves the stream whole.
    if (fault != Fault::Exception && client.state() != QModbusDevice::UnconnectedState)
        client.disconnectDevice();
    done(fault);
}

Poller::Poller(Classroom &room, std::function<void()> whenClosed, QObject *parent)
    : QObject(parent), classroom(room), roundClosed(std::move(whenClosed))
{
    for (std::size_t i = 0; i < classroom.size(); ++i)
        links.push_back(new ConsoleLink(
            classroom.address(i),
            [this, i](const ConsoleLink::Outcome &outcome) { settle(i, outcome); }, this));
    awaited.assign(links.size(), false);
    connect(&timer, &QTimer::timeout, this, &Poller::startRound);
}

void Poller::start()
{
    clock.start();
    timer.start(RoundMs);
    startRound();
}

void Poller::startRound()
{
    // Every poll is over within its deadline, shorter than a round; a round
    // still open now was held up by the machine, and closes as it stands.
    if (roundOpen)
        closeRound();
    roundOpen = true;
    // A poll may be over before startPoll returns (a connection refused at
    // once): the round stays open until every link has been started.
    unsettled = 1;
    for (std::size_t i = 0; i < links.size(); ++i) {
        awaited[i] = true;
        ++unsettled;
        if (!links[i]->startPoll()) {
            awaited[i] = false;
            --unsettled;
        }
    }
    if (--unsettled == 0)
        closeRound();
}

void Poller::settle(std::size_t console, const ConsoleLink::Outcome &outcome)
{
    if (const auto *poll = std::get_if<PollResult>(&outcome))
        classroom.recordReading(console, *poll, now());
    else
        classroom.recordFault(console, std::get<Fault>(outcome), now());
    if (!roundOpen || !awaited[console])
        return;
    awaited[console] = false;
    if (--unsettled == 0)
        closeRound();
}

void Poller::closeRound()
{
    roundOpen = false;
    unsettled = 0;
    awaited.assign(awaited.size(), false);
    classroom.closeRound();
    roundClosed();
}

} // namespace rbu::instructor
