// The core's own routines that no operator event reaches one at a time: the
// control-state helpers, the indicators and the journal writer. Their tests
// call them as the core's routines do, the channel set first where a helper
// acts on it; everything else reaches the core through its handlers and tick.
#pragma once

#include "console.h"

namespace rbu::test
{

struct CoreRoutines {
    using GateHelper = void (ConsoleCore::*)(bool, bool);
    static constexpr GateHelper ActiveCmntBolt = &ConsoleCore::ActiveCmntBolt;
    static constexpr GateHelper ActiveWtrBolt = &ConsoleCore::ActiveWtrBolt;
    static constexpr GateHelper ActiveMixerBolt = &ConsoleCore::ActiveMixerBolt;

    static void gate(ConsoleCore &c, GateHelper helper, bool openActive, bool closeActive)
    {
        (c.*helper)(openActive, closeActive);
    }
    static void ActiveStartPanel(ConsoleCore &c, bool active) { c.ActiveStartPanel(active); }
    static void ActiveTaraPanel(ConsoleCore &c, bool active) { c.ActiveTaraPanel(active); }
    static void ActiveStopPanel(ConsoleCore &c, bool active) { c.ActiveStopPanel(active); }
    static void ActiveBoltPanel(ConsoleCore &c, bool openActive, bool closeActive)
    {
        c.ActiveBoltPanel(openActive, closeActive);
    }
    static void ActiveRegim(ConsoleCore &c, bool active) { c.ActiveRegim(active); }
    static void LavelCmntBunk(ConsoleCore &c, BunkerNo bunker) { c.LavelCmntBunk(bunker); }
    static void ActiveInrtBolt(ConsoleCore &c) { c.ActiveInrtBolt(); }
    static void WriteJournal(ConsoleCore &c, const QString &message) { c.WriteJournal(message); }
};

} // namespace rbu::test
