// The console's logic: the plant state, the one-second tick that simulates the
// plant and runs the automatic batch cycle, the operator's commands with the
// rules that make them clickable, the indicators and the operational journal.
// It draws nothing and reads no clock: the window (or the scenario runner)
// hands it the time of each tick and reads back what to show.
#pragma once

#include "display.h"
#include "facts.h"
#include "formats.h"
#include "plantstate.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <array>
#include <limits>

namespace rbu
{

namespace test
{
struct CoreRoutines;
}

// The clocks as read at the start of a tick.
struct ClockReading {
    QDateTime wall; // local date and time: journal stamps, status bar
    Monotonic monotonic; // only moves forward: the five-second deadlines
};

class ConsoleCore
{
public:
    // `startup` is the monotonic time at which the console is created; a
    // deadline armed before the first tick counts from it.
    ConsoleCore(const QLocale &locale, Monotonic startup);

    // Start-up: puts the plant into its start state. Runs once, before the
    // first tick or click.
    void FormCreate();

    // One tick of the process timer.
    void TimerTimer(const ClockReading &now);

    // The operator's commands: the click and double-click handlers, one
    // member for each handler the component list names on a component's row
    // or a menu command's (components.h); the rows bind them. The dispenser
    // terminals' are in terminals.cpp, the dosing panel's in dosingpanel.cpp,
    // the bunker selection's in indicators.cpp, the menu's and the memos' in
    // console.cpp.
#define RBU_HANDLER_None
#define RBU_HANDLER_NoCommand
#define RBU_HANDLER_Click(handler) void handler();
#define RBU_HANDLER_DblClick(handler) void handler();
#define RBU_COMPONENT_HANDLER(name, kind, start, input) RBU_INPUT(input, RBU_HANDLER)
#define RBU_MENU_ITEM_HANDLER(name, handler) void handler();
    RBU_FOR_EACH_COMPONENT(RBU_COMPONENT_HANDLER)
    RBU_FOR_EACH_MENU_ITEM(RBU_MENU_ITEM_HANDLER)
#undef RBU_MENU_ITEM_HANDLER
#undef RBU_COMPONENT_HANDLER
#undef RBU_HANDLER_DblClick
#undef RBU_HANDLER_Click
#undef RBU_HANDLER_NoCommand
#undef RBU_HANDLER_None

    PlantState &state() { return s; }
    const PlantState &state() const { return s; }
    const DisplayState &display() const { return shown; }
    DisplayState::Changes takeDisplayChanges() { return shown.takeChanges(); }
    const Formats &formats() const { return fmt; }
    // What happened in the plant, by name: the facts of the latest tick and
    // the clicks after it, and the totals since the start (facts.h).
    const FactLog &facts() const { return factLog; }
    // The level a bunker's readout shows, in percent of a full bunker: what
    // the readout was last drawn from, 0 before it first was (bunker 2's
    // waits for the first tick and shows "0%").
    double levelShown(BunkerNo bunker) const;

    // Journal lines written since the last call, oldest first.
    QStringList takeJournalLines();
    int journalLineCount() const { return journalLines; }

    // An instructor's start condition or event: the bunker's level in pixels
    // of its bar (NearlyEmptyBunker to FullBunkerLevel, checked by the
    // caller, query.h), its bar and readout shown at once as a tick shows
    // them.
    void setBunkerLevel(BunkerNo bunker, int level);

    // ExitItemMenuClick asks the owner to close the console.
    bool closeRequested() const { return exitRequested; }

private:
    // The tests of the control-state helpers and indicators call them one at
    // a time, as the core's own routines do.
    friend struct test::CoreRoutines;

    // Control-state helpers: which command panels are clickable, and the gate
    // pictures of the dispensers and the mixer. They act on state().Channel.
    void ActiveStartPanel(bool active);
    void ActiveTaraPanel(bool active);
    void ActiveStopPanel(bool active);
    void ActiveBoltPanel(bool openActive, bool closeActive);
    void ActiveCmntBolt(bool openActive, bool closeActive);
    void ActiveWtrBolt(bool openActive, bool closeActive);
    void ActiveMixerBolt(bool openActive, bool closeActive);
    void ActiveRegim(bool active);

    // Indicators.
    void SetColorMotorM1();
    void SetColorMotorM2();
    void SetColorMotorM3();
    void SetColorMotorM6();
    void SetColorMotorM7();
    void SwitchWghtTrnsprt();
    void SwitchTrnsprt();
    void LavelCmntBunk(BunkerNo bunker);
    void ActiveCementBunk();
    void ActiveInrtBolt();

    // Appends one stamped line to the operational journal.
    void WriteJournal(const QString &message);
    // Hides whichever information memo shows.
    void CloseMemo();

    struct Dispenser; // dispenser.h
    static const Dispenser CementDispenser;
    static const Dispenser WaterDispenser;
    static const Dispenser InertDispenser;
    static const std::array<const Dispenser *, 3> Dispensers; // in channel order

    // The dispensers' terminal commands.
    void startTerminal(const Dispenser &d);
    void taraTerminal(const Dispenser &d);
    void stopTerminal(const Dispenser &d);
    void openDispenserGate(const Dispenser &d);
    void closeDispenserGate(const Dispenser &d);
    void showGateShut(const Dispenser &d);
    void stopWaterPumps();
    void closeBinsAndStopConveyors();

    // Tick steps.
    void fireDelayedConveyorStop();
    void fireTimedMixerClose();
    void refillIdleBunker();
    void fillScale(const Dispenser &d);
    void runWaterPumps();
    void openBinsForWeight();
    void drawCementFromBunker();
    void offerCementRestart(bool offered);
    void dischargeScale(const Dispenser &d);
    void startNextDose(const Dispenser &d);
    void finishDischarge(ChannelNo channel);
    void buildTimeText();
    void showStatusDateAndTime();
    void refreshReadouts();
    void countLoad();
    void runAutomaticCycle();
    void refreshMotors();

    enum class NumberReadout { Bunker1Level, Bunker2Level, InertWeight, CementWeight, WaterWeight };
    static constexpr std::size_t NumberReadoutCount = 5;
    void showNumber(NumberReadout readout, double value);
    void showLevelReadout(BunkerNo bunker);
    void showCount(ChannelNo channel);
    void setPanelActive(Component panel, bool active);
    void setGatePicture(Component openImage, Component closeImage, bool open);
    void setMotorColor(Component circle, Component base, bool running);
    void appendJournalLine(QStringView message, QStringView suffix);
    void writeManual(const QString &message, QStringView suffix);
    void writeManual(const QString &message);
    QString loadedLine(double weight, QStringView unit) const;

    PlantState s;
    DisplayState shown;
    FactLog factLog;
    Formats fmt;
    QStringList pendingJournal;
    int journalLines = 0;
    // What the number readouts and the status date were last built from.
    static constexpr double Unshown = std::numeric_limits<double>::quiet_NaN();
    std::array<double, NumberReadoutCount> shownNumbers{
        Unshown, Unshown, Unshown, Unshown, Unshown};
    QDate statusDate;
    QString timeText; // CurTime in the long time format: stamps, status bar
    bool exitRequested = false;
};

} // namespace rbu
