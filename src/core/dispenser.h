// The three dispensers (cement, water and additive, inert components) as one
// family. Each weighs a dose on its scale and discharges it towards the mixer;
// its terminal starts, tares and stops the weighing and opens and closes the
// gate (the inert scale has a weighing conveyor instead). Everything in which
// one dispenser differs from the others, in its commands and in its tick,
// stands in its row of this table, the quirks each under its own name. The
// general channel (4) has no dispenser.
#pragma once

#include "console.h"

namespace rbu
{

struct ConsoleCore::Dispenser {
    ChannelNo channel;

    // The tick. A running dose adds fillStep a tick and is complete once the
    // weight is above `dose`; a start is refused above it too. A discharge
    // takes dischargeStep a tick until the scale is empty.
    double fillStep;
    double dose;
    double dischargeStep;
    // What the weight drives while the scale fills, before the dose is
    // checked: the water pumps, the bins' gates. May be null.
    void (ConsoleCore::*feedScale)();
    // Cement only: the selected bunker gives the tick's cement after the dose
    // is checked, even on the tick the dose ends; it may run empty.
    bool drawsFromBunker;
    // Inert only: the scale empties over the weighing conveyor, not a gate.
    bool dischargesByConveyor;

    // The terminal's commands.
    // Shows the gate panels (and the gate picture, where there is one).
    void (ConsoleCore::*showGate)(bool openActive, bool closeActive);
    // What a stop switches off before anything else; may be null.
    void (ConsoleCore::*stopFirst)();
    // Cement only: a start in automatic mode is the restart after the bunker
    // ran empty, with its own panel settings and text.
    bool restartsInAutomatic;
    // Inert only: a stop shows the bins' gates, which it has just closed.
    bool showsBinGates;

    // Journal texts.
    QStringView startLine; // fixed, "(руч.режим)" in the text in either mode
    QStringView taraLine;
    QStringView unitText; // after the weight in "Загружено ..."
    QStringView stopLine;
    QStringView stopSuffix; // the water terminal says "ручн."
    QStringView gateOpenLine; // fixed; none for the conveyor, which has its own
    QStringView gateCloseLine; // the manual suffix is added
    // Automatic mode, when the scale is empty: the gate shut (or the conveyor
    // stopped), and the next dose started.
    QStringView dischargeEndLine;
    QStringView nextDoseLine;
};

} // namespace rbu
