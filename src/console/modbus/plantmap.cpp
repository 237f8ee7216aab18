#include "modbus/plantmap.h"

#include <bit>

namespace rbu::console::modbus
{

namespace
{

// The motor symbols M1..M7, whose circle shows lime while the motor runs.
constexpr std::array<Component, 7> MotorShapes{Component::MotorM1Shape, Component::MotorM2Shape,
    Component::MotorM3Shape, Component::MotorM4Shape, Component::MotorM5Shape,
    Component::MotorM6Shape, Component::MotorM7Shape};

// The head plate of the cement scale shows this while the selected bunker is
// empty.
constexpr QStringView NoCementCaption = u"Нет продукта";

std::size_t at(int address) { return static_cast<std::size_t>(address); }

// Counters are served modulo 2^16, as a PLC's counter register wraps.
std::uint16_t counter(int value) { return static_cast<std::uint16_t>(value); }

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
    image.inputs[at(input::MixerGateOpen)] = shown[Component::MixerOpenImage].visible;
    image.inputs[at(input::NoCementAlarm)]
        = shown[Component::CementWghtHeadPanel].caption == NoCementCaption;
}

void readRegisters(const ConsoleCore &console, std::uint32_t ticks, PlantImage &image)
{
    const PlantState &s = console.state();
    for (const ChannelNo channel :
        {ChannelNo::make<1>(), ChannelNo::make<2>(), ChannelNo::make<3>()}) {
        const auto words = weightRegisters(s.Weight[channel]);
        image.registers[at(reg::FirstWeight) + 2 * channel.slot()] = words[0];
        image.registers[at(reg::FirstWeight) + 2 * channel.slot() + 1] = words[1];
        image.registers[at(reg::FirstPlumpCount) + channel.slot()] = counter(s.PlumpCount[channel]);
    }
    for (const BunkerNo bunker : BunkerNo::all())
        image.registers[at(reg::FirstBunkerLevel) + bunker.slot()] = counter(s.CmntLavel[bunker]);
    image.registers[at(reg::LoadCount)] = counter(s.PlumpCount[ChannelNo::make<4>()]);
    image.registers[at(reg::BatchCount)] = counter(s.BatchCount);
    image.registers[at(reg::SelectedBunker)] = counter(s.selectedBunker().number());
    image.registers[at(reg::Ticks)] = static_cast<std::uint16_t>(ticks >> 16U);
    image.registers[at(reg::Ticks) + 1] = static_cast<std::uint16_t>(ticks & 0xFFFFU);
}

} // namespace

PlantImage imageOf(const ConsoleCore &console, std::uint32_t ticks)
{
    PlantImage image;
    readInputs(console, image);
    readRegisters(console, ticks, image);
    return image;
}

std::array<std::uint16_t, 2> weightRegisters(double kg)
{
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(kg));
    return {static_cast<std::uint16_t>(bits >> 16U), static_cast<std::uint16_t>(bits & 0xFFFFU)};
}

float weightOf(std::uint16_t high, std::uint16_t low)
{
    return std::bit_cast<float>((std::uint32_t{high} << 16U) | low);
}

} // namespace rbu::console::modbus
