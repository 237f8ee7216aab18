// The plant state record: everything the simulated plant and the control panel
// remember between two events. Plain fields, read and written by the console's
// handlers directly; the record itself does nothing.
//
// Two styles of name meet in the core. The plant's own names, for components
// (CementStartPanel), their handlers (CementStartPanelClick), the state fields
// (CmntLavel) and the routines of the control panel (ActiveStartPanel), are the
// names the operators' documents, rbu-sim's scripts and the accessibility
// layer use: they keep their spelling and their abbreviations. The code's own
// helpers are in camelCase (fillScale, showCount).
//
// The plant's abbreviations:
//   Cmnt     cement                 Bunk     bunker
//   Wtr      water (and additive)   Bolt     gate (of a dispenser, bin, bunker
//   Inrt     inert components                or the mixer)
//            (sand and macadam)     Tara     tare: the scale set to zero
//   Wght     weight, weighing       Plump    one weighing, a dose discharged
//   Trnsprt  conveyor               Lavel    level (of a bunker)
//   Trmnl    terminal (of a         Regim    mode: manual or automatic
//            dispenser)             Dosator  dispenser
//   Cmpnt    a bunker's level bar   Macadam  the two coarse aggregates
#pragma once

#include "channel.h"
#include "display.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>

namespace rbu
{

// Milliseconds on a clock that only moves forward (not the wall clock).
using Monotonic = std::chrono::milliseconds;

// The wall clock's zero: the start of the first day, what CurTime holds until
// the first tick.
inline QDateTime zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// A full cement bunker: its level bar is this many pixels high.
inline constexpr int FullBunkerLevel = 79;
// The lowest level a bunker shows: bunker 2 starts there, and a bunker run
// empty stays there.
inline constexpr int NearlyEmptyBunker = 1;

// A bunker's level as its readout shows it: the bar's height in pixels as a
// percentage of a full bunker's.
constexpr double levelPercent(int pixels) { return pixels / (FullBunkerLevel / 100.0); }

struct PlantState {
    bool AutoRegim = false;
    std::uint8_t CmntBunkNo = 0; // 0: bunker 1 feeds the cement dispenser, 1: bunker 2
    bool MotorM2On = false;
    bool MotorM3On = false;
    bool MixerBoltTimed = false;
    bool SandBoltOpen = false;
    bool Macadam1BoltOpen = false;
    bool Macadam2BoltOpen = false;
    bool WghtTrnsprtOn = false;
    bool TrnsprtOn = false;
    bool TrnsprtStopPending = false;
    PerChannel<bool> Dosing;
    PerChannel<bool> Unloading;
    PerChannel<bool> Unloaded; // 1..3: discharged into this load; 4: mixer holds a batch
    PerChannel<bool> DoseReady;
    CurrentChannel Channel;
    int BatchCount = 0;
    PerBunker<int> CmntLavel; // pixels of the level bar, 1..79
    PerChannel<int> PlumpCount; // 1..3: weighings discharged; 4: loads delivered
    PerChannel<double> Weight; // kilograms on each scale; 4 is never used

    // The two timed events (delayed conveyor stop, timed mixer close) are
    // measured on the monotonic clock, so that setting the wall clock back or
    // forward neither holds them up nor fires them early.
    Monotonic DelayTime{0};
    Monotonic TrnsprtStopTime{0};
    Monotonic MixerCloseTime{0};

    QDateTime CurTime = zeroDateTime(); // wall time of the latest tick
    Monotonic CurMonotonic{0}; // monotonic time of the latest tick (start-up before it)

    BunkerNo selectedBunker() const { return CmntBunkNo == 0 ? Bunker1 : Bunker2; }
    BunkerNo idleBunker() const { return CmntBunkNo == 0 ? Bunker2 : Bunker1; }
};

// The control tables: which panel serves which role on each channel. Fixed for
// the life of the console.
namespace tables
{
using enum Component;
inline constexpr PerBunker<Component> CmpntPanels{CementCmpnt1Panel, CementCmpnt2Panel};
inline constexpr PerChannel<Component> PlumpPanels{
    CementPlumpPanel, WaterPlumpPanel, InertPlumpPanel, SumPlumpPanel};
inline constexpr PerChannel<Component> StartPanels{
    CementStartPanel, WaterStartPanel, InertStartPanel, StartingPanel};
// The general channel has no tare: its entry is the common start once more.
inline constexpr PerChannel<Component> TaraPanels{
    CementTaraPanel, WaterTaraPanel, InertTaraPanel, StartingPanel};
inline constexpr PerChannel<Component> StopPanels{
    CementStopPanel, WaterStopPanel, InertStopPanel, StopPanel};
// The inert channel discharges by its weighing conveyor: its gate slots hold
// the conveyor's stop and start panels.
inline constexpr PerChannel<Component> BoltOutPanels{
    CementBoltOutPanel, WaterBoltOutPanel, WeightTrnsprtStopPanel, MixerBoltOutPanel};
inline constexpr PerChannel<Component> BoltInPanels{
    CementBoltInPanel, WaterBoltInPanel, WeightTrnsprtStartPanel, MixerBoltInPanel};
} // namespace tables

} // namespace rbu
