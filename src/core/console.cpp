#include "console.h"

namespace rbu
{

using namespace Qt::StringLiterals;
using enum Component;

namespace
{
constexpr Monotonic FiveSeconds{5000};
constexpr int FullBunker = 79;
constexpr int NearlyEmptyBunker = 1;
} // namespace

ConsoleCore::ConsoleCore(const QLocale &locale, Monotonic startup) : fmt(locale)
{
    s.CurMonotonic = startup;
}

void ConsoleCore::FormCreate()
{
    // The short date format "dd.mm.yy" is fixed in Formats::shortDate.
    s.DelayTime = FiveSeconds;
    s.Macadam1BoltOpen = false;
    s.Macadam2BoltOpen = false;
    s.MixerBoltTimed = false;
    s.SandBoltOpen = false;
    s.CmntBunkNo = 0;
    s.WghtTrnsprtOn = false;
    s.TrnsprtOn = false;
    s.MotorM3On = false;
    s.MotorM2On = false;
    s.AutoRegim = false;
    s.BatchCount = 0;

    // The outlines are the window's to draw; the motors show stopped.
    refreshMotors();

    s.CmntLavel[Bunker1] = FullBunker;
    s.CmntLavel[Bunker2] = NearlyEmptyBunker;

    for (const ChannelNo ch : ChannelNo::all()) {
        s.Unloading[ch] = false;
        s.Unloaded[ch] = false;
        s.Dosing[ch] = false;
        s.DoseReady[ch] = false;
        s.PlumpCount[ch] = 0;
    }

    // Bunker 2's bar and readout wait for the first tick.
    LavelCmntBunk(Bunker1);
    showLevelReadout(Bunker1);
    shown.setCaption(RegimPanel, u"= РУЧНОЙ Режим ="_s);
}

void ConsoleCore::TimerTimer(const ClockReading &now)
{
    s.CurTime = now.wall;
    s.CurMonotonic = now.monotonic;
    shown.setStatusText(4, u"  Сегодня :"_s + Formats::shortDate(s.CurTime.date()));
    shown.setStatusText(5, u"  Время :"_s + fmt.longTime(s.CurTime.time()));

    fireDelayedConveyorStop();
    fireTimedMixerClose();

    refillIdleBunker();
    fillCement();
    dischargeCement();
    fillWater();
    dischargeWater();
    fillInert();
    dischargeInert();

    refreshReadouts();
    countLoad();
    if (s.AutoRegim)
        runAutomaticCycle();
    refreshMotors();
}

// A deadline has passed when the latest tick is strictly later than it.
void ConsoleCore::fireDelayedConveyorStop()
{
    if (!s.TrnsprtStopPending || s.CurMonotonic <= s.TrnsprtStopTime)
        return;
    s.TrnsprtStopPending = false;
    s.TrnsprtOn = false;
    ActiveRegim(true);
}

void ConsoleCore::fireTimedMixerClose()
{
    if (!s.MixerBoltTimed || s.CurMonotonic <= s.MixerCloseTime)
        return;
    s.MixerBoltTimed = false;
    MixerBoltOutPanelClick();
}

void ConsoleCore::refreshReadouts()
{
    showLevelReadout(Bunker1);
    showLevelReadout(Bunker2);
    shown.setCaption(WeightTrnsprtPanel, fmt.fixed1(s.Weight[InertChannel], 6) + u" кГ"_s);
    shown.setCaption(CementWeightPanel, fmt.fixed1(s.Weight[CementChannel], 6) + u" кГ"_s);
    shown.setCaption(WaterWeightPanel, fmt.fixed1(s.Weight[WaterChannel], 6) + u" кГ"_s);
}

void ConsoleCore::showLevelReadout(BunkerNo bunker)
{
    // The level in pixels as a percentage of a full bunker.
    const Component readout = bunker == Bunker1 ? CmntBunk1LavelPanel : CmntBunk2LavelPanel;
    shown.setCaption(readout, fmt.fixed1(s.CmntLavel[bunker] / 0.79, 5) + u" %"_s);
}

void ConsoleCore::showCount(ChannelNo channel)
{
    shown.setCaption(tables::PlumpPanels[channel], QString::number(s.PlumpCount[channel]));
}

void ConsoleCore::refreshMotors()
{
    SetColorMotorM1();
    SetColorMotorM2();
    SetColorMotorM3();
    SwitchWghtTrnsprt();
    SwitchTrnsprt();
}

void ConsoleCore::WriteJournal(const QString &message)
{
    pendingJournal.append(fmt.longTime(s.CurTime.time()) + u": "_s + message);
    ++journalLines;
}

void ConsoleCore::writeManual(const QString &message, QStringView suffix)
{
    WriteJournal(s.AutoRegim ? message : message + suffix.toString());
}

void ConsoleCore::writeManual(const QString &message) { writeManual(message, u" (руч.режим)"); }

QStringList ConsoleCore::takeJournalLines() { return std::exchange(pendingJournal, {}); }

// Menu and information memos.

void ConsoleCore::RecipeItemMenuClick() { shown.setVisible(RecipeMemo, true); }
void ConsoleCore::ParamItemMenuClick() { shown.setVisible(ParamMemo, true); }
void ConsoleCore::ReportItemMenuClick() { shown.setVisible(ReportMemo, true); }
void ConsoleCore::RecipeMemoDblClick() { shown.setVisible(RecipeMemo, false); }
void ConsoleCore::ParamMemoDblClick() { shown.setVisible(ParamMemo, false); }
void ConsoleCore::ReportMemoDblClick() { shown.setVisible(ReportMemo, false); }
void ConsoleCore::ExitItemMenuClick() { exitRequested = true; }

void ConsoleCore::CloseMemo()
{
    shown.setVisible(RecipeMemo, false);
    shown.setVisible(ReportMemo, false);
    shown.setVisible(ParamMemo, false);
}

} // namespace rbu
