// The class as the instructor sees it: what each console's plant showed at
// its last poll, whether it answers, how long its alarm has lasted and a short
// trend of its weights; and the whole of it as one JSON snapshot, which the
// page and /api/state both show. No network and no clock here: the poller
// hands in what it read and the time it read it.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace rbu::instructor
{

// A console of the class: the trainee's name and where its plant is served.
struct ConsoleAddress {
    QString name;
    QString host; // an IPv4 address, an IPv6 address (without brackets) or a host name
    quint16 port = 0;
    // "192.168.1.21:1502", "[fe80::1]:1502", "pc07:1502".
    QString text() const;
};

// One poll: the discrete inputs 0..15 and input registers 0..15 as read, and
// registers 16..17 (each bunker's level as the window shows it, in tenths of
// a percent) where the console serves them; an older console refuses them.
struct PollResult {
    std::array<bool, 16> inputs{};
    std::array<std::uint16_t, 16> registers{};
    std::optional<std::array<std::uint16_t, 2>> shownLevels;
};

inline constexpr int MotorCount = 7;
inline constexpr int DispenserCount = 3; // cement, water with additive, inert
inline constexpr int BunkerCount = 2;

// The plant as one poll shows it.
struct PlantReading {
    bool automatic = false;
    std::array<bool, MotorCount> motors{}; // M1..M7 running
    std::array<bool, DispenserCount> dosing{};
    std::array<bool, DispenserCount> unloading{};
    bool mixerOpen = false;
    bool noCement = false; // the empty-bunker alarm
    std::array<double, DispenserCount> weights{}; // kg on each scale
    std::array<int, BunkerCount> levelTenths{}; // as the window shows them: 1000 = 100,0 %
    bool levelsServed = false; // read from the console, or worked out from the raw levels
    int selectedBunker = 1;
    std::array<int, DispenserCount> doses{}; // PlumpCount[1..3]
    int loads = 0; // PlumpCount[4]
    int batches = 0;
    std::uint32_t ticks = 0; // since the console started
};

PlantReading decode(const PollResult &poll);

// A bunker's level readout in the window, from the level bar's height in
// pixels (1..79), in tenths of a percent.
int levelTenthsOfBar(int pixels);
// The readout's text as the window writes it: "100,0 %", "  1,3 %".
QString levelText(int tenths);

// Why the last poll of a console brought nothing.
enum class Fault {
    None,
    Connecting, // not tried yet
    Refused, // nothing listens there
    Unreachable, // no route, no such host
    ConnectTimeout, // the connection was not made in time
    Closed, // the console closed the connection
    NoAnswer, // connected, but no answer in time
    Garbage, // an answer that is no Modbus answer to the request
    Exception, // the console answered with a Modbus exception
};
QString faultText(Fault fault);

// "на связи": a reading less than StaleAfterMs old; "нет ответа": the
// console is reached but answers nothing useful; "нет связи": it is not
// reached at all.
enum class Link { Online, Stale, Offline };
QString linkWord(Link link);
QString linkText(Link link);
inline constexpr qint64 StaleAfterMs = 3000;

// How many poll rounds the trend keeps: two minutes at one round a second.
inline constexpr std::size_t TrendLength = 120;

class Classroom
{
public:
    explicit Classroom(std::vector<ConsoleAddress> addresses);

    std::size_t size() const { return consoles.size(); }
    const ConsoleAddress &address(std::size_t console) const { return consoles[console].address; }

    // What a poll of console `index` brought at `nowMs` (a monotonic clock).
    void recordReading(std::size_t index, const PollResult &poll, qint64 nowMs);
    void recordFault(std::size_t index, Fault fault, qint64 nowMs);
    // The round of polls is over: each console's weights join its trend, or
    // a gap where it brought nothing this round.
    void closeRound();

    Link link(std::size_t index, qint64 nowMs) const;
    const std::optional<PlantReading> &latest(std::size_t console) const
    {
        return consoles[console].latest;
    }
    // How long the alarm of console `index` has lasted, in the console's seconds,
    // and whether it was already on when first seen (it may be older).
    std::optional<std::uint32_t> alarmSeconds(std::size_t index) const;
    bool alarmAtLeast(std::size_t console) const { return consoles[console].alarmSeenOnArrival; }
    int answering(qint64 nowMs) const;
    int inAlarm(qint64 nowMs) const;
    int rounds() const { return roundCount; }

    // The whole class as JSON, compact: the page's snapshot.
    QByteArray snapshot(qint64 nowMs) const;

private:
    struct TrendPoint {
        bool present = false;
        std::array<double, DispenserCount> weights{};
    };
    struct Console {
        ConsoleAddress address;
        std::optional<PlantReading> latest;
        std::optional<qint64> readAtMs;
        Fault fault = Fault::Connecting;
        bool readThisRound = false;
        std::optional<std::uint32_t> alarmSince; // the console's tick when it rose
        bool alarmSeenOnArrival = false;
        std::deque<TrendPoint> trend;
    };

    static void trackAlarm(Console &console, const PlantReading &reading);

    std::vector<Console> consoles;
    int roundCount = 0;
};

} // namespace rbu::instructor
