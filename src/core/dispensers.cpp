// The simulated plant: the dispensers fill and empty in fixed steps, the pumps
// and bin gates follow the weight on the scale, and the two cement bunkers drain
// and refill. One call of each step per tick.
#include "dispenser.h"

#include <algorithm>

namespace rbu
{

using namespace Qt::StringLiterals;
using enum Component;

namespace
{
constexpr int BunkerRefillPerTick = 4;
constexpr int BunkerDrainPerTick = 2;

constexpr double WaterOnlyUpTo = 100; // pump M2 up to here, then additive pump M3
constexpr double SandUpTo = 1000;
constexpr double Macadam2UpTo = 1975;
} // namespace

// One row a dispenser, its fields in the order of dispenser.h: the weighing,
// the quirks, the commands, the journal texts.
const ConsoleCore::Dispenser ConsoleCore::CementDispenser{
    CementChannel,
    10,
    100,
    20,
    nullptr,
    true,
    false,
    &ConsoleCore::ActiveCmntBolt,
    nullptr,
    true,
    false,
    u"Вкл. терминал ЦЕМЕНТ (руч.режим)",
    u"Нажата кнопка ТАРА ЦЕМЕНТ.",
    u"кГ ЦЕМЕНТА",
    u"Откл. терминал ЦЕМЕНТ",
    u" (руч.режим)",
    u"Откр.задвижка терминала ЦЕМЕНТ (руч.режим).",
    u"Закр.задвижка терминала ЦЕМЕНТ",
    u"Закр.задвижка терминала ЦЕМЕНТ",
    u"Вкл. терминал ЦЕМЕНТ",
};

const ConsoleCore::Dispenser ConsoleCore::WaterDispenser{
    WaterChannel,
    10,
    150,
    20,
    &ConsoleCore::runWaterPumps,
    false,
    false,
    &ConsoleCore::ActiveWtrBolt,
    &ConsoleCore::stopWaterPumps,
    false,
    false,
    u"Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)",
    u"Нажата кнопка ТАРА ВОДА/ДОБАВКИ.",
    u"кГ ВОДЫ + ДОБАВКИ",
    u"Откл. терминал ВОДА/ДОБАВКИ.",
    u" (ручн.режим)",
    u"Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим).",
    u"Закр.задвижка терминала ВОДА/ДОБАВКИ",
    u"Закр.задвижка терминала ВОДА/ДОБАВКИ.",
    u"Вкл. терминал ВОДА/ДОБАВКИ.",
};

// The weighing conveyor has no gate picture and journal lines of its own.
const ConsoleCore::Dispenser ConsoleCore::InertDispenser{
    InertChannel,
    100,
    2500,
    200,
    &ConsoleCore::openBinsForWeight,
    false,
    true,
    &ConsoleCore::ActiveBoltPanel,
    &ConsoleCore::closeBinsAndStopConveyors,
    false,
    true,
    u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим).",
    u"Нажата кнопка ТАРА ИНЕРТНЫХ компонентов.",
    u"кГ ИНЕРТНЫХ компонентов",
    u"Откл. терминал ИНЕРТНЫХ компонентов",
    u" (руч.режим)",
    {},
    {},
    u"Откл. весовой тр-р ИНЕРТНЫХ компонентов ",
    u"Вкл. терминал ИНЕРТНЫХ компонентов ",
};

const std::array<const ConsoleCore::Dispenser *, 3> ConsoleCore::Dispensers{
    &CementDispenser, &WaterDispenser, &InertDispenser};

void ConsoleCore::refillIdleBunker()
{
    const BunkerNo idle = s.idleBunker();
    s.CmntLavel[idle] = std::min(s.CmntLavel[idle] + BunkerRefillPerTick, FullBunkerLevel);
    LavelCmntBunk(idle);
}

void ConsoleCore::fillScale(const Dispenser &d)
{
    if (!s.Dosing[d.channel])
        return;
    s.Weight[d.channel] += d.fillStep;
    if (d.feedScale)
        (this->*d.feedScale)();
    if (s.Weight[d.channel] > d.dose) {
        s.DoseReady[d.channel] = true;
        stopTerminal(d);
    }
    if (d.drawsFromBunker)
        drawCementFromBunker();
}

// Pump M2 brings water up to its share, then additive pump M3 the rest.
void ConsoleCore::runWaterPumps()
{
    const double weight = s.Weight[WaterChannel];
    s.MotorM2On = weight <= WaterOnlyUpTo;
    s.MotorM3On = weight > WaterOnlyUpTo && weight <= WaterDispenser.dose;
}

// Sand first, then both macadams, macadam 2 closing before macadam 1.
void ConsoleCore::openBinsForWeight()
{
    const double weight = s.Weight[InertChannel];
    s.Macadam1BoltOpen = weight > SandUpTo && weight <= InertDispenser.dose;
    s.Macadam2BoltOpen = weight > SandUpTo && weight <= Macadam2UpTo;
    s.SandBoltOpen = weight <= SandUpTo;
    ActiveInrtBolt();
}

// A bunker run empty stops the dose: it keeps the last unit of its level, the
// scale's header warns, and in automatic mode the start is offered for the
// restart from the other bunker.
void ConsoleCore::drawCementFromBunker()
{
    const BunkerNo bunker = s.selectedBunker();
    s.CmntLavel[bunker] -= BunkerDrainPerTick;
    if (s.CmntLavel[bunker] <= 0) {
        s.CmntLavel[bunker] = NearlyEmptyBunker;
        CementStopPanelClick();
        shown.setFontColor(CementWghtHeadPanel, Color::clRed);
        shown.setCaption(CementWghtHeadPanel, u"Нет продукта"_s);
        shown.setColor(CementWghtHeadPanel, Color::clWhite);
        factLog.showNoProduct(true);
        WriteJournal(u"НЕТ ЦЕМЕНТА"_s);
        factLog.record({.kind = FactKind::BunkerEmptied, .bunker = bunker.number()});
        if (s.AutoRegim)
            offerCementRestart(true);
    }
    LavelCmntBunk(bunker);
}

// The restart after an empty bunker in automatic mode. The panel helpers are
// silent in that mode, so the start panel is raised and lowered directly, and
// only here.
void ConsoleCore::offerCementRestart(bool offered)
{
    if (!offered) {
        shown.setFontColor(CementWghtHeadPanel, Color::clWhite);
        shown.setCaption(CementWghtHeadPanel, u"ЦЕМЕНТ"_s);
        shown.setColor(CementWghtHeadPanel, Color::clBackground);
        factLog.showNoProduct(false);
    }
    shown.setBevelInner(CementStartPanel, offered ? Bevel::bvRaised : Bevel::bvLowered);
    shown.setEnabled(CementStartPanel, offered);
}

void ConsoleCore::dischargeScale(const Dispenser &d)
{
    if (!s.Unloading[d.channel])
        return;
    const double before = s.Weight[d.channel];
    const int dispenser = d.channel.number();
    s.Weight[d.channel] -= d.dischargeStep;
    if (s.Weight[d.channel] >= 0) {
        factLog.record(
            {.kind = FactKind::DischargeStep, .dispenser = dispenser, .kg = d.dischargeStep});
        return;
    }
    // The step that empties the scale takes what was left.
    factLog.record({.kind = FactKind::DischargeStep, .dispenser = dispenser, .kg = before});
    factLog.record({.kind = FactKind::ScaleEmptied, .dispenser = dispenser});
    if (s.AutoRegim)
        startNextDose(d);
    finishDischarge(d.channel);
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
