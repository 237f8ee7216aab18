// The dosing panel: the common start into the automatic cycle, the common
// stop back to manual mode, and the mixer gate, whose close ships a batch when
// the mixer holds one.
#include "dispenser.h"

namespace rbu
{

using namespace Qt::StringLiterals;
using enum Component;

void ConsoleCore::StartingPanelClick()
{
    CloseMemo();
    shown.setCaption(RegimPanel, u"= Режим ДОЗИРОВАНИЯ ="_s);
    for (const ChannelNo ch : ChannelNo::all()) {
        s.PlumpCount[ch] = 0;
        s.Unloaded[ch] = false;
        s.DoseReady[ch] = false;
        s.Dosing[ch] = true;
        s.Channel = ch;
        ActiveStartPanel(false);
        ActiveTaraPanel(false);
        ActiveBoltPanel(false, false);
        shown.setCaption(tables::PlumpPanels[ch], u"0"_s);
    }
    ActiveStopPanel(true); // the common stop, on channel 4
    s.AutoRegim = true;
    WriteJournal(u"Нажата кнопка ОБЩИЙ ПУСК."_s);
    WriteJournal(u"Вкл.терминал ЦЕМЕНТ."_s);
    WriteJournal(u"Вкл.терминал ВОДА/ДОБАВКИ."_s);
    WriteJournal(u"Вкл.терминал ИНЕРТНЫХ компонентов."_s);
}

void ConsoleCore::StopPanelClick()
{
    // Everything in motion stops, and manual mode is back before the helpers
    // run, so that they act.
    s.SandBoltOpen = false;
    s.Macadam1BoltOpen = false;
    s.Macadam2BoltOpen = false;
    s.WghtTrnsprtOn = false;
    s.MotorM3On = false;
    s.MotorM2On = false;
    s.TrnsprtOn = false;
    s.AutoRegim = false;
    for (const Dispenser *d : Dispensers) {
        s.Channel = d->channel;
        showGateShut(*d);
    }
    for (const ChannelNo ch : ChannelNo::all()) {
        s.Channel = ch;
        s.Unloading[ch] = false;
        s.Unloaded[ch] = false;
        s.Dosing[ch] = false;
        ActiveStartPanel(true);
        ActiveTaraPanel(true);
    }
    // The loop leaves the general channel current, for the common stop and
    // the mixer gate.
    ActiveStopPanel(false);
    ActiveMixerBolt(true, false);
    shown.setCaption(RegimPanel, u"= РУЧНОЙ Режим ="_s);
    WriteJournal(u"Нажата кнопка ОБЩИЙ СТОП !"_s);
}

// The gate shows open; no state changes.
void ConsoleCore::MixerBoltInPanelClick()
{
    s.Channel = GeneralChannel;
    ActiveMixerBolt(false, true);
    writeManual(u"Откр.задвижка СМЕСИТЕЛЯ"_s);
}

void ConsoleCore::MixerBoltOutPanelClick()
{
    s.Channel = GeneralChannel;
    ActiveMixerBolt(true, false);
    factLog.record({.kind = FactKind::MixerClosed});
    if (s.Unloaded[GeneralChannel]) {
        ++s.BatchCount;
        s.Unloaded[GeneralChannel] = false;
        factLog.record({.kind = FactKind::BatchShipped});
    }
    shown.setCaption(PlumpSumPanel, QString::number(s.BatchCount));
    for (const ChannelNo ch : ChannelNo::all()) {
        s.PlumpCount[ch] = 0;
        shown.setCaption(tables::PlumpPanels[ch], u"0"_s);
    }
    writeManual(u"Закр.задвижка СМЕСИТЕЛЯ"_s);
}

} // namespace rbu
