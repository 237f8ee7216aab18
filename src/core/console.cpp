#include "console.h"

#include "dispenser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rbu
{

using namespace Qt::StringLiterals;
using enum Component;

namespace
{
constexpr Monotonic FiveSeconds{5000};
} // namespace

ConsoleCore::ConsoleCore(const QLocale &locale, Monotonic startup) : fmt(locale)
{
    s.CurMonotonic = startup;
    buildTimeText();
}

void ConsoleCore::FormCreate()
{
    // The short date format "dd.mm.yy" is fixed in Formats::shortDate. The
    // state record starts in manual mode with every flag cleared and every
    // count at zero (plantstate.h); what it does not start with is set here.
    s.DelayTime = FiveSeconds;

    // The outlines are the window's to draw; the motors show stopped.
    refreshMotors();

    s.CmntLavel[Bunker1] = FullBunkerLevel;
    s.CmntLavel[Bunker2] = NearlyEmptyBunker;

    // Bunker 2's bar and readout wait for the first tick.
    LavelCmntBunk(Bunker1);
    showLevelReadout(Bunker1);
    shown.setCaption(RegimPanel, u"= РУЧНОЙ Режим ="_s);
}

void ConsoleCore::TimerTimer(const ClockReading &now)
{
    factLog.startTick();
    s.CurTime = now.wall;
    s.CurMonotonic = now.monotonic;
    buildTimeText();
    showStatusDateAndTime();

    fireDelayedConveyorStop();
    fireTimedMixerClose();

    refillIdleBunker();
    for (const Dispenser *d : Dispensers) {
        fillScale(*d);
        dischargeScale(*d);
    }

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

// The time of the latest tick as the stamps and the status bar show it: built
// once a tick, in a buffer that keeps its room from tick to tick.
void ConsoleCore::buildTimeText()
{
    std::array<QChar, 128> text;
    const qsizetype length = fmt.writeLongTime(text, s.CurTime.time());
    if (length < 0) {
        timeText = fmt.longTime(s.CurTime.time());
        return;
    }
    replaceText(timeText, QStringView(text.data(), length));
}

void ConsoleCore::showStatusDateAndTime()
{
    // The date text changes once a day; build it only then.
    if (const QDate today = s.CurTime.date(); today != statusDate) {
        statusDate = today;
        shown.setStatusText(4, u"  Сегодня :"_s + Formats::shortDate(today));
    }
    static constexpr QStringView label = u"  Время :";
    std::array<QChar, 160> text;
    if (label.size() + timeText.size() > qsizetype(text.size())) {
        shown.setStatusText(5, label.toString() + timeText);
        return;
    }
    const auto end = std::copy(
        timeText.cbegin(), timeText.cend(), std::copy(label.begin(), label.end(), text.begin()));
    shown.setStatusText(5, QStringView(text.data(), end));
}

void ConsoleCore::refreshReadouts()
{
    showLevelReadout(Bunker1);
    showLevelReadout(Bunker2);
    showNumber(NumberReadout::InertWeight, s.Weight[InertChannel]);
    showNumber(NumberReadout::CementWeight, s.Weight[CementChannel]);
    showNumber(NumberReadout::WaterWeight, s.Weight[WaterChannel]);
}

void ConsoleCore::showLevelReadout(BunkerNo bunker)
{
    showNumber(bunker == Bunker1 ? NumberReadout::Bunker1Level : NumberReadout::Bunker2Level,
        levelPercent(s.CmntLavel[bunker]));
}

double ConsoleCore::levelShown(BunkerNo bunker) const
{
    const double shownNumber = shownNumbers[static_cast<std::size_t>(
        bunker == Bunker1 ? NumberReadout::Bunker1Level : NumberReadout::Bunker2Level)];
    return std::isnan(shownNumber) ? 0 : shownNumber;
}

// The tick refreshes every readout each second, though most numbers stand
// still: a readout's text is built only when its number has changed.
void ConsoleCore::showNumber(NumberReadout readout, double value)
{
    struct Form {
        Component component;
        int width;
        QStringView unit;
    };
    static constexpr std::array<Form, NumberReadoutCount> forms{{
        {CmntBunk1LavelPanel, 5, u" %"},
        {CmntBunk2LavelPanel, 5, u" %"},
        {WeightTrnsprtPanel, 6, u" кГ"},
        {CementWeightPanel, 6, u" кГ"},
        {WaterWeightPanel, 6, u" кГ"},
    }};
    const auto index = static_cast<std::size_t>(readout);
    if (shownNumbers[index] == value)
        return;
    shownNumbers[index] = value;
    const Form &form = forms[index];
    std::array<QChar, 64> text;
    const qsizetype length = fmt.writeFixed1(text, value, form.width);
    if (length < 0 || length + form.unit.size() > qsizetype(text.size())) {
        shown.setCaption(form.component, fmt.fixed1(value, form.width) + form.unit.toString());
        return;
    }
    const auto end = std::copy(form.unit.begin(), form.unit.end(), text.begin() + length);
    shown.setCaption(form.component, QStringView(text.data(), end));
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

void ConsoleCore::WriteJournal(const QString &message) { appendJournalLine(message, {}); }

void ConsoleCore::appendJournalLine(QStringView message, QStringView suffix)
{
    QString line;
    line.reserve(timeText.size() + 2 + message.size() + suffix.size());
    line += timeText;
    line += u": ";
    line += message;
    line += suffix;
    pendingJournal.append(std::move(line));
    ++journalLines;
}

void ConsoleCore::writeManual(const QString &message, QStringView suffix)
{
    appendJournalLine(message, s.AutoRegim ? QStringView() : suffix);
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
