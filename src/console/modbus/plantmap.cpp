/*
 * Builds the Modbus tables from the console's state at one moment. imageOf starts from a zeroed
 * PlantImage and fills it in four passes: inputs, registers, levels shown and totals. Each pass
 * reads the core's state, display or facts and writes at the addresses plantmap.h names. Counters
 * are cut to 16 bits, and totals are cut to 32 bits and split into two words, high word first. A
 * weight is stored as the bit pattern of a float32 split the same way, and weightOf turns those
 * two words back into the float.
 */
#include "modbus/plantmap.h"

#include <bit>
#include <cmath>

namespace rbu::console::modbus
{

namespace
{

// The motor symbols M1..M7, whose circle shows lime while the motor runs.
constexpr std::array<Component, 7> MotorShapes{Component::MotorM1Shape, Component::MotorM2Shape,
    Component::MotorM3Shape, Component::MotorM4Shape, Component::MotorM5Shape,
    Component::MotorM6Shape, Component::MotorM7Shape};

// Turns a map address into an array index; the addresses are non-negative constants below each
// table's Count.
std::size_t at(int address) { return static_cast<std::size_t>(address); }

// Counters are served modulo 2^16, as a PLC's counter register wraps.
std::uint16_t counter(int value) { return static_cast<std::uint16_t>(value); }

// A 32-bit value in two registers from `address` on, the high word first.
void putWords(PlantImage &image, int address, std::array<std::uint16_t, 2> words)
{
    // The high word goes at `address` and the low word at the next one: Ticks fills register 14
    // with the high word and 15 with the low.
    image.registers[at(address)] = words[0];
    image.registers[at(address) + 1] = words[1];
}

std::array<std::uint16_t, 2> wordsOf(std::uint32_t value)
{
    // 0x00012345 gives {0x0001, 0x2345}.
    return {static_cast<std::uint16_t>(value >> 16U), static_cast<std::uint16_t>(value & 0xFFFFU)};
}

// Totals since the start are served modulo 2^32.
std::array<std::uint16_t, 2> totalRegisters(std::int64_t value)
{
    // The conversion to unsigned 32 bits wraps: 4294967297 becomes 1, served as {0, 1}.
    return wordsOf(static_cast<std::uint32_t>(value));
}

void readInputs(const ConsoleCore &console, PlantImage &image)
{
    const PlantState &s = console.state();
    const DisplayState &shown = console.display();
    image.inputs[at(input::AutoRegim)] = s.AutoRegim;
    for (std::size_t m = 0; m < MotorShapes.size(); ++m)
        image.inputs[at(input::FirstMotor) + m] = shown[MotorShapes[m]].brushColor == Color::clLime;
    for (const ChannelNo channel :
        {ChannelNo::make<1>(), ChannelNo::make<2>(), ChannelNo::make<3>()}) {
        image.inputs[at(input::FirstDosing) + channel.slot()] = s.Dosing[channel];
        image.inputs[at(input::FirstUnloading) + channel.slot()] = s.Unloading[channel];
    }
    // The gate counts as open while its open image is shown.
    image.inputs[at(input::MixerGateOpen)] = shown[Component::MixerOpenImage].visible;
    image.inputs[at(input::NoCementAlarm)] = console.facts().noProductShown();
}

void readRegisters(const ConsoleCore &console, std::uint32_t ticks, PlantImage &image)
{
    const PlantState &s = console.state();
    for (const ChannelNo channel :
        {ChannelNo::make<1>(), ChannelNo::make<2>(), ChannelNo::make<3>()}) {
        putWords(image, reg::FirstWeight + 2 * static_cast<int>(channel.slot()),
            weightRegisters(s.Weight[channel]));
        // PlumpCount 65537 is served as 1.
        image.registers[at(reg::FirstPlumpCount) + channel.slot()] = counter(s.PlumpCount[channel]);
    }
    for (const BunkerNo bunker : BunkerNo::all())
        image.registers[at(reg::FirstBunkerLevel) + bunker.slot()] = counter(s.CmntLavel[bunker]);
    // Channel 4's count is served in its own register, apart from the run of three.
    image.registers[at(reg::LoadCount)] = counter(s.PlumpCount[ChannelNo::make<4>()]);
    image.registers[at(reg::BatchCount)] = counter(s.BatchCount);
    // The bunker's number, 1 or 2, not its slot.
    image.registers[at(reg::SelectedBunker)] = counter(s.selectedBunker().number());
    putWords(image, reg::Ticks, wordsOf(ticks));
}

// Each bunker's readout is served as a whole number of tenths: 37.3 gives 373. lround also absorbs
// float error, so 37.2999 still gives 373.
void readLevelsShown(const ConsoleCore &console, PlantImage &image)
{
    // The readout's number to one decimal: a level is a whole number of
    // pixels out of 79, never halfway between two tenths.
    for (const BunkerNo bunker : BunkerNo::all())
        image.registers[at(reg::FirstLevelShown) + bunker.slot()]
            = static_cast<std::uint16_t>(std::lround(console.levelShown(bunker) * 10));
}

void readTotals(const ConsoleCore &console, PlantImage &image)
{
    const PlantTotals &totals = console.facts().totals();
    // Each dispenser takes two registers in each run, so for d = 1 its kilograms go at 20..21 and
    // its doses at 26..27.
    for (std::size_t d = 0; d < DispenserCount; ++d) {
        const int offset = 2 * static_cast<int>(d);
        putWords(
            image, reg::FirstDischargedKg + offset, weightRegisters(totals.dischargedKg.at(d)));
        putWords(image, reg::FirstDoses + offset, totalRegisters(totals.doses.at(d)));
    }
    putWords(image, reg::Loads, totalRegisters(totals.loads));
    putWords(image, reg::Batches, totalRegisters(totals.batches));
}

} // namespace

PlantImage imageOf(const ConsoleCore &console, std::uint32_t ticks)
{
    // Value-initialised, so any entry no pass writes reads as false or 0.
    PlantImage image;
    readInputs(console, image);
    readRegisters(console, ticks, image);
    readLevelsShown(console, image);
    readTotals(console, image);
    return image;
}

std::array<std::uint16_t, 2> weightRegisters(double kg)
{
    // kg is narrowed to float first and keeps about seven significant digits. Its bits are then
    // split into two words: 1.0 gives 0x3F800000, served as {0x3F80, 0x0000}.
    return wordsOf(std::bit_cast<std::uint32_t>(static_cast<float>(kg)));
}

float weightOf(std::uint16_t high, std::uint16_t low)
{
    // The inverse of weightRegisters: weightOf(0x3F80, 0x0000) gives 1.0f.
    return std::bit_cast<float>((std::uint32_t{high} << 16U) | low);
}

} // namespace rbu::console::modbus
