// The three dispenser terminals (cement, water and additive, inert components)
// are one family of commands: start, tare and stop the weighing, open and
// close the dispenser gate (or run the weighing conveyor for the inert scale).
// What differs per channel, quirks of the journal texts included, stands in the
// dispensers' table (dispenser.h, dispensers.cpp).
#include "dispenser.h"

namespace rbu
{

using namespace Qt::StringLiterals;

void ConsoleCore::startTerminal(const Dispenser &d)
{
    CloseMemo();
    if (d.drawsFromBunker && factLog.cementAlarm()
        && s.CmntLavel[s.selectedBunker()] > NearlyEmptyBunker)
        factLog.record({.kind = FactKind::CementRestarted, .bunker = s.selectedBunker().number()});
    if (s.Weight[d.channel] > d.dose)
        return;
    s.Channel = GeneralChannel;
    ActiveStartPanel(false);
    s.Channel = d.channel;
    s.Dosing[d.channel] = true;
    if (d.restartsInAutomatic && s.AutoRegim) {
        // Back from an empty bunker: the header loses its warning and the
        // start panel is taken back.
        offerCementRestart(false);
        WriteJournal(u"Вкл. терминал ЦЕМЕНТ(руч.режим)"_s);
        return;
    }
    ActiveStartPanel(false);
    ActiveTaraPanel(false);
    ActiveStopPanel(true);
    (this->*d.showGate)(false, false);
    WriteJournal(d.startLine.toString());
}

void ConsoleCore::taraTerminal(const Dispenser &d)
{
    s.Weight[d.channel] = 0;
    WriteJournal(d.taraLine.toString());
}

QString ConsoleCore::loadedLine(double weight, QStringView unit) const
{
    return u"Загружено "_s + fmt.general(weight) + unit.toString();
}

void ConsoleCore::stopTerminal(const Dispenser &d)
{
    if (d.stopFirst)
        (this->*d.stopFirst)();
    s.Channel = GeneralChannel;
    ActiveStartPanel(true);
    s.Channel = d.channel;
    s.Unloading[d.channel] = false;
    s.Dosing[d.channel] = false;
    ActiveStartPanel(true);
    ActiveTaraPanel(true);
    ActiveStopPanel(false);
    showGateShut(d);
    ActiveRegim(true);
    writeManual(loadedLine(s.Weight[d.channel], d.unitText));
    factLog.record({.kind = FactKind::DoseWeighed,
        .dispenser = d.channel.number(),
        .kg = s.Weight[d.channel]});
    writeManual(d.stopLine.toString(), d.stopSuffix);
}

// The gate shut and ready to open again; the inert terminal shows its bins'
// gates too.
void ConsoleCore::showGateShut(const Dispenser &d)
{
    (this->*d.showGate)(true, false);
    if (d.showsBinGates)
        ActiveInrtBolt();
}

void ConsoleCore::stopWaterPumps()
{
    s.MotorM3On = false;
    s.MotorM2On = false;
}

// Without the delayed stop: both conveyors stop at once.
void ConsoleCore::closeBinsAndStopConveyors()
{
    s.SandBoltOpen = false;
    s.Macadam1BoltOpen = false;
    s.Macadam2BoltOpen = false;
    s.WghtTrnsprtOn = false;
    s.TrnsprtOn = false;
}

// On an empty scale the gate opens without a discharge.
void ConsoleCore::openDispenserGate(const Dispenser &d)
{
    if (s.Weight[d.channel] > 0)
        s.Unloading[d.channel] = true;
    s.Channel = d.channel;
    ActiveStartPanel(false);
    ActiveTaraPanel(false);
    (this->*d.showGate)(false, true);
    ActiveRegim(false);
    WriteJournal(d.gateOpenLine.toString());
}

// A discharge under way ends; what is left stays on the scale, uncounted.
void ConsoleCore::closeDispenserGate(const Dispenser &d)
{
    s.Channel = d.channel;
    s.Unloading[d.channel] = false;
    ActiveStartPanel(true);
    ActiveTaraPanel(true);
    (this->*d.showGate)(true, false);
    ActiveRegim(true);
    writeManual(d.gateCloseLine.toString());
}

void ConsoleCore::CementStartPanelClick() { startTerminal(CementDispenser); }
void ConsoleCore::CementTaraPanelClick() { taraTerminal(CementDispenser); }
void ConsoleCore::CementStopPanelClick() { stopTerminal(CementDispenser); }
void ConsoleCore::CementBoltInPanelClick() { openDispenserGate(CementDispenser); }
void ConsoleCore::CementBoltOutPanelClick() { closeDispenserGate(CementDispenser); }

void ConsoleCore::WaterStartPanelClick() { startTerminal(WaterDispenser); }
void ConsoleCore::WaterTaraPanelClick() { taraTerminal(WaterDispenser); }
void ConsoleCore::WaterStopPanelClick() { stopTerminal(WaterDispenser); }
void ConsoleCore::WaterBoltInPanelClick() { openDispenserGate(WaterDispenser); }
void ConsoleCore::WaterBoltOutPanelClick() { closeDispenserGate(WaterDispenser); }

void ConsoleCore::InertStartPanelClick() { startTerminal(InertDispenser); }
void ConsoleCore::InertTaraPanelClick() { taraTerminal(InertDispenser); }
void ConsoleCore::InertStopPanelClick() { stopTerminal(InertDispenser); }

// The inert scale empties over the weighing conveyor onto the collecting one.
void ConsoleCore::WeightTrnsprtStartPanelClick()
{
    if (s.Weight[InertChannel] > 0)
        s.Unloading[InertChannel] = true;
    s.WghtTrnsprtOn = true;
    s.TrnsprtOn = true;
    s.Channel = InertChannel;
    ActiveStartPanel(false);
    ActiveTaraPanel(false);
    ActiveBoltPanel(false, true);
    ActiveRegim(false);
    WriteJournal(u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)."_s);
}

// The weighing conveyor stops at once; the collecting conveyor runs on for
// five seconds from the latest tick to clear the belt.
void ConsoleCore::WeightTrnsprtStopPanelClick()
{
    s.Unloading[InertChannel] = false;
    s.TrnsprtStopPending = true;
    s.WghtTrnsprtOn = false;
    s.TrnsprtStopTime = s.CurMonotonic + s.DelayTime;
    s.Channel = InertChannel;
    ActiveStartPanel(true);
    ActiveTaraPanel(true);
    ActiveBoltPanel(true, false);
    ActiveRegim(true); // refused while the collecting conveyor runs
    writeManual(u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов"_s);
}

} // namespace rbu
