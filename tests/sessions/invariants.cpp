// The plant's invariants (invariants.h), one function each. Over 500 lines
// because every rule the console keeps between two events is here, so that a
// session checks them all in one place.
#include "invariants.h"

#include "events.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace rbu::sessions
{

using namespace Qt::StringLiterals;
using enum Component;

namespace
{

// Checks a console core's plant state, display and journal against the rules that must hold after
// each event of a test session, and tallies what the session did. afterEvent is the entry point
// for each event: count() updates the tally, eventRules() checks the journal, click delivery,
// memos and wall-clock jumps and, on a tick, calls tickRules(), and steadyRules() runs only if
// those pass. rule() keeps only the first broken rule, which each check returns and clears. The
// checker carries counts, handedOver, taraSet and barDrawn from one event to the next, so one
// checker must see a session's events in order, with nothing skipped.
struct GatePair {
    Component open;
    Component close;
};

// Every gate shown by a pair of pictures on the same spot.
constexpr std::array<GatePair, 8> gatePairs{{
    {CementBunk1OpenImage, CementBunk1CloseImage},
    {CementBunk2OpenImage, CementBunk2CloseImage},
    {CementWghtOpenImage, CementWghtCloseImage},
    {WaterWghtOpenImage, WaterWghtCloseImage},
    {Macadam1OpenImage, Macadam1CloseImage},
    {Macadam2OpenImage, Macadam2CloseImage},
    {SandOpenImage, SandCloseImage},
    {MixerOpenImage, MixerCloseImage},
}};

// The three information memos. A delivered start command must leave all of them hidden, each menu
// item shows one, and an event that is neither a click nor a double-click must leave their
// visibility unchanged.
constexpr std::array<Component, 3> memos{RecipeMemo, ParamMemo, ReportMemo};

// A motor's circle and its base. steadyRules requires both shapes of each of the seven motors to
// have the same brush colour.
struct Motor {
    Component circle;
    Component base;
};
constexpr std::array<Motor, 7> motors{{
    {MotorM1Shape, BaseM1Shape},
    {MotorM2Shape, BaseM2Shape},
    {MotorM3Shape, BaseM3Shape},
    {MotorM4Shape, BaseM4Shape},
    {MotorM5Shape, BaseM5Shape},
    {MotorM6Shape, BaseM6Shape},
    {MotorM7Shape, BaseM7Shape},
}};

// The three weighed channels. Their order fixes the slot 0, 1, 2 used by Tally's manualDoses and
// discharges and by the tare slot in steadyRules. The general channel is left out because it never
// holds a weight.
constexpr std::array<ChannelNo, 3> dispensers{CementChannel, WaterChannel, InertChannel};

// Weights must be whole multiples of this step: 100 for inert and 10 for the others. For example,
// an inert weight of 250 fails because fmod(250, 100) is 50.
double fillStep(ChannelNo ch) { return ch == InertChannel ? 100 : 10; }

// The two looks a command panel may have. A panel that is enabled and lowered, or disabled and
// raised, fits neither, and steadyRules rejects it. Tare panels are the one exception, until their
// channel first sets them.
bool isActive(const ComponentState &c) { return c.enabled && c.bevelInner == Bevel::bvRaised; }
bool isInactive(const ComponentState &c) { return !c.enabled && c.bevelInner == Bevel::bvLowered; }
// Only an enabled and visible component takes clicks. eventRules judges this on the display as it
// was before the event.
bool takesClicks(const ComponentState &c) { return c.enabled && c.visible; }

// Lime for running and background for stopped. tickRules compares each motor shape with this
// colour after every tick.
Color motorColor(bool running) { return running ? Color::clLime : Color::clBackground; }

// Divides by 0.79, so a full bunker at level 79 reads 79 / 0.79 = 100 before the percent sign.
QString levelText(const Formats &fmt, int level) { return fmt.fixed1(level / 0.79, 5) + u" %"_s; }
QString weightText(const Formats &fmt, double kg) { return fmt.fixed1(kg, 6) + u" кГ"_s; }

// The common start and the three terminal starts. After any of them is delivered, eventRules
// requires every memo to be hidden.
bool isStartCommand(const QString &name)
{
    return name == u"StartingPanel" || name == u"CementStartPanel" || name == u"WaterStartPanel"
        || name == u"InertStartPanel";
}

// Menu items that must show a memo. Any other name, the exit item included, gives nullopt, so no
// memo rule applies to it.
std::optional<Component> memoOfMenuItem(const QString &name)
{
    if (name == u"RecipeItemMenu")
        return RecipeMemo;
    if (name == u"ParamItemMenu")
        return ParamMemo;
    if (name == u"ReportItemMenu")
        return ReportMemo;
    return std::nullopt;
}

// These overloads render values in compare()'s failure text. Strings are quoted so that empty or
// trailing-space differences show, times use ISO format with milliseconds, and Monotonic gets an
// "ms" unit.
QString text(bool b) { return b ? u"true"_s : u"false"_s; }
QString text(int n) { return QString::number(n); }
QString text(double d) { return QString::number(d); }
QString text(Monotonic ms) { return QString::number(ms.count()) + u" ms"_s; }
QString text(const QDateTime &t) { return t.toString(Qt::ISODateWithMs); }
QString text(const QString &s) { return u'"' + s + u'"'; }
QString text(Color c) { return colorName(c); }
QString text(Bevel b) { return bevelName(b); }

// Appends "name: a / b" only on a mismatch, and tests !(a == b) so that T needs only operator==.
// For example, batch counts 3 and 4 give "BatchCount: 3 / 4".
template <typename T> void compare(QStringList &out, const QString &name, const T &a, const T &b)
{
    if (!(a == b))
        out << name + u": "_s + text(a) + u" / "_s + text(b);
}

// Makes one comparison per channel in ChannelNo::all(), the general channel included, with the
// channel number appended to the name in brackets.
template <typename T>
void compareChannels(
    QStringList &out, const QString &name, const PerChannel<T> &a, const PerChannel<T> &b)
{
    for (const ChannelNo ch : ChannelNo::all())
        compare(out, name + u'[' + QString::number(ch.number()) + u']', a[ch], b[ch]);
}

// One line with every field that a reader of a failure needs.
QString stateLine(const PlantState &s)
{
    // One digit per channel, in ChannelNo::all() order: 1 where the flag is set.
    const auto flags = [](const PerChannel<bool> &f) {
        QString out;
        for (const ChannelNo ch : ChannelNo::all())
            out += f[ch] ? u'1' : u'0';
        return out;
    };
    // Each arg() call replaces the lowest-numbered placeholders still left. The first call fills
    // %1 to %9, the second fills %10 to %18 and the third fills %19 to %27.
    return u"AutoRegim=%1 Dosing=%2 Unloading=%3 Unloaded=%4 DoseReady=%5 Weight=%6/%7/%8 "
           "PlumpCount=%9/%10/%11/%12 BatchCount=%13 CmntBunkNo=%14 CmntLavel=%15/%16 "
           "M2=%17 M3=%18 Sand=%19 Mac1=%20 Mac2=%21 WghtTrnsprt=%22 Trnsprt=%23 "
           "StopPending=%24 MixerTimed=%25 Channel=%26 CurTime=%27"_s
               .arg(text(s.AutoRegim), flags(s.Dosing), flags(s.Unloading), flags(s.Unloaded),
                   flags(s.DoseReady), text(s.Weight[CementChannel]), text(s.Weight[WaterChannel]),
                   text(s.Weight[InertChannel]), text(s.PlumpCount[CementChannel]))
               .arg(text(s.PlumpCount[WaterChannel]), text(s.PlumpCount[InertChannel]),
                   text(s.PlumpCount[GeneralChannel]), text(s.BatchCount), text(int{s.CmntBunkNo}),
                   text(s.CmntLavel[Bunker1]), text(s.CmntLavel[Bunker2]), text(s.MotorM2On),
                   text(s.MotorM3On))
               .arg(text(s.SandBoltOpen), text(s.Macadam1BoltOpen), text(s.Macadam2BoltOpen),
                   text(s.WghtTrnsprtOn), text(s.TrnsprtOn), text(s.TrnsprtStopPending),
                   text(s.MixerBoltTimed), text(s.Channel.number()), text(s.CurTime));
}

// Which mode a journal message may be written in.
enum class Written { InEitherMode, InManualMode, InAutomaticMode };

// Every message the console writes, as the journal's catalogue has them. A
// message with the manual-mode suffix added in manual mode stands here twice.
// A new message is added here: a session that meets one that is not names
// it.
const QHash<QString, Written> &catalogue()
{
    // Built once, on the first call, by the lambda. Later calls return the same hash.
    static const QHash<QString, Written> messages = [] {
        QHash<QString, Written> m;
        using enum Written;
        // Messages allowed only in automatic mode. A lookup matches the whole message exactly, so
        // the trailing spaces on some entries are part of the text the console must write.
        for (const char16_t *text :
            {u"Нажата кнопка ОБЩИЙ ПУСК.", u"Вкл.терминал ЦЕМЕНТ.", u"Вкл.терминал ВОДА/ДОБАВКИ.",
                u"Вкл.терминал ИНЕРТНЫХ компонентов.", u"Вкл. терминал ЦЕМЕНТ(руч.режим)",
                u"Вкл. терминал ЦЕМЕНТ", u"Закр.задвижка терминала ВОДА/ДОБАВКИ.",
                u"Вкл. терминал ВОДА/ДОБАВКИ.", u"Откл. весовой тр-р ИНЕРТНЫХ компонентов ",
                u"Вкл. терминал ИНЕРТНЫХ компонентов ", u"Откр.задвижка терминала ЦЕМЕНТ.",
                u"Откр.задвижка терминала ВОДА/ДОБАВКИ.",
                u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов."})
            m.insert(QString::fromUtf16(text), InAutomaticMode);
        // Messages allowed only in manual mode.
        for (const char16_t *text :
            {u"Нажата кнопка ОБЩИЙ СТОП !", u"Вкл. терминал ЦЕМЕНТ (руч.режим)"})
            m.insert(QString::fromUtf16(text), InManualMode);
        // Messages allowed in either mode: the tare presses, the manual-suffixed gate and terminal
        // lines listed here, and the empty-bunker line.
        for (const char16_t *text : {u"Нажата кнопка ТАРА ЦЕМЕНТ.",
                 u"Нажата кнопка ТАРА ВОДА/ДОБАВКИ.", u"Нажата кнопка ТАРА ИНЕРТНЫХ компонентов.",
                 u"Откр.задвижка терминала ЦЕМЕНТ (руч.режим).",
                 u"Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)",
                 u"Откр.задвижка терминала ВОДА/ДОБАВКИ (руч.режим).",
                 u"Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим).",
                 u"Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим).", u"НЕТ ЦЕМЕНТА"})
            m.insert(QString::fromUtf16(text), InEitherMode);
        // Each pair gives an automatic-mode base text and the manual-mode suffix the console
        // appends. The water terminal's stop line has a differently spelled suffix, and that
        // spelling is what must be matched.
        const std::pair<const char16_t *, const char16_t *> suffixed[] = {
            {u"Откр.задвижка СМЕСИТЕЛЯ", u" (руч.режим)"},
            {u"Закр.задвижка СМЕСИТЕЛЯ", u" (руч.режим)"},
            {u"Откл. терминал ЦЕМЕНТ", u" (руч.режим)"},
            {u"Закр.задвижка терминала ЦЕМЕНТ", u" (руч.режим)"},
            {u"Откл. терминал ВОДА/ДОБАВКИ.", u" (ручн.режим)"},
            {u"Закр.задвижка терминала ВОДА/ДОБАВКИ", u" (руч.режим)"},
            {u"Откл. терминал ИНЕРТНЫХ компонентов", u" (руч.режим)"},
            {u"Выкл.весовой тр-р ИНЕРТНЫХ компонентов", u" (руч.режим)"},
        };
        // The plain text is accepted only in automatic mode and the suffixed text only in manual
        // mode. For example, the mixer-open line written without its suffix in manual mode fails
        // the mode rule in eventRules.
        for (const auto &[text, suffix] : suffixed) {
            const QString message = QString::fromUtf16(text);
            m.insert(message, InAutomaticMode);
            m.insert(message + QString::fromUtf16(suffix), InManualMode);
        }
        return m;
    }();
    return messages;
}

// "Загружено 110кГ ЦЕМЕНТА", with the suffix in manual mode, followed by the
// stop line of the same terminal.
const QRegularExpression &loadedMessage()
{
    // Group 1 is the kilograms, group 2 the unit that names the terminal, and group 3 the optional
    // manual suffix. The anchors make the whole message match. eventRules checks that group 3 is
    // present exactly when the console is in manual mode.
    static const QRegularExpression re(
        u"^Загружено (\\d+)кГ (ЦЕМЕНТА|ВОДЫ \\+ ДОБАВКИ|ИНЕРТНЫХ компонентов)( \\(руч\\.режим\\))?$"_s);
    return re;
}

// Maps group 2 of loadedMessage to the start of that terminal's stop line. The regex admits only
// three units, so the fallback is reached only by the inert one. eventRules compares with
// startsWith, so the stop line may still carry a manual suffix.
QString stopLineOf(const QString &unit)
{
    if (unit == u"ЦЕМЕНТА")
        return u"Откл. терминал ЦЕМЕНТ"_s;
    if (unit == u"ВОДЫ + ДОБАВКИ")
        return u"Откл. терминал ВОДА/ДОБАВКИ."_s;
    return u"Откл. терминал ИНЕРТНЫХ компонентов"_s;
}

// How many lines a delivered click of each command writes, where the
// journal's catalogue fixes it; -1 where it depends on the state (a start
// refused above its dose). Every click target of the component list and the
// menu stands here (uncountedCommands() names any that does not).
const QHash<QString, int> &linesOfClicks()
{
    // An exact count for every delivered click. A value of -1 lets eventRules accept zero or one
    // line, and 0 marks panels and menu items that write nothing. For example, a delivered
    // StartingPanel click must write exactly 4 lines.
    static const QHash<QString, int> counts{
        {u"StartingPanel"_s, 4},
        {u"StopPanel"_s, 1},
        {u"MixerBoltInPanel"_s, 1},
        {u"MixerBoltOutPanel"_s, 1},
        {u"CementTaraPanel"_s, 1},
        {u"WaterTaraPanel"_s, 1},
        {u"InertTaraPanel"_s, 1},
        {u"CementStopPanel"_s, 2},
        {u"WaterStopPanel"_s, 2},
        {u"InertStopPanel"_s, 2},
        {u"CementBoltInPanel"_s, 1},
        {u"CementBoltOutPanel"_s, 1},
        {u"WaterBoltInPanel"_s, 1},
        {u"WaterBoltOutPanel"_s, 1},
        {u"WeightTrnsprtStartPanel"_s, 1},
        {u"WeightTrnsprtStopPanel"_s, 1},
        {u"CementStartPanel"_s, -1},
        {u"WaterStartPanel"_s, -1},
        {u"InertStartPanel"_s, -1},
        {u"StopCyclePanel"_s, 0}, // never enabled
        {u"CmntBunk1LavelPanel"_s, 0},
        {u"CmntBunk2LavelPanel"_s, 0},
        {u"RecipeItemMenu"_s, 0},
        {u"ParamItemMenu"_s, 0},
        {u"ReportItemMenu"_s, 0},
        {u"ExitItemMenu"_s, 0},
    };
    return counts;
}

} // namespace

// Adds each counter of o. The two per-dispenser arrays have three slots, in dispensers order.
Tally &Tally::operator+=(const Tally &o)
{
    events += o.events;
    checks += o.checks;
    ticks += o.ticks;
    delivered += o.delivered;
    refused += o.refused;
    wallJumps += o.wallJumps;
    batches += o.batches;
    emptyBunkers += o.emptyBunkers;
    restarts += o.restarts;
    commonStarts += o.commonStarts;
    commonStops += o.commonStops;
    stopsMidCycle += o.stopsMidCycle;
    for (std::size_t i = 0; i < 3; ++i) {
        manualDoses[i] += o.manualDoses[i];
        discharges[i] += o.discharges[i];
    }
    journalLines += o.journalLines;
    return *this;
}

// Lists every differing field as "name: a / b", joined by "; ". An empty result means the states
// are equal, and eventRules relies on this to prove that a refused click or a wall jump changed
// nothing.
QString stateDifferences(const PlantState &a, const PlantState &b)
{
    QStringList out;
    compare(out, u"AutoRegim"_s, a.AutoRegim, b.AutoRegim);
    // Converted to int so the bunker number prints as a number.
    compare(out, u"CmntBunkNo"_s, int{a.CmntBunkNo}, int{b.CmntBunkNo});
    compare(out, u"MotorM2On"_s, a.MotorM2On, b.MotorM2On);
    compare(out, u"MotorM3On"_s, a.MotorM3On, b.MotorM3On);
    compare(out, u"MixerBoltTimed"_s, a.MixerBoltTimed, b.MixerBoltTimed);
    compare(out, u"SandBoltOpen"_s, a.SandBoltOpen, b.SandBoltOpen);
    compare(out, u"Macadam1BoltOpen"_s, a.Macadam1BoltOpen, b.Macadam1BoltOpen);
    compare(out, u"Macadam2BoltOpen"_s, a.Macadam2BoltOpen, b.Macadam2BoltOpen);
    compare(out, u"WghtTrnsprtOn"_s, a.WghtTrnsprtOn, b.WghtTrnsprtOn);
    compare(out, u"TrnsprtOn"_s, a.TrnsprtOn, b.TrnsprtOn);
    compare(out, u"TrnsprtStopPending"_s, a.TrnsprtStopPending, b.TrnsprtStopPending);
    compareChannels(out, u"Dosing"_s, a.Dosing, b.Dosing);
    compareChannels(out, u"Unloading"_s, a.Unloading, b.Unloading);
    compareChannels(out, u"Unloaded"_s, a.Unloaded, b.Unloaded);
    compareChannels(out, u"DoseReady"_s, a.DoseReady, b.DoseReady);
    // Compared by number because text() has no overload for ChannelNo.
    compare(out, u"Channel"_s, a.Channel.number(), b.Channel.number());
    compare(out, u"BatchCount"_s, a.BatchCount, b.BatchCount);
    for (const BunkerNo bunker : BunkerNo::all())
        compare(
            out, u"CmntLavel[%1]"_s.arg(bunker.number()), a.CmntLavel[bunker], b.CmntLavel[bunker]);
    compareChannels(out, u"PlumpCount"_s, a.PlumpCount, b.PlumpCount);
    compareChannels(out, u"Weight"_s, a.Weight, b.Weight);
    compare(out, u"DelayTime"_s, a.DelayTime, b.DelayTime);
    compare(out, u"TrnsprtStopTime"_s, a.TrnsprtStopTime, b.TrnsprtStopTime);
    compare(out, u"MixerCloseTime"_s, a.MixerCloseTime, b.MixerCloseTime);
    compare(out, u"CurTime"_s, a.CurTime, b.CurTime);
    compare(out, u"CurMonotonic"_s, a.CurMonotonic, b.CurMonotonic);
    return out.join(u"; "_s);
}

// Walks every component index from 0 to ComponentCount - 1, comparing nine properties of each,
// then the text of every status bar panel. It yields the same "; "-joined form as
// stateDifferences.
QString displayDifferences(const DisplayState &a, const DisplayState &b)
{
    QStringList out;
    for (std::size_t i = 0; i < ComponentCount; ++i) {
        const auto c = static_cast<Component>(i);
        const QString name = componentName(c) + u'.';
        const ComponentState &x = a[c];
        const ComponentState &y = b[c];
        compare(out, name + u"Caption"_s, x.caption, y.caption);
        compare(out, name + u"Color"_s, x.color, y.color);
        compare(out, name + u"Font.Color"_s, x.fontColor, y.fontColor);
        compare(out, name + u"Brush.Color"_s, x.brushColor, y.brushColor);
        compare(out, name + u"BevelInner"_s, x.bevelInner, y.bevelInner);
        compare(out, name + u"Top"_s, x.top, y.top);
        compare(out, name + u"Height"_s, x.height, y.height);
        compare(out, name + u"Enabled"_s, x.enabled, y.enabled);
        compare(out, name + u"Visible"_s, x.visible, y.visible);
    }
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        compare(out, u"StatusBar.Panels[%1].Text"_s.arg(panel), a.statusText(panel),
            b.statusText(panel));
    return out.join(u"; "_s);
}

bool InvariantChecker::rule(bool holds, const char *what)
{
    return rule(holds, QString::fromUtf8(what));
}

// Counts every check. Only the first broken message is kept until the caller takes it, so later
// failures in the same pass cannot overwrite it. Returning holds lets callers skip checks that
// depend on this one.
bool InvariantChecker::rule(bool holds, const QString &what)
{
    ++counts.checks;
    if (!holds && broken.isEmpty())
        broken = what;
    return holds;
}

// Collects every component and menu item name from the two X-macro lists and keeps each click
// target that linesOfClicks lacks. An empty result means the count lookup in eventRules cannot
// fail for any listed command.
QStringList uncountedCommands()
{
    QStringList names;
// Stringizes each name and joins it to an empty u"" literal, which gives a UTF-16 string.
#define RBU_COMMAND_NAME(name, ...) names.append(u"" #name ""_s);
    RBU_FOR_EACH_COMPONENT(RBU_COMMAND_NAME)
    RBU_FOR_EACH_MENU_ITEM(RBU_COMMAND_NAME)
#undef RBU_COMMAND_NAME
    QStringList uncounted;
    for (const QString &name : names)
        if (isClickTarget(name) && !linesOfClicks().contains(name))
            uncounted.append(name);
    return uncounted;
}

// Rules that must hold after every event, whatever its kind. ticked is true once a tick reading
// exists, and it gates bunker 2's level readout. The call also latches taraSet. It returns the
// first broken rule and clears it.
std::optional<QString> InvariantChecker::steadyRules(const ConsoleCore &core, bool ticked)
{
    const PlantState &s = core.state();
    const DisplayState &d = core.display();

    // The plant state record.
    for (const ChannelNo ch : dispensers) {
        const double w = s.Weight[ch];
        // For example, a cement weight of 35 fails because fmod(35, 10) is 5.
        rule(w >= 0 && std::fmod(w, fillStep(ch)) == 0,
            "a weight is below 0 or not a whole number of its fill steps");
    }
    rule(s.Weight[GeneralChannel] == 0, "the general channel has a weight");
    for (const BunkerNo b : BunkerNo::all())
        rule(s.CmntLavel[b] >= 1 && s.CmntLavel[b] <= FullBunkerLevel,
            "a cement bunker's level is outside 1..79");
    rule(!(s.MotorM2On && s.MotorM3On), "pumps M2 and M3 run together");
    rule(!s.Macadam2BoltOpen || s.Macadam1BoltOpen, "macadam 2's gate is open without macadam 1's");
    rule(!(s.SandBoltOpen && (s.Macadam1BoltOpen || s.Macadam2BoltOpen)),
        "the sand gate is open together with a macadam gate");
    // The two-load limit on the general count is enforced only in automatic mode. In manual mode
    // it is bounded only below.
    rule(!s.AutoRegim || (s.PlumpCount[GeneralChannel] >= 0 && s.PlumpCount[GeneralChannel] <= 2),
        "more than two loads in the mixer in automatic mode");
    for (const ChannelNo ch : ChannelNo::all())
        rule(s.PlumpCount[ch] >= 0, "a count below 0");
    rule(s.BatchCount >= 0, "the batch count is below 0");
    rule(s.CmntBunkNo <= 1, "no such cement bunker selected");
    // What runs only while a channel fills or discharges.
    rule(!(s.MotorM2On || s.MotorM3On) || s.Dosing[WaterChannel],
        "a water pump runs while the water dispenser is not filling");
    rule(!(s.SandBoltOpen || s.Macadam1BoltOpen || s.Macadam2BoltOpen) || s.Dosing[InertChannel],
        "a bin gate is open while the inert dispenser is not filling");
    rule(!s.Unloading[InertChannel] || s.WghtTrnsprtOn,
        "the inert scale discharges without the weighing conveyor");
    rule(!s.Unloading[CementChannel] || d[CementWghtOpenImage].visible,
        "the cement scale discharges behind a closed gate picture");
    rule(!s.Unloading[WaterChannel] || d[WaterWghtOpenImage].visible,
        "the water scale discharges behind a closed gate picture");

    // Gate pictures: one of each pair; the bins and bunkers as the state says.
    for (const GatePair &pair : gatePairs)
        rule(d[pair.open].visible != d[pair.close].visible,
            "not exactly one picture of a gate is visible");
    rule(d[SandOpenImage].visible == s.SandBoltOpen, "the sand gate picture");
    rule(d[Macadam1OpenImage].visible == s.Macadam1BoltOpen, "the macadam 1 gate picture");
    rule(d[Macadam2OpenImage].visible == s.Macadam2BoltOpen, "the macadam 2 gate picture");
    // A CmntBunkNo of 0 selects bunker 1: its open picture shows and its readout is lowered, while
    // bunker 2's readout is raised. A value of 1 is the mirror case.
    const bool first = s.CmntBunkNo == 0;
    rule(d[CementBunk1OpenImage].visible == first && d[CementBunk2OpenImage].visible == !first,
        "the cement bunker gate pictures do not show the selected bunker");
    rule(d[CmntBunk1LavelPanel].bevelInner == (first ? Bevel::bvLowered : Bevel::bvRaised)
            && d[CmntBunk2LavelPanel].bevelInner == (first ? Bevel::bvRaised : Bevel::bvLowered),
        "the level readouts' bevels do not show the selected bunker");
    // Both level readouts must take clicks at all times. A click on them writes no journal line.
    rule(takesClicks(d[CmntBunk1LavelPanel]) && takesClicks(d[CmntBunk2LavelPanel]),
        "a level readout does not take clicks");

    // Command panels: active or inactive; the tare panels raised but not
    // clickable until their channel first sets them.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(WeightTrnsprtStopPanel); ++i) {
        const auto c = static_cast<Component>(i);
        const ComponentState &panel = d[c];
        const bool consistent = isActive(panel) || isInactive(panel);
        const bool tare = c == CementTaraPanel || c == WaterTaraPanel || c == InertTaraPanel;
        if (!tare) {
            rule(consistent, "a command panel is neither active nor inactive");
            continue;
        }
        // Slots 0, 1 and 2 are cement, water and inert, the same order as dispensers.
        const std::size_t slot = c == CementTaraPanel ? 0 : c == WaterTaraPanel ? 1 : 2;
        // Once a tare panel is seen active or inactive, taraSet latches for that channel. Before
        // then, disabled and raised is also accepted; afterwards that look fails the rule.
        if (consistent) {
            taraSet[slot] = true;
            continue;
        }
        rule(!taraSet[slot] && !panel.enabled && panel.bevelInner == Bevel::bvRaised,
            "a tare panel is neither active nor inactive after its channel set it");
    }
    rule(isInactive(d[StopCyclePanel]), "StopCyclePanel is not inactive");
    // The common stop is active exactly in automatic mode.
    rule(isActive(d[StopPanel]) == s.AutoRegim, "the common stop is active outside automatic mode");
    // In automatic mode every start, tare, gate and mixer panel must be inactive. The cement start
    // is left out of the loop because it may be offered while the cement header reads the
    // no-product caption.
    if (s.AutoRegim) {
        bool othersInactive = isInactive(d[StartingPanel]) && isInactive(d[MixerBoltInPanel])
            && isInactive(d[MixerBoltOutPanel]);
        for (const ChannelNo ch : dispensers) {
            othersInactive = othersInactive && isInactive(d[tables::TaraPanels[ch]])
                && isInactive(d[tables::BoltInPanels[ch]])
                && isInactive(d[tables::BoltOutPanels[ch]]);
            if (ch != CementChannel)
                othersInactive = othersInactive && isInactive(d[tables::StartPanels[ch]]);
        }
        rule(othersInactive, "a start, tare, gate or mixer panel is active in automatic mode");
        rule(!isActive(d[CementStartPanel]) || d[CementWghtHeadPanel].caption == u"Нет продукта",
            "the cement start is offered in automatic mode without an empty bunker");
    } else {
        // In manual mode a filling dispenser must offer only its stop: the stop active, the start
        // inactive and the tare disabled.
        for (const ChannelNo ch : dispensers)
            rule(!s.Dosing[ch]
                    || (isActive(d[tables::StopPanels[ch]])
                        && isInactive(d[tables::StartPanels[ch]])
                        && !d[tables::TaraPanels[ch]].enabled),
                "a filling terminal does not offer its stop alone");
        // In manual mode the open gate picture shows exactly when the close panel is active.
        rule(d[CementWghtOpenImage].visible == isActive(d[CementBoltOutPanel]),
            "the cement gate picture disagrees with its close panel");
        rule(d[WaterWghtOpenImage].visible == isActive(d[WaterBoltOutPanel]),
            "the water gate picture disagrees with its close panel");
    }

    // Captions that follow the state at once.
    rule(
        d[RegimPanel].caption == (s.AutoRegim ? u"= Режим ДОЗИРОВАНИЯ ="_s : u"= РУЧНОЙ Режим ="_s),
        "the mode caption");
    for (const ChannelNo ch : ChannelNo::all())
        rule(d[tables::PlumpPanels[ch]].caption == QString::number(s.PlumpCount[ch]),
            "a count readout disagrees with its count");
    rule(d[PlumpSumPanel].caption == QString::number(s.BatchCount),
        "the batch readout disagrees with the batch count");
    const ComponentState &head = d[CementWghtHeadPanel];
    // The cement header has exactly two looks: the normal caption on background with white text,
    // or the no-product caption on white with red text.
    rule((head.caption == u"ЦЕМЕНТ" && head.color == Color::clBackground
             && head.fontColor == Color::clWhite)
            || (head.caption == u"Нет продукта" && head.color == Color::clWhite
                && head.fontColor == Color::clRed),
        "the cement dispenser's header has a look of its own");
    for (const Motor &m : motors)
        rule(d[m.circle].brushColor == d[m.base].brushColor, "a motor's base has another colour");
    // M4 and M5 must always show running.
    rule(d[MotorM4Shape].brushColor == Color::clLime && d[MotorM5Shape].brushColor == Color::clLime,
        "motor M4 or M5 does not show running");

    // The level bars once drawn; the readouts, bunker 1's from start-up,
    // bunker 2's from the first tick.
    for (const BunkerNo b : BunkerNo::all()) {
        const ComponentState &bar = d[tables::CmpntPanels[b]];
        if (barDrawn[b.slot()])
            rule(bar.height == s.CmntLavel[b] && bar.top == FullBunkerLevel - s.CmntLavel[b],
                "a level bar disagrees with its bunker's level");
        if (b == Bunker2 && !ticked)
            continue;
        const ComponentState &readout = d[b == Bunker1 ? CmntBunk1LavelPanel : CmntBunk2LavelPanel];
        rule(readout.caption == levelText(core.formats(), s.CmntLavel[b]),
            "a level readout disagrees with its bunker's level");
    }
    // std::exchange returns the message and empties broken, so the next pass starts clean.
    if (!broken.isEmpty())
        return std::exchange(broken, {});
    return std::nullopt;
}

// Runs from eventRules only for a Tick event that has a reading, and only after eventRules' own
// rules pass. It compares the state against the before snapshot and marks which level bars this
// tick drew.
std::optional<QString> InvariantChecker::tickRules(
    const ConsoleCore &core, const Before &before, const ClockReading &tick)
{
    const PlantState &s = core.state();
    const DisplayState &d = core.display();
    const Formats &fmt = core.formats();
    rule(s.CurTime == tick.wall && s.CurMonotonic == tick.monotonic,
        "the tick did not take the clocks' time");
    // Status panels 4 and 5 show the tick's date and time.
    rule(d.statusText(4) == u"  Сегодня :"_s + Formats::shortDate(tick.wall.date()),
        "the status bar's date is not the tick's");
    rule(d.statusText(5) == u"  Время :"_s + fmt.longTime(tick.wall.time()),
        "the status bar's time is not the tick's");
    rule(d[CementWeightPanel].caption == weightText(fmt, s.Weight[CementChannel])
            && d[WaterWeightPanel].caption == weightText(fmt, s.Weight[WaterChannel])
            && d[WeightTrnsprtPanel].caption == weightText(fmt, s.Weight[InertChannel]),
        "a weight readout disagrees with its scale after the tick");
    rule(d[MotorM1Shape].brushColor == motorColor(s.Dosing[CementChannel])
            && d[MotorM2Shape].brushColor == motorColor(s.MotorM2On)
            && d[MotorM3Shape].brushColor == motorColor(s.MotorM3On)
            && d[MotorM6Shape].brushColor == motorColor(s.TrnsprtOn)
            && d[MotorM7Shape].brushColor == motorColor(s.WghtTrnsprtOn),
        "a motor's colour disagrees with its flag after the tick");

    // The bunkers: the idle one gains 4 up to full, the selected one gives 2
    // for each tick the cement dispenser fills, and is never below 1.
    const BunkerNo idle = before.state.idleBunker();
    const BunkerNo selected = before.state.selectedBunker();
    rule(s.CmntLavel[idle] == std::min(before.state.CmntLavel[idle] + 4, FullBunkerLevel),
        "the idle cement bunker did not refill by 4");
    const int drained = before.state.Dosing[CementChannel]
        ? std::max(before.state.CmntLavel[selected] - 2, 1)
        : before.state.CmntLavel[selected];
    rule(s.CmntLavel[selected] == drained, "the selected cement bunker did not drain by 2");
    // The idle bar is drawn on every tick and the selected one only on a tick that drained it, so
    // steadyRules compares only bars that have been drawn.
    barDrawn[idle.slot()] = true;
    if (before.state.Dosing[CementChannel])
        barDrawn[selected.slot()] = true;
    if (!broken.isEmpty())
        return std::exchange(broken, {});
    return std::nullopt;
}

// Checks what the event itself did: the journal lines it wrote, the delivery of a click, memos,
// close requests and wall jumps. On a tick, and only if these rules pass, it goes on to tickRules.
std::optional<QString> InvariantChecker::eventRules(const ConsoleCore &core, const Before &before,
    const Event &event, Delivery delivery, const QStringList &newLines,
    const std::optional<ClockReading> &tick)
{
    const PlantState &s = core.state();
    const DisplayState &d = core.display();

    // The journal: every line the core wrote reaches its owner, stamped with
    // the latest tick's time (midnight before the first tick).
    handedOver += newLines.size();
    rule(handedOver == core.journalLineCount(), "journal lines were lost on the way");
    rule(core.journalLineCount() - before.journalLines == newLines.size(),
        "the event's journal lines were not handed over with it");
    // The stamp is the latest tick's wall time, or zeroDateTime's time before the first tick,
    // followed by ": ". The line must be longer than the stamp, so some message follows it.
    const QString stamp
        = core.formats().longTime((tick ? tick->wall : zeroDateTime()).time()) + u": "_s;
    for (qsizetype i = 0; i < newLines.size(); ++i) {
        const QString &line = newLines[i];
        // Stops at the first line with a bad stamp, because slicing later lines by the stamp's
        // length would then test the wrong text.
        if (!rule(line.startsWith(stamp) && line.size() > stamp.size(),
                "a journal line does not carry the latest tick's stamp"))
            break;
        const QString message = line.sliced(stamp.size());
        // Load lines carry a varying number of kilograms, so they bypass the catalogue. Their
        // suffix must match the mode, and the next line must start with that terminal's stop line.
        // For the last line, next is empty, so that rule fails.
        if (const auto loaded = loadedMessage().match(message); loaded.hasMatch()) {
            const bool suffixed = loaded.capturedLength(3) > 0;
            rule(suffixed == !s.AutoRegim, "a \"Загружено\" line has the other mode's suffix");
            // Only the text after the stamp is taken here. The next line's own stamp is checked in
            // its own iteration.
            const QString next
                = i + 1 < newLines.size() ? newLines[i + 1].mid(stamp.size()) : QString();
            rule(next.startsWith(stopLineOf(loaded.captured(2))),
                "a \"Загружено\" line is not followed by its terminal's stop line");
            continue;
        }
        const auto known = catalogue().constFind(message);
        // An unknown message skips the mode check, since there is no catalogue entry to check it
        // against.
        if (!rule(known != catalogue().constEnd(),
                u"a journal message that is not in the catalogue: \"%1\" (add it to catalogue() "
                "in tests/sessions/invariants.cpp)"_s.arg(message)))
            continue;
        // Either-mode messages always pass. Otherwise an automatic-only message is accepted
        // exactly when AutoRegim is set.
        rule(*known == Written::InEitherMode || (*known == Written::InAutomaticMode) == s.AutoRegim,
            "a journal message written in the wrong mode");
    }
    // Only delivered single clicks are counted against linesOfClicks. A -1 entry accepts zero or
    // one line.
    if (event.action == Action::Click && delivery == Delivery::Delivered) {
        const auto expected = linesOfClicks().constFind(event.name);
        if (rule(expected != linesOfClicks().constEnd(),
                u"a command whose journal lines the catalogue does not count: %1 (add it to "
                "linesOfClicks() in tests/sessions/invariants.cpp)"_s.arg(event.name)))
            rule(*expected < 0 ? newLines.size() <= 1 : newLines.size() == *expected,
                "a click wrote another number of journal lines than its command does");
    }
    // Double-clicks and wall jumps must write nothing. Ticks may write.
    if (event.action != Action::Click && event.action != Action::Tick)
        rule(newLines.isEmpty(), "a double-click or a clock change wrote to the journal");

    // The batch count may stay or rise by one on each event.
    rule(s.BatchCount >= before.state.BatchCount && s.BatchCount <= before.state.BatchCount + 1,
        "the batch count went back or jumped");
    rule(
        core.closeRequested() == (event.name == u"ExitItemMenu" && delivery == Delivery::Delivered),
        "the console asks to close without the exit command");

    // A name with no component, such as a menu item, counts as clickable. Clickability is judged
    // on the display from before the event.
    if (event.action == Action::Click || event.action == Action::DoubleClick) {
        const auto component = componentByName(event.name);
        const bool clickable = !component || takesClicks(before.display[*component]);
        rule(event.meantDisabled == !clickable, "the session meant to click a clickable component");
        rule(delivery == (clickable ? Delivery::Delivered : Delivery::NotDelivered),
            "a click was delivered to a component that takes none, or refused by one that does");
        if (!clickable) {
            rule(stateDifferences(before.state, s).isEmpty()
                    && displayDifferences(before.display, d).isEmpty() && newLines.isEmpty(),
                "a click that was not delivered changed something");
        }
        rule(s.CmntLavel[Bunker1] == before.state.CmntLavel[Bunker1]
                && s.CmntLavel[Bunker2] == before.state.CmntLavel[Bunker2],
            "a click changed a bunker level");
        if (delivery == Delivery::Delivered && isStartCommand(event.name))
            for (const Component m : memos)
                rule(!d[m].visible, "a start command left an information memo shown");
        if (delivery == Delivery::Delivered && event.action == Action::Click)
            if (const auto memo = memoOfMenuItem(event.name))
                rule(d[*memo].visible, "a menu command did not show its memo");
        // A delivered double-click must hide the memo it targets.
        if (delivery == Delivery::Delivered && event.action == Action::DoubleClick)
            rule(!d[*component].visible, "a double-click did not hide its memo");
    } else {
        for (const Component m : memos)
            rule(d[m].visible == before.display[m].visible,
                "an information memo changed without the operator");
    }
    // A wall-clock jump must change nothing. The console changes only on a later tick.
    if (event.action == Action::WallJump)
        rule(stateDifferences(before.state, s).isEmpty()
                && displayDifferences(before.display, d).isEmpty() && newLines.isEmpty(),
            "setting the wall clock changed the console before a tick");
    // Returns this event's fault before any tick rule runs, so only one message is ever reported.
    if (!broken.isEmpty())
        return std::exchange(broken, {});
    if (event.action == Action::Tick && tick)
        if (auto fault = tickRules(core, before, *tick))
            return fault;
    return std::nullopt;
}

// Handles each event: count() runs first, so the tally sees every event even when a rule then
// breaks. eventRules runs next, and steadyRules only if it passes. A fault comes back as its
// message followed by the before and after state lines and the event's journal lines joined by " |
// ".
std::optional<QString> InvariantChecker::afterEvent(const ConsoleCore &core, const Before &before,
    const Event &event, Delivery delivery, const QStringList &newLines,
    const std::optional<ClockReading> &tick)
{
    count(core, before, event, delivery, newLines);
    auto fault = eventRules(core, before, event, delivery, newLines, tick);
    if (!fault)
        fault = steadyRules(core, tick.has_value());
    if (!fault)
        return std::nullopt;
    return *fault + u"\n  before: "_s + stateLine(before.state) + u"\n  after:  "_s
        + stateLine(core.state()) + u"\n  journal: "_s + newLines.join(u" | "_s);
}

void InvariantChecker::count(const ConsoleCore &core, const Before &before, const Event &event,
    Delivery delivery, const QStringList &newLines)
{
    const PlantState &s = core.state();
    ++counts.events;
    counts.journalLines += newLines.size();
    switch (event.action) {
    case Action::Tick:
        ++counts.ticks;
        for (std::size_t i = 0; i < dispensers.size(); ++i) {
            const ChannelNo ch = dispensers[i];
            // A discharge is counted on a tick that ends a scale's unloading with the scale at
            // zero. Slot i is the dispenser's place in dispensers.
            if (before.state.Unloading[ch] && !s.Unloading[ch] && s.Weight[ch] == 0)
                ++counts.discharges[i];
        }
        break;
    case Action::WallJump:
        ++counts.wallJumps;
        break;
    case Action::Click:
    case Action::DoubleClick:
        // Refused clicks and double-clicks both count as refused and nothing more.
        if (delivery != Delivery::Delivered) {
            ++counts.refused;
            break;
        }
        ++counts.delivered;
        if (event.name == u"StartingPanel")
            ++counts.commonStarts;
        if (event.name == u"StopPanel") {
            ++counts.commonStops;
            const PlantState &b = before.state;
            // A common stop counts as mid-cycle when, before it, any scale was discharging or the
            // mixer gate's timer was running.
            if (b.Unloading[CementChannel] || b.Unloading[WaterChannel] || b.Unloading[InertChannel]
                || b.MixerBoltTimed)
                ++counts.stopsMidCycle;
        }
        // A restart is a cement start in automatic mode after which the cement dispenser is
        // filling.
        if (event.name == u"CementStartPanel" && before.state.AutoRegim && s.Dosing[CementChannel])
            ++counts.restarts;
        break;
    }
    // Adds the change in the batch count whatever its sign. eventRules separately requires it to
    // be 0 or 1.
    counts.batches += s.BatchCount - before.state.BatchCount;
    // Slots follow dispensers. A load line is counted only when it ends with the unit plus the
    // manual suffix, so automatic-mode loads are not counted.
    static const std::array<QString, 3> units{u"кГ ЦЕМЕНТА (руч.режим)"_s,
        u"кГ ВОДЫ + ДОБАВКИ (руч.режим)"_s, u"кГ ИНЕРТНЫХ компонентов (руч.режим)"_s};
    for (const QString &line : newLines) {
        // Counts the empty-bunker line by its ending after the stamp's ": ".
        if (line.endsWith(u": НЕТ ЦЕМЕНТА"))
            ++counts.emptyBunkers;
        if (!line.contains(u": Загружено "))
            continue;
        for (std::size_t i = 0; i < units.size(); ++i)
            if (line.endsWith(units[i]))
                ++counts.manualDoses[i];
    }
}

} // namespace rbu::sessions
