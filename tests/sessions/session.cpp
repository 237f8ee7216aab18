/*
 * Builds random operator sessions that are reproducible from a seed. planFor fixes the start time,
 * locale and temperament. Generator then picks each event from what the console's display
 * currently allows, and mostly returns ticks when it has nothing else to do. SessionClock gives
 * the wall and monotonic readings a tick carries. ReplayScript turns each event into an rbu-sim
 * command and writes what rbu-sim cannot express as comments, clearing its exact flag when it
 * does.
 */
#include "session.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rbu::sessions
{

using namespace Qt::StringLiterals;

namespace
{

constexpr qint64 HourMs = 3'600'000;
constexpr qint64 DayMs = 24 * HourMs;
constexpr qint64 TimerMs = 1000;

// The commands of the control panel: the dosing panel and the three
// terminals, StopCyclePanel (never clickable) included, in the order of the
// core's list.
constexpr bool isCommandPanel(const ListedComponent &c)
{
    // Matches on the whole properties value, so only components carrying exactly CommandPanel
    // count.
    return c.properties == carries::CommandPanel;
}
// Built at compile time: the array is sized by the first count, and the fill loop writes exactly
// that many entries, in list order.
constexpr auto commandPanels = [] {
    constexpr auto count = static_cast<std::size_t>(
        std::count_if(componentList.begin(), componentList.end(), isCommandPanel));
    std::array<Component, count> panels{};
    std::size_t n = 0;
    for (const ListedComponent &c : componentList)
        if (isCommandPanel(c))
            panels[n++] = c.id;
    return panels;
}();

constexpr std::array<Component, 3> memos{
    Component::RecipeMemo, Component::ParamMemo, Component::ReportMemo};

const std::array<QString, 3> &menuItems()
{
    // A function-local static because QString cannot be constexpr; it is built once and then
    // shared.
    static const std::array<QString, 3> items{
        u"RecipeItemMenu"_s, u"ParamItemMenu"_s, u"ReportItemMenu"_s};
    return items;
}

// How much more often an operator picks one command than another when it is
// clickable: a dose wants its start, then its gate opened, then closed.
double manualWeight(Component c, const Plan &plan)
{
    using enum Component;
    switch (c) {
    case CementStartPanel:
    case WaterStartPanel:
    case InertStartPanel:
        return 4;
    case CementBoltInPanel:
    case WaterBoltInPanel:
    case WeightTrnsprtStartPanel:
        return 3;
    case CementBoltOutPanel:
    case WaterBoltOutPanel:
    case WeightTrnsprtStopPanel:
        return 2;
    case MixerBoltOutPanel:
        return 1.5;
    case StartingPanel:
        return plan.commonStartWeight;
    default:
        return 1;
    }
}

bool takesClicks(const ConsoleCore &core, Component c)
{
    // A click only reaches a component that is both enabled and visible; refusedClick picks from
    // the complement of this test.
    const ComponentState &state = core.display()[c];
    return state.enabled && state.visible;
}

QString levelReadout(BunkerNo bunker)
{
    return bunker == Bunker1 ? u"CmntBunk1LavelPanel"_s : u"CmntBunk2LavelPanel"_s;
}

} // namespace

SessionClock::SessionClock(const QDateTime &localStart)
    : startUtc(localStart.toUTC()), zone(QTimeZone::systemTimeZone())
{
}

// The local time as the scenario runner builds it: UTC plus the zone's
// offset at that moment.
ClockReading SessionClock::now() const
{
    // The wall time adds both the ticks' steps and the wall jumps, while the monotonic reading
    // counts only the steps. After step(2000) and shiftWall(-3600000), the wall clock is 3598 s
    // before the start and the monotonic reading is 2000.
    const QDateTime utc = startUtc.addMSecs(elapsedMs + wallOffsetMs);
    // Looks up the zone's offset at each reading, so a session that crosses a change of offset
    // gets the new offset on the first tick after it.
    return {utc.toOffsetFromUtc(zone.offsetFromUtc(utc)), Monotonic{elapsedMs}};
}

QString describe(const Event &event)
{
    switch (event.action) {
    case Action::Click:
        return u"click "_s + event.name + (event.meantDisabled ? u" (not clickable)"_s : QString());
    case Action::DoubleClick:
        return u"dblclick "_s + event.name + (event.meantDisabled ? u" (not shown)"_s : QString());
    case Action::Tick:
        return u"tick after %1 ms"_s.arg(event.ms);
    case Action::WallJump:
        return u"wall clock moved by %1 ms"_s.arg(event.ms);
    }
    // Reached only for an action outside the four cases; it gives an empty description.
    return {};
}

Plan planFor(quint64 seed, bool allowFreeClock)
{
    // The plan draws from its own stream, so that changing how a session
    // picks events leaves its start and temperament as they were.
    std::mt19937_64 rng(seed ^ 0x5eed'c0de'2026'1215ULL);
    const auto uniform = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    const auto integer = [&rng](qint64 low, qint64 high) {
        return std::uniform_int_distribution<qint64>(low, high)(rng);
    };

    Plan plan;
    plan.seed = seed;
    // The start day is one of 365 consecutive days, drawn uniformly.
    const QDate day = QDate(2026, 1, 1).addDays(integer(0, 364));
    // One session in four starts a few minutes before midnight.
    const qint64 second = integer(0, 3) == 0 ? DayMs / 1000 - integer(1, 180) : integer(0, 86399);
    // Independently, one start in four gets a millisecond part of 1 to 999, which startOption then
    // writes with .zzz.
    const qint64 ms = integer(0, 3) == 0 ? integer(1, 999) : 0;
    plan.start
        = QDateTime(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(second * 1000 + ms)));

    // ru_RU fills three of the five slots, so it is drawn three times in five.
    static const std::array<QString, 5> locales{
        u"ru_RU"_s, u"ru_RU"_s, u"ru_RU"_s, u"en_US"_s, u"de_DE"_s};
    plan.localeName = locales[static_cast<std::size_t>(integer(0, locales.size() - 1))];
    // With allowFreeClock false every plan is exact; otherwise half of them are.
    plan.exactReplay = !allowFreeClock || integer(0, 1) == 0;
    // One session in sixteen ends with the exit.
    plan.endsWithExit = integer(0, 15) == 0;
    plan.clickRate = uniform(0.12, 0.45);
    plan.commonStopRate = uniform(0.0005, 0.004);
    plan.commonStartWeight = uniform(0.5, 3);
    return plan;
}

// Seeded with the bare seed, apart from the plan's stream.
Generator::Generator(const Plan &p) : plan(p), rng(p.seed) { }

bool Generator::chance(double p) { return std::bernoulli_distribution(p)(rng); }

qint64 Generator::between(qint64 low, qint64 high)
{
    return std::uniform_int_distribution<qint64>(low, high)(rng);
}

Event Generator::click(const QString &name) const { return {Action::Click, name, 0, false}; }

Event Generator::exit() const { return click(u"ExitItemMenu"_s); }

Event Generator::next(const ConsoleCore &core)
{
    // Checked in a fixed order. A wall jump happens only on the free clock. A refused click or a
    // shown-memo double-click that finds no candidate falls through to the mode's ordinary step.
    if (!plan.exactReplay && chance(0.002))
        return wallJump(core);
    if (chance(0.02))
        if (const auto refused = refusedClick(core))
            return *refused;
    if (chance(0.01))
        if (const auto dbl = memoDoubleClick(core, true))
            return *dbl;
    return core.state().AutoRegim ? automaticModeStep(core) : manualModeStep(core);
}

// A timer that is due every second and delivered a little late or early.
Event Generator::tick()
{
    // Exact plans never tick sooner than 1000 ms, which is what lets ReplayScript express every
    // step as an optional advance plus a tick.
    const qint64 step = plan.exactReplay ? TimerMs + between(0, 100) : between(900, 1100);
    return {Action::Tick, {}, step, false};
}

// An hour or a day either way, or to a few seconds before midnight (forward
// to tonight's, or back to last night's) so that the next ticks cross it.
Event Generator::wallJump(const ConsoleCore &core)
{
    // Measured on the console's own current time, so the midnight targets follow any earlier wall
    // jumps.
    const qint64 sinceMidnight = core.state().CurTime.time().msecsSinceStartOfDay();
    qint64 jump = 0;
    switch (between(0, 5)) {
    case 0:
        jump = HourMs;
        break;
    case 1:
        jump = -HourMs;
        break;
    case 2:
        jump = DayMs;
        break;
    case 3:
        jump = -DayMs;
        break;
    case 4:
        // At 22:00 (79,200,000 ms) this is 86,400,000 − 79,200,000 − 500..3000, which lands 0.5 to
        // 3 s before the coming midnight.
        jump = DayMs - sinceMidnight - between(500, 3000);
        break;
    default:
        // Goes back past today's midnight by 0.5 to 3 s, to just before it on the previous day.
        jump = -sinceMidnight - between(500, 3000);
        break;
    }
    return {Action::WallJump, {}, jump, false};
}

std::optional<Event> Generator::refusedClick(const ConsoleCore &core)
{
    std::vector<QString> idle;
    for (const Component c : commandPanels)
        if (!takesClicks(core, c))
            idle.push_back(componentName(c));
    // With every command panel clickable there is nothing to refuse, so it tries a double-click on
    // a hidden memo instead, and that may find nothing too.
    if (idle.empty())
        return memoDoubleClick(core, false);
    Event event = click(idle[static_cast<std::size_t>(between(0, qint64(idle.size()) - 1))]);
    event.meantDisabled = true;
    return event;
}

std::optional<Event> Generator::memoDoubleClick(const ConsoleCore &core, bool shownOnly)
{
    std::vector<Component> candidates;
    for (const Component m : memos)
        if (core.display()[m].visible == shownOnly)
            candidates.push_back(m);
    if (candidates.empty())
        return std::nullopt;
    const Component memo
        = candidates[static_cast<std::size_t>(between(0, qint64(candidates.size()) - 1))];
    return Event{Action::DoubleClick, componentName(memo), 0, !shownOnly};
}

Event Generator::automaticModeStep(const ConsoleCore &core)
{
    const PlantState &s = core.state();
    // The restart offered after the bunker ran empty: usually on the other
    // bunker when this one is nearly empty, now and then on the same one.
    if (takesClicks(core, Component::CementStartPanel) && chance(0.25)) {
        const BunkerNo other = s.idleBunker();
        // Switches bunker only when the selected one is under 20 and the other over 20, and then
        // 70% of the time. Otherwise it restarts on the same bunker.
        if (s.CmntLavel[s.selectedBunker()] < 20 && s.CmntLavel[other] > 20 && chance(0.7))
            return click(levelReadout(other));
        return click(u"CementStartPanel"_s);
    }
    if (chance(plan.commonStopRate))
        return click(u"StopPanel"_s);
    if (chance(0.004))
        return click(levelReadout(chance(0.5) ? Bunker1 : Bunker2));
    if (chance(0.003))
        return click(menuItems()[static_cast<std::size_t>(between(0, 2))]);
    // With none of the rare clicks drawn, automatic mode just ticks and lets the cycle run.
    return tick();
}

Event Generator::manualModeStep(const ConsoleCore &core)
{
    // With clickRate 0.3, about seven events in ten in manual mode are ticks.
    if (!chance(plan.clickRate))
        return tick();
    std::vector<QString> names;
    std::vector<double> weights;
    for (const Component c : commandPanels) {
        if (!takesClicks(core, c))
            continue;
        names.push_back(componentName(c));
        weights.push_back(manualWeight(c, plan));
    }
    // The level readouts and menu items are always candidates, so the weights are never empty even
    // when no command panel is clickable.
    for (const BunkerNo b : BunkerNo::all()) {
        names.push_back(levelReadout(b));
        weights.push_back(0.4);
    }
    for (const QString &item : menuItems()) {
        names.push_back(item);
        weights.push_back(0.2);
    }
    // discrete_distribution normalises the weights, so only their ratios matter.
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return click(names[pick(rng)]);
}

QString startOption(const QDateTime &start)
{
    // A start on a whole second is written without milliseconds; otherwise they are written in
    // full, matching the start planFor can draw.
    const QString format
        = start.time().msec() == 0 ? u"yyyy-MM-dd'T'HH:mm:ss"_s : u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s;
    return start.toString(format);
}

ReplayScript::ReplayScript(const Plan &plan)
{
    // The header lines start with '#', so commands() leaves them out and the runner is given only
    // the events.
    text << u"# rbu-sim --start %1 --locale %2"_s.arg(startOption(plan.start), plan.localeName)
         << u"# a random operator session, seed %1"_s.arg(plan.seed);
    if (!plan.exactReplay)
        text
            << u"# not an exact replay: the session's clock did what rbu-sim cannot (see the notes)"_s;
}

void ReplayScript::add(const Event &event)
{
    switch (event.action) {
    case Action::Click:
        text << u"click "_s + event.name;
        break;
    case Action::DoubleClick:
        text << u"dblclick "_s + event.name;
        break;
    case Action::Tick:
        // The part of a step over 1000 ms becomes an advance before the tick: 1040 gives "advance
        // 40" then "tick", and 1000 gives "tick" alone.
        if (event.ms > TimerMs)
            text << u"advance %1"_s.arg(event.ms - TimerMs);
        // A step under 1000 ms cannot be said in rbu-sim, so it stays a comment, the tick is still
        // written, and the script is no longer exact.
        if (event.ms < TimerMs) {
            text << u"# the next tick came %1 ms after the last one"_s.arg(event.ms);
            isExact = false;
        }
        text << u"tick"_s;
        break;
    case Action::WallJump:
        text << u"# here the wall clock was set %1 by %2 ms"_s.arg(
            event.ms < 0 ? u"back"_s : u"forward"_s, QString::number(qAbs(event.ms)));
        // Wall jumps are never replayed, only noted; any one of them makes the script inexact.
        isExact = false;
        break;
    }
}

void ReplayScript::note(const QString &comment) { text << u"# "_s + comment; }

QStringList ReplayScript::commands() const
{
    QStringList out;
    // A comment line is any line starting with '#', headers and notes alike.
    for (const QString &line : text)
        if (!line.startsWith(u'#'))
            out << line;
    return out;
}

} // namespace rbu::sessions
