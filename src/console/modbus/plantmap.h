// What the console serves over Modbus TCP: the plant as the window shows it
// after the last tick or click, at the addresses a SCADA system or a test rig
// reads, and the command panels a client may press. One table each; the
// manual page and the README print the same map (tests/modbus checks them).
#pragma once

#include "components.h"
#include "console.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace rbu::console::modbus
{

// Discrete inputs (function 2), by address.
namespace input
{
inline constexpr int AutoRegim = 0;
inline constexpr int FirstMotor = 1; // M1..M7 running: shown lime
inline constexpr int FirstDosing = 8; // Dosing[1..3]
inline constexpr int FirstUnloading = 11; // Unloading[1..3]
inline constexpr int MixerGateOpen = 14;
inline constexpr int NoCementAlarm = 15; // the cement scale's head plate says the product ran out
inline constexpr int Count = 16;
} // namespace input

// Input registers (function 4; function 3 reads the same), by address.
// 32-bit values take two registers, the high word first. Addresses once
// served keep their meaning: new ones go after the last.
namespace reg
{
inline constexpr int FirstWeight = 0; // Weight[1..3], IEEE-754 float32 kilograms
inline constexpr int FirstBunkerLevel = 6; // CmntLavel[1..2]
inline constexpr int FirstPlumpCount = 8; // PlumpCount[1..3]
inline constexpr int LoadCount = 11; // PlumpCount[4]
inline constexpr int BatchCount = 12;
inline constexpr int SelectedBunker = 13; // 1 or 2
inline constexpr int Ticks = 14; // ticks since start, unsigned 32-bit
// Each bunker's level as its readout shows it, in tenths of a percent.
inline constexpr int FirstLevelShown = 16;
// Since the start, as the plant's facts sum them (facts.h): float32
// kilograms taken off each dispenser's scale, then unsigned 32-bit doses of
// each, loads and batches.
inline constexpr int FirstDischargedKg = 18;
inline constexpr int FirstDoses = 24;
inline constexpr int Loads = 30;
inline constexpr int Batches = 32;
inline constexpr int Count = 34;
} // namespace reg

// The command panels a coil presses (functions 5 and 15 with
// --modbus-control), made from the component list: every row that takes a
// click is a coil. The coils served before keep their addresses; a panel
// added to the list later gets the next free coil, wherever its row stands.
namespace coil
{

struct Row {
    std::u16string_view name;
    bool takesClick = false;
};

#define RBU_COIL_None false
#define RBU_COIL_NoCommand true
#define RBU_COIL_Click(handler) true
#define RBU_COIL_DblClick(handler) false
#define RBU_COIL_ROW(name, kind, start, input) Row{u"" #name, RBU_INPUT(input, RBU_COIL)},
inline constexpr std::array componentRows{RBU_FOR_EACH_COMPONENT(RBU_COIL_ROW)};
#undef RBU_COIL_ROW
#undef RBU_COIL_DblClick
#undef RBU_COIL_Click
#undef RBU_COIL_NoCommand
#undef RBU_COIL_None

// Coils 0 to 21 as clients have known them: their addresses never change.
inline constexpr std::array<std::u16string_view, 22> served{u"StartingPanel", u"StopCyclePanel",
    u"StopPanel", u"MixerBoltInPanel", u"MixerBoltOutPanel", u"CementStartPanel",
    u"CementTaraPanel", u"CementStopPanel", u"CementBoltInPanel", u"CementBoltOutPanel",
    u"WaterStartPanel", u"WaterTaraPanel", u"WaterStopPanel", u"WaterBoltInPanel",
    u"WaterBoltOutPanel", u"InertStartPanel", u"InertTaraPanel", u"InertStopPanel",
    u"WeightTrnsprtStartPanel", u"WeightTrnsprtStopPanel", u"CmntBunk1LavelPanel",
    u"CmntBunk2LavelPanel"};

constexpr bool takesClick(std::u16string_view name)
{
    return std::ranges::any_of(
        componentRows, [name](const Row &row) { return row.takesClick && row.name == name; });
}
static_assert(std::ranges::all_of(served, takesClick),
    "a coil served so far names no component that takes a click: a panel renamed or removed "
    "from components.h takes its coil with it");

constexpr bool servedBefore(std::u16string_view name)
{
    return std::ranges::find(served, name) != served.end();
}

constexpr std::size_t count()
{
    return static_cast<std::size_t>(
        std::ranges::count_if(componentRows, [](const Row &row) { return row.takesClick; }));
}

// The coils served so far, then the panels of the list that take a click
// and are no coil yet, in the list's order.
constexpr std::array<std::u16string_view, count()> all()
{
    std::array<std::u16string_view, count()> coils{};
    auto next = std::ranges::copy(served, coils.begin()).out;
    for (const Row &row : componentRows)
        if (row.takesClick && !servedBefore(row.name))
            *next++ = row.name;
    return coils;
}

} // namespace coil

inline constexpr auto pressCommands = coil::all();
inline constexpr int CoilCount = static_cast<int>(pressCommands.size());

// The command panel that coil `address` presses.
inline QStringView pressCommand(int address)
{
    return pressCommands.at(static_cast<std::size_t>(address));
}

// The two read-only tables at one moment.
struct PlantImage {
    std::array<bool, input::Count> inputs{};
    std::array<std::uint16_t, reg::Count> registers{};
};

// What the core shows now; `ticks` is the number of ticks since the start.
PlantImage imageOf(const ConsoleCore &console, std::uint32_t ticks);

// A weight as two registers, high word first, and back.
std::array<std::uint16_t, 2> weightRegisters(double kg);
float weightOf(std::uint16_t high, std::uint16_t low);

} // namespace rbu::console::modbus
