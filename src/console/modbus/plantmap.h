// What the console serves over Modbus TCP: the plant as the window shows it
// after the last tick or click, at the addresses a SCADA system or a test rig
// reads, and the command panels a client may press. One table each; the
// manual page and the README print the same map.
#pragma once

#include "console.h"

#include <QStringView>

#include <array>
#include <cstdint>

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
inline constexpr int NoCementAlarm = 15; // "Нет продукта" on the cement scale's head plate
inline constexpr int Count = 16;
} // namespace input

// Input registers (function 4), by address. 32-bit values take two
// registers, the high word first.
namespace reg
{
inline constexpr int FirstWeight = 0; // Weight[1..3], IEEE-754 float32 kilograms
inline constexpr int FirstBunkerLevel = 6; // CmntLavel[1..2]
inline constexpr int FirstPlumpCount = 8; // PlumpCount[1..3]
inline constexpr int LoadCount = 11; // PlumpCount[4]
inline constexpr int BatchCount = 12;
inline constexpr int SelectedBunker = 13; // 1 or 2
inline constexpr int Ticks = 14; // ticks since start, unsigned 32-bit
inline constexpr int Count = 16;
} // namespace reg

// The command panels a coil presses (functions 5 and 15 with
// --modbus-control), coil 0 first.
inline constexpr std::array<QStringView, 22> pressCommands{u"StartingPanel", u"StopCyclePanel",
    u"StopPanel", u"MixerBoltInPanel", u"MixerBoltOutPanel", u"CementStartPanel",
    u"CementTaraPanel", u"CementStopPanel", u"CementBoltInPanel", u"CementBoltOutPanel",
    u"WaterStartPanel", u"WaterTaraPanel", u"WaterStopPanel", u"WaterBoltInPanel",
    u"WaterBoltOutPanel", u"InertStartPanel", u"InertTaraPanel", u"InertStopPanel",
    u"WeightTrnsprtStartPanel", u"WeightTrnsprtStopPanel", u"CmntBunk1LavelPanel",
    u"CmntBunk2LavelPanel"};
inline constexpr int CoilCount = static_cast<int>(pressCommands.size());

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
