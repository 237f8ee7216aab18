// The automatic batch cycle: a load is one dose of each channel discharged
// together; after two loads the mixer gate opens for five seconds and a batch
// is shipped. This part starts the discharges, starts each channel's next dose
// when its scale is empty, and counts loads.
#include "dispenser.h"

namespace rbu
{

using namespace Qt::StringLiterals;

// The scale just emptied: its gate shuts (or its conveyor stops) and the next
// dose starts at once.
void ConsoleCore::startNextDose(const Dispenser &d)
{
    s.Channel = d.channel;
    if (d.dischargesByConveyor)
        WeightTrnsprtStopPanelClick();
    else
        (this->*d.showGate)(false, false);
    s.Dosing[d.channel] = true;
    WriteJournal(d.dischargeEndLine.toString());
    WriteJournal(d.nextDoseLine.toString());
}

void ConsoleCore::countLoad()
{
    if (!(s.Unloaded[CementChannel] && s.Unloaded[WaterChannel] && s.Unloaded[InertChannel]))
        return;
    s.Unloaded[CementChannel] = false;
    s.Unloaded[WaterChannel] = false;
    s.Unloaded[InertChannel] = false;
    ++s.PlumpCount[GeneralChannel];
    factLog.record({.kind = FactKind::LoadCounted});
    showCount(GeneralChannel);
    // Exactly two: a third load without emptying the mixer (manual mode only)
    // clears the mark again.
    s.Unloaded[GeneralChannel] = s.PlumpCount[GeneralChannel] == 2;
}

void ConsoleCore::runAutomaticCycle()
{
    if (s.Unloaded[GeneralChannel] && !s.MixerBoltTimed) {
        MixerBoltInPanelClick();
        s.MixerBoltTimed = true;
        s.MixerCloseTime = s.CurMonotonic + s.DelayTime;
    }

    // The open mixer gate holds back the next load, not the filling.
    const bool allReady
        = s.DoseReady[CementChannel] && s.DoseReady[WaterChannel] && s.DoseReady[InertChannel];
    const bool anyDischarging
        = s.Unloading[CementChannel] || s.Unloading[WaterChannel] || s.Unloading[InertChannel];
    if (s.MixerBoltTimed || !allReady || anyDischarging)
        return;

    ActiveCmntBolt(false, true);
    WriteJournal(u"Откр.задвижка терминала ЦЕМЕНТ."_s);
    ActiveWtrBolt(false, true);
    WriteJournal(u"Откр.задвижка терминала ВОДА/ДОБАВКИ."_s);
    s.Unloading[CementChannel] = true;
    s.Unloading[WaterChannel] = true;
    s.Unloading[InertChannel] = true;
    s.WghtTrnsprtOn = true;
    s.TrnsprtOn = true;
    WriteJournal(u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов."_s);
}

} // namespace rbu
