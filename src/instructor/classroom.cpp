/*
 * Turns raw Modbus polls of each trainee console into plant readings and keeps, per console, the
 * latest reading, when it was read, the last fault, the alarm's start on the console's own tick
 * clock and a bounded trend of its weights. The poller calls recordReading or recordFault for each
 * console in a round, then closeRound, which adds one trend point per console and clears the
 * per-round flag. link derives Online, Stale or Offline from the reading's age and the last fault.
 * snapshot serialises all of it, with the class-wide counts, as one compact JSON document.
 */
#include "classroom.h"

#include "formats.h"
#include "modbus/plantmap.h"
#include "plantstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace rbu::instructor
{

namespace map = rbu::console::modbus;

namespace
{

// Readings further apart than this on the console's clock may have missed
// an alarm's rise.
constexpr std::uint32_t MostTicksBetweenReadings = 2;

// Truncates: 2999 ms gives 2 s.
qint64 wholeSeconds(qint64 ms) { return ms / 1000; }

std::size_t at(int address) { return static_cast<std::size_t>(address); }

// High word first: high 0x0001 and low 0x0002 give 65538.
std::uint32_t doubleWord(std::uint16_t high, std::uint16_t low)
{
    return (std::uint32_t{high} << 16U) | low;
}

// The window shows weights to a tenth of a kilogram; the snapshot keeps no
// more than that, so that a float's tail does not fill the page's feed.
double tenthsOfKg(double kg) { return std::round(kg * 10.0) / 10.0; }

QJsonArray flags(std::span<const bool> values)
{
    QJsonArray array;
    for (const bool v : values)
        array.append(v);
    return array;
}

// Every value goes in as a double, the only number type QJsonArray keeps.
template <typename T> QJsonArray numbers(std::span<const T> values)
{
    QJsonArray array;
    for (const T v : values)
        array.append(static_cast<double>(v));
    return array;
}

// The keys the page reads; weights are rounded to tenths, and levels are sent both as tenths and
// as formatted text. The "alarm" key carries the no-cement flag.
QJsonObject plantJson(const PlantReading &r)
{
    QJsonArray levelTexts;
    for (const int tenths : r.levelTenths)
        levelTexts.append(levelText(tenths));
    // The rounding works on a copy; the reading itself keeps full precision.
    std::array<double, DispenserCount> weights{};
    std::ranges::transform(r.weights, weights.begin(), tenthsOfKg);
    return QJsonObject{
        {u"automatic"_s, r.automatic},
        {u"motors"_s, flags(r.motors)},
        {u"dosing"_s, flags(r.dosing)},
        {u"unloading"_s, flags(r.unloading)},
        {u"mixerOpen"_s, r.mixerOpen},
        {u"alarm"_s, r.noCement},
        {u"weights"_s, numbers<double>(weights)},
        {u"levels"_s, numbers<int>(r.levelTenths)},
        {u"levelTexts"_s, levelTexts},
        {u"levelsServed"_s, r.levelsServed},
        {u"selectedBunker"_s, r.selectedBunker},
        {u"doses"_s, numbers<int>(r.doses)},
        {u"loads"_s, r.loads},
        {u"batches"_s, r.batches},
        {u"ticks"_s, static_cast<double>(r.ticks)},
    };
}

} // namespace

// Any colon marks an IPv6 literal, which is bracketed so the port's colon stays unambiguous.
QString ConsoleAddress::text() const
{
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return u"%1:%2"_s.arg(shownHost).arg(port);
}

// Offsets come from the plant map; each dispenser's weight spans two consecutive registers from
// FirstWeight, hence 2 * d. Levels the console serves are taken as they are; otherwise they are
// worked out from the raw bar heights.
PlantReading decode(const PollResult &poll)
{
    const auto &in = poll.inputs;
    const auto &reg = poll.registers;
    PlantReading r;
    r.automatic = in[at(map::input::AutoRegim)];
    for (std::size_t m = 0; m < r.motors.size(); ++m)
        r.motors[m] = in[at(map::input::FirstMotor) + m];
    for (std::size_t d = 0; d < std::size_t{DispenserCount}; ++d) {
        r.dosing[d] = in[at(map::input::FirstDosing) + d];
        r.unloading[d] = in[at(map::input::FirstUnloading) + d];
        const std::size_t weight = at(map::reg::FirstWeight) + 2 * d;
        r.weights[d] = map::weightOf(reg[weight], reg[weight + 1]);
        r.doses[d] = reg[at(map::reg::FirstPlumpCount) + d];
    }
    r.mixerOpen = in[at(map::input::MixerGateOpen)];
    r.noCement = in[at(map::input::NoCementAlarm)];
    for (std::size_t b = 0; b < std::size_t{BunkerCount}; ++b)
        r.levelTenths[b] = poll.shownLevels
            ? (*poll.shownLevels)[b]
            : levelTenthsOfBar(reg[at(map::reg::FirstBunkerLevel) + b]);
    r.levelsServed = poll.shownLevels.has_value();
    r.selectedBunker = reg[at(map::reg::SelectedBunker)];
    r.loads = reg[at(map::reg::LoadCount)];
    r.batches = reg[at(map::reg::BatchCount)];
    r.ticks = doubleWord(reg[at(map::reg::Ticks)], reg[at(map::reg::Ticks) + 1]);
    return r;
}

// lround rounds halves away from zero: 12.34 % gives 123, 12.35 % gives 124.
int levelTenthsOfBar(int pixels)
{
    // The readout's percentage, as the core shows it, to a tenth.
    return static_cast<int>(std::lround(rbu::levelPercent(pixels) * 10.0));
}

QString levelText(int tenths)
{
    // Built once, on the first call, with the Russian locale, so the decimal separator is a comma.
    static const Formats russian{QLocale(QLocale::Russian, QLocale::Russia)};
    return russian.fixed1(tenths / 10.0, 5) + u" %"_s;
}

// None gives an empty string, so the snapshot's fault text is empty once a poll succeeds; the
// return after the switch covers values outside the enum.
QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::Connecting:
        return u"подключение"_s;
    case Fault::Refused:
        return u"пульт не принимает соединение"_s;
    case Fault::Unreachable:
        return u"адрес недоступен"_s;
    case Fault::ConnectTimeout:
        return u"соединение не установлено вовремя"_s;
    case Fault::Closed:
        return u"пульт закрыл соединение"_s;
    case Fault::NoAnswer:
        return u"пульт не ответил вовремя"_s;
    case Fault::Garbage:
        return u"ответ не по протоколу Modbus"_s;
    case Fault::Exception:
        return u"пульт отказал в чтении"_s;
    }
    return {};
}

// The machine-readable word for the snapshot; Offline and any unlisted value give "offline".
QString linkWord(Link link)
{
    switch (link) {
    case Link::Online:
        return u"online"_s;
    case Link::Stale:
        return u"stale"_s;
    case Link::Offline:
        break;
    }
    return u"offline"_s;
}

QString linkText(Link link)
{
    switch (link) {
    case Link::Online:
        return u"на связи"_s;
    case Link::Stale:
        return u"нет ответа"_s;
    case Link::Offline:
        break;
    }
    return u"нет связи"_s;
}

// One Console per address, in the given order; every index passed to the other methods refers to
// this order. Each starts as Connecting with no reading, so link reports Offline until the first
// poll.
Classroom::Classroom(std::vector<ConsoleAddress> addresses)
{
    consoles.reserve(addresses.size());
    for (ConsoleAddress &a : addresses) {
        Console &console = consoles.emplace_back();
        console.address = std::move(a);
    }
}

void Classroom::recordReading(std::size_t index, const PollResult &poll, qint64 nowMs)
{
    Console &console = consoles[index];
    const PlantReading reading = decode(poll);
    // trackAlarm must run before latest is replaced, since it compares with the previous reading's
    // ticks.
    trackAlarm(console, reading);
    console.latest = reading;
    console.readAtMs = nowMs;
    console.fault = Fault::None;
    console.readThisRound = true;
}

// The alarm's start is taken on the console's own clock, its ticks, so that
// a poll answered late does not shorten it. An alarm whose rise was not seen
// (the console first read in alarm, started anew since the last reading, or
// unread for a while) is counted from the reading that shows it, as lasting
// at least that long.
void Classroom::trackAlarm(Console &console, const PlantReading &reading)
{
    // A clear reading ends the alarm, so the next rise starts a new count.
    if (!reading.noCement) {
        console.alarmSince.reset();
        console.alarmSeenOnArrival = false;
        return;
    }
    // Ticks lower than last time mean the console restarted, so its old alarm start no longer
    // applies.
    const bool restarted = console.latest && reading.ticks < console.latest->ticks;
    if (console.alarmSince && !restarted)
        return;
    // With the previous reading at tick 100, an alarm first seen at tick 104 is a gap of 4, more
    // than 2, so it is counted from 104 and marked as at least that long; at tick 102 it is taken
    // as seen rising.
    const bool unseen = !console.latest || restarted
        || reading.ticks - console.latest->ticks > MostTicksBetweenReadings;
    console.alarmSince = reading.ticks;
    console.alarmSeenOnArrival = unseen;
}

// Only the fault changes; the last reading and its time stay, so link can still report Online
// until the reading is StaleAfterMs old.
void Classroom::recordFault(std::size_t index, Fault fault, qint64 /*nowMs*/)
{
    consoles[index].fault = fault;
}

void Classroom::closeRound()
{
    ++roundCount;
    for (Console &console : consoles) {
        TrendPoint point;
        // A console that brought nothing this round adds a gap point, so every trend advances once
        // per round.
        if (console.readThisRound && console.latest) {
            point.present = true;
            point.weights = console.latest->weights;
        }
        console.trend.push_back(point);
        // Bounded to TrendLength points, oldest dropped first.
        if (console.trend.size() > TrendLength)
            console.trend.pop_front();
        console.readThisRound = false;
    }
}

// A fresh reading means Online whatever the last fault: read at 10000, Online up to 12999 and no
// longer at 13000. After that, answer-level faults and a silent console once read are Stale;
// connection faults, and Connecting, are Offline.
Link Classroom::link(std::size_t index, qint64 nowMs) const
{
    const Console &console = consoles[index];
    if (console.readAtMs && nowMs - *console.readAtMs < StaleAfterMs)
        return Link::Online;
    switch (console.fault) {
    case Fault::NoAnswer:
    case Fault::Garbage:
    case Fault::Exception:
        return Link::Stale;
    case Fault::None: // read once, and nothing since: the console stalls
        return console.readAtMs ? Link::Stale : Link::Offline;
    default:
        return Link::Offline;
    }
}

std::optional<std::uint32_t> Classroom::alarmSeconds(std::size_t index) const
{
    const Console &console = consoles[index];
    if (!console.alarmSince || !console.latest)
        return std::nullopt;
    // Unsigned difference of ticks; the start never exceeds the latest ticks, since a restart
    // resets it to the current reading.
    return console.latest->ticks - *console.alarmSince;
}

int Classroom::answering(qint64 nowMs) const
{
    int count = 0;
    for (std::size_t i = 0; i < consoles.size(); ++i)
        count += link(i, nowMs) == Link::Online ? 1 : 0;
    return count;
}

// Only consoles that are Online count, so a stale reading does not keep an alarm in the count.
int Classroom::inAlarm(qint64 nowMs) const
{
    int count = 0;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        const std::optional<PlantReading> &reading = consoles[i].latest;
        if (reading && reading->noCement && link(i, nowMs) == Link::Online)
            ++count;
    }
    return count;
}

// age is whole seconds since the last reading, or null before any; plant is null until the first
// reading, and alarmAtLeast is true only while an alarm is timed from a reading that did not see
// it rise.
QByteArray Classroom::snapshot(qint64 nowMs) const
{
    QJsonArray list;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        const Console &c = consoles[i];
        const Link l = link(i, nowMs);
        QJsonObject entry{
            {u"name"_s, c.address.name},
            {u"address"_s, c.address.text()},
            {u"link"_s, linkWord(l)},
            {u"linkText"_s, linkText(l)},
            {u"fault"_s, faultText(c.fault)},
            {u"age"_s,
                c.readAtMs ? QJsonValue(static_cast<double>(wholeSeconds(nowMs - *c.readAtMs)))
                           : QJsonValue()},
        };
        if (c.latest) {
            QJsonObject plant = plantJson(*c.latest);
            const auto seconds = alarmSeconds(i);
            plant.insert(u"alarmSeconds"_s,
                seconds ? QJsonValue(static_cast<double>(*seconds)) : QJsonValue());
            plant.insert(u"alarmAtLeast"_s, seconds && c.alarmSeenOnArrival);
            entry.insert(u"plant"_s, plant);
        } else {
            entry.insert(u"plant"_s, QJsonValue());
        }
        // One array per dispenser, each as long as the trend, with null for gap rounds; indices 0,
        // 1 and 2 follow the dispensers' order: cement, water, inert.
        std::array<QJsonArray, DispenserCount> trend;
        for (const TrendPoint &point : c.trend)
            for (std::size_t d = 0; d < trend.size(); ++d)
                trend[d].append(
                    point.present ? QJsonValue(tenthsOfKg(point.weights[d])) : QJsonValue());
        entry.insert(u"trend"_s,
            QJsonObject{{u"cement"_s, trend[0]}, {u"water"_s, trend[1]}, {u"inert"_s, trend[2]}});
        list.append(entry);
    }
    const QJsonObject whole{
        {u"total"_s, static_cast<int>(consoles.size())},
        {u"answering"_s, answering(nowMs)},
        {u"inAlarm"_s, inAlarm(nowMs)},
        {u"round"_s, roundCount},
        {u"trendLength"_s, static_cast<int>(TrendLength)},
        {u"consoles"_s, list},
    };
    return QJsonDocument(whole).toJson(QJsonDocument::Compact);
}

} // namespace rbu::instructor
