// Polls the class over Modbus TCP: once a second each console's discrete
// inputs and input registers, with Qt SerialBus's QModbusTcpClient, one
// connection a console kept open between polls. Only reads are ever sent.
//
// At most one request is in flight to a console, and a console's poll (its
// connection too, when it has none) must be over within PollDeadlineMs of the
// round's start, or it counts as not answered and its connection is dropped:
// a console that stalls or sends garbage delays no other and no round. A
// console that fails is tried again after one round, then after 2, 4 and at
// most every RetryEveryRounds rounds, so that consoles that are down see a
// connection attempt now and then, not a storm of them.
#pragma once

#include "classroom.h"

#include <QElapsedTimer>
#include <QModbusTcpClient>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <variant>
#include <vector>

class QModbusReply;

namespace rbu::instructor
{

inline constexpr int RoundMs = 1000;
inline constexpr int PollDeadlineMs = 900;
inline constexpr int RetryEveryRounds = 5;

// One console's connection and its poll.
class ConsoleLink : public QObject
{
public:
    using Outcome = std::variant<PollResult, Fault>;

    ConsoleLink(const ConsoleAddress &address, std::function<void(const Outcome &)> whenDone,
        QObject *parent = nullptr);

    // Starts this round's poll when one is due, and then calls `done` once
    // it is over, within PollDeadlineMs; false when none is due (the console
    // failed lately and is waited for).
    bool startPoll();

private:
    void connected();
    void disconnected();
    void readInputs();
    void readRegisters();
    void inputsRead(QModbusReply *reply);
    void registersRead(QModbusReply *reply);
    bool send(const QModbusDataUnit &unit, void (ConsoleLink::*handler)(QModbusReply *));
    void finish(const Outcome &outcome);
    void fail(Fault fault);
    Fault lostConnection() const;
    Fault faultOf(const QModbusReply &reply) const;

    QModbusTcpClient client;
    QTimer deadline;
    std::function<void(const Outcome &)> done;
    QPointer<QModbusReply> pending;
    PollResult result;
    bool polling = false;
    bool everConnected = false;
    bool levelsRefused = false; // an older console, without registers 16-17
    int failures = 0;
    int roundsToWait = 0;
};

// The rounds: every RoundMs each console is polled, and when the last poll
// of the round is over the classroom closes it and `roundClosed` is called.
class Poller : public QObject
{
public:
    Poller(Classroom &room, std::function<void()> whenClosed, QObject *parent = nullptr);

    void start();
    // Milliseconds on the poller's monotonic clock.
    qint64 now() const { return clock.elapsed(); }

private:
    void startRound();
    void settle(std::size_t console, const ConsoleLink::Outcome &outcome);
    void closeRound();

    Classroom &classroom;
    std::function<void()> roundClosed;
    std::vector<ConsoleLink *> links; // children
    QTimer timer;
    QElapsedTimer clock;
    std::vector<bool> awaited; // by console: its poll is part of the open round
    std::size_t unsettled = 0;
    bool roundOpen = false;
};

} // namespace rbu::instructor
