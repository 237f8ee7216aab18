// The three dispenser terminals (cement, water and additive, inert components)
// are one family of commands: start, tare and stop the weighing, open and
// close the dispenser gate (or run the weighing conveyor for the inert scale).
// What differs per channel, quirks of the journal texts included, stands in the
// table below.
#include "console.h"

namespace rbu
{

using namespace Qt::StringLiterals;

struct ConsoleCore::Terminal {
    ChannelNo channel;
    double startLimit; // a start is refused above this weight
    // Shows the gate panels (and the gate picture, where there is one).
    void (ConsoleCore::*showGate)(bool openActive, bool closeActive);
    // What a stop switches off before anything else; may be null.
    void (ConsoleCore::*stopFirst)();
    // Cement only: a start in automatic mode is the restart after the bunker
    // ran empty, with its own panel settings and text.
    bool restartsInAutomatic;
    // Inert only: a stop shows the bins' gates, which it has just closed.
    bool showsBinGates;
    QStringView startLine; // fixed, "(руч.режим)" in the text in either mode
    QStringView taraLine;
    QStringView unitText; // after the weight in "Загружено ..."
    QStringView stopLine;
    QStringView stopSuffix; // the water terminal says "ручн."
    QStringView gateOpenLine; // fixed
    QStringView gateCloseLine; // the manual suffix is added
};

const ConsoleCore::Terminal &ConsoleCore::terminal(ChannelNo channel)
{
    static const PerChannel<Terminal> terminals{
        Terminal{
            CementChannel,
            100,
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
        },
        Terminal{
            WaterChannel,
            150,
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
        },
        Terminal{
            InertChannel,
            2500,
            &ConsoleCore::ActiveBoltPanel, // the conveyor has no gate picture
            &ConsoleCore::closeBinsAndStopConveyors,
            false,
            true,
            u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим).",
            u"Нажата кнопка ТАРА ИНЕРТНЫХ компонентов.",
            u"кГ ИНЕРТНЫХ компонентов",
            u"Откл. терминал ИНЕРТНЫХ компонентов",
            u" (руч.режим)",
            {}, // the inert scale discharges by the weighing conveyor
            {},
        },
        // The general channel has no terminal; its slot is never read.
        Terminal{GeneralChannel, 0, nullptr, nullptr, false, false, {}, {}, {}, {}, {}, {}, {}},
    };
    return terminals[channel];
}

void ConsoleCore::startTerminal(const Terminal &t)
{
    CloseMemo();
    if (s.Weight[t.channel] > t.startLimit)
        return;
    s.Channel = GeneralChannel;
    ActiveStartPanel(false);
    s.Channel = t.channel;
    s.Dosing[t.channel] = true;
    if (t.restartsInAutomatic && s.AutoRegim) {
        // Back from an empty bunker: the header loses its warning, and the
        // start panel (set directly, the helpers being silent) is taken back.
        shown.setFontColor(Component::CementWghtHeadPanel, Color::clWhite);
        shown.setCaption(Component::CementWghtHeadPanel, u"ЦЕМЕНТ"_s);
        shown.setColor(Component::CementWghtHeadPanel, Color::clBackground);
        shown.setBevelInner(Component::CementStartPanel, Bevel::bvLowered);
        shown.setEnabled(Component::CementStartPanel, false);
        WriteJournal(u"Вкл. терминал ЦЕМЕНТ(руч.режим)"_s);
        return;
    }
    ActiveStartPanel(false);
    ActiveTaraPanel(false);
    ActiveStopPanel(true);
    (this->*t.showGate)(false, false);
    WriteJournal(t.startLine.toString());
}

void ConsoleCore::taraTerminal(const Terminal &t)
{
    s.Weight[t.channel] = 0;
    WriteJournal(t.taraLine.toString());
}

QString ConsoleCore::loadedLine(double weight, QStringView unit) const
{
    return u"Загружено "_s + fmt.general(weight) + unit.toString();
}

void ConsoleCore::stopTerminal(const Terminal &t)
{
    if (t.stopFirst)
        (this->*t.stopFirst)();
    s.Channel = GeneralChannel;
    ActiveStartPanel(true);
    s.Channel = t.channel;
    s.Unloading[t.channel] = false;
    s.Dosing[t.channel] = false;
    ActiveStartPanel(true);
    ActiveTaraPanel(true);
    ActiveStopPanel(false);
    (this->*t.showGate)(true, false);
    if (t.showsBinGates)
        ActiveInrtBolt();
    ActiveRegim(true);
    writeManual(loadedLine(s.Weight[t.channel], t.unitText));
    writeManual(t.stopLine.toString(), t.stopSuffix);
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
void ConsoleCore::openDispenserGate(const Terminal &t)
{
    if (s.Weight[t.channel] > 0)
        s.Unloading[t.channel] = true;
    s.Channel = t.channel;
    ActiveStartPanel(false);
    ActiveTaraPanel(false);
    (this->*t.showGate)(false, true);
    ActiveRegim(false);
    WriteJournal(t.gateOpenLine.toString());
}

// A discharge under way ends; what is left stays on the scale, uncounted.
void ConsoleCore::closeDispenserGate(const Terminal &t)
{
    s.Channel = t.channel;
    s.Unloading[t.channel] = false;
    ActiveStartPanel(true);
    ActiveTaraPanel(true);
    (this->*t.showGate)(true, false);
    ActiveRegim(true);
    writeManual(t.gateCloseLine.toString());
}

void ConsoleCore::CementStartPanelClick() { startTerminal(terminal(CementChannel)); }
void ConsoleCore::CementTaraPanelClick() { taraTerminal(terminal(CementChannel)); }
void ConsoleCore::CementStopPanelClick() { stopTerminal(terminal(CementChannel)); }
void ConsoleCore::CementBoltInPanelClick() { openDispenserGate(terminal(CementChannel)); }
void ConsoleCore::CementBoltOutPanelClick() { closeDispenserGate(terminal(CementChannel)); }

void ConsoleCore::WaterStartPanelClick() { startTerminal(terminal(WaterChannel)); }
void ConsoleCore::WaterTaraPanelClick() { taraTerminal(terminal(WaterChannel)); }
void ConsoleCore::WaterStopPanelClick() { stopTerminal(terminal(WaterChannel)); }
void ConsoleCore::WaterBoltInPanelClick() { openDispenserGate(terminal(WaterChannel)); }
void ConsoleCore::WaterBoltOutPanelClick() { closeDispenserGate(terminal(WaterChannel)); }

void ConsoleCore::InertStartPanelClick() { startTerminal(terminal(InertChannel)); }
void ConsoleCore::InertTaraPanelClick() { taraTerminal(terminal(InertChannel)); }
void ConsoleCore::InertStopPanelClick() { stopTerminal(terminal(InertChannel)); }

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
