// The simulated plant: the dispensers fill and empty in fixed steps, the pumps
// and bin gates follow the weight on the scale, and the two cement bunkers drain
// and refill. One call of each step per tick.
#include "console.h"

#include <algorithm>

namespace rbu
{

using namespace Qt::StringLiterals;
using enum Component;

namespace
{
constexpr int BunkerRefillPerTick = 4;
constexpr int BunkerDrainPerTick = 2;

constexpr double CementFillStep = 10;
constexpr double CementDose = 100; // filling stops once the weight is above
constexpr double WaterFillStep = 10;
constexpr double WaterOnlyUpTo = 100; // pump M2 up to here, then additive pump M3
constexpr double WaterDose = 150;
constexpr double InertFillStep = 100;
constexpr double SandUpTo = 1000;
constexpr double Macadam2UpTo = 1975;
constexpr double InertDose = 2500;
constexpr double GateDischargeStep = 20; // cement and water gates
constexpr double ConveyorDischargeStep = 200; // inert scale over the weighing conveyor
} // namespace

void ConsoleCore::refillIdleBunker()
{
    const BunkerNo idle = s.idleBunker();
    s.CmntLavel[idle] = std::min(s.CmntLavel[idle] + BunkerRefillPerTick, FullBunkerLevel);
    LavelCmntBunk(idle);
}

void ConsoleCore::fillCement()
{
    if (!s.Dosing[CementChannel])
        return;
    s.Weight[CementChannel] += CementFillStep;
    if (s.Weight[CementChannel] > CementDose) {
        s.DoseReady[CementChannel] = true;
        CementStopPanelClick();
    }
    // The bunker gave this tick's cement even if the dose just ended.
    const BunkerNo bunker = s.selectedBunker();
    s.CmntLavel[bunker] -= BunkerDrainPerTick;
    if (s.CmntLavel[bunker] <= 0) {
        s.CmntLavel[bunker] = 1;
        CementStopPanelClick();
        shown.setFontColor(CementWghtHeadPanel, Color::clRed);
        shown.setCaption(CementWghtHeadPanel, u"Нет продукта"_s);
        shown.setColor(CementWghtHeadPanel, Color::clWhite);
        WriteJournal(u"НЕТ ЦЕМЕНТА"_s);
        if (s.AutoRegim) {
            // The panel helpers are silent in automatic mode; offer the
            // restart directly.
            shown.setBevelInner(CementStartPanel, Bevel::bvRaised);
            shown.setEnabled(CementStartPanel, true);
        }
    }
    LavelCmntBunk(bunker);
}

void ConsoleCore::dischargeCement()
{
    if (!s.Unloading[CementChannel])
        return;
    s.Weight[CementChannel] -= GateDischargeStep;
    if (s.Weight[CementChannel] >= 0)
        return;
    if (s.AutoRegim) {
        s.Channel = CementChannel;
        ActiveCmntBolt(false, false);
        s.Dosing[CementChannel] = true;
        WriteJournal(u"Закр.задвижка терминала ЦЕМЕНТ"_s);
        WriteJournal(u"Вкл. терминал ЦЕМЕНТ"_s);
    }
    finishDischarge(CementChannel);
}

void ConsoleCore::fillWater()
{
    if (!s.Dosing[WaterChannel])
        return;
    double &weight = s.Weight[WaterChannel];
    weight += WaterFillStep;
    s.MotorM2On = weight <= WaterOnlyUpTo;
    s.MotorM3On = weight > WaterOnlyUpTo && weight <= WaterDose;
    if (weight > WaterDose) {
        s.DoseReady[WaterChannel] = true;
        WaterStopPanelClick();
    }
}

void ConsoleCore::dischargeWater()
{
    if (!s.Unloading[WaterChannel])
        return;
    s.Weight[WaterChannel] -= GateDischargeStep;
    if (s.Weight[WaterChannel] >= 0)
        return;
    if (s.AutoRegim) {
        s.Channel = WaterChannel;
        ActiveWtrBolt(false, false);
        s.Dosing[WaterChannel] = true;
        WriteJournal(u"Закр.задвижка терминала ВОДА/ДОБАВКИ."_s);
        WriteJournal(u"Вкл. терминал ВОДА/ДОБАВКИ."_s);
    }
    finishDischarge(WaterChannel);
}

void ConsoleCore::fillInert()
{
    if (!s.Dosing[InertChannel])
        return;
    double &weight = s.Weight[InertChannel];
    weight += InertFillStep;
    // Sand first, then both macadams, macadam 2 closing before macadam 1.
    s.Macadam1BoltOpen = weight > SandUpTo && weight <= InertDose;
    s.Macadam2BoltOpen = weight > SandUpTo && weight <= Macadam2UpTo;
    s.SandBoltOpen = weight <= SandUpTo;
    ActiveInrtBolt();
    if (weight > InertDose) {
        InertStopPanelClick();
        s.DoseReady[InertChannel] = true;
    }
}

void ConsoleCore::dischargeInert()
{
    if (!s.Unloading[InertChannel])
        return;
    s.Weight[InertChannel] -= ConveyorDischargeStep;
    if (s.Weight[InertChannel] >= 0)
        return;
    if (s.AutoRegim) {
        s.Channel = InertChannel;
        WeightTrnsprtStopPanelClick();
        s.Dosing[InertChannel] = true;
        WriteJournal(u"Откл. весовой тр-р ИНЕРТНЫХ компонентов "_s);
        WriteJournal(u"Вкл. терминал ИНЕРТНЫХ компонентов "_s);
    }
    finishDischarge(InertChannel);
}

// The scale is empty: the weighing counts, and the dose is in the current load.
// In manual mode the gate (or conveyor) stays as it is until the operator acts.
void ConsoleCore::finishDischarge(ChannelNo channel)
{
    s.Unloading[channel] = false;
    s.Unloaded[channel] = true;
    s.DoseReady[channel] = false;
    s.Weight[channel] = 0;
    ++s.PlumpCount[channel];
    showCount(channel);
}

} // namespace rbu
