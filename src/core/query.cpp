/*
 * Resolves a name read from a script or the accessibility layer into a value of the console, and
 * sets the one field an instructor may change. query tries the journal's line count first, then
 * splits at the first dot into an owner and the rest (the status bar, or a component and its
 * property), and otherwise reads a plant state field, indexed or not, through splitIndex. set and
 * settableBounds both go through settableBunker, so the fields that may be set and the fields that
 * have bounds cannot drift apart.
 */
#include "query.h"

#include "console.h"

#include <array>
#include <utility>

namespace rbu
{

namespace
{

// "Name[3]" -> ("Name", 3); anything else -> ("Name", nullopt).
struct Indexed {
    QStringView name;
    std::optional<long long> index;
    bool malformed = false;
};

// Example "Weight[1]": open is 6, so digits is the 1 character from 7, "1". The digit check also
// rejects "-1" and "+1", which toLongLong would accept. "Name[]" and "Name[1" come back malformed
// rather than unindexed.
Indexed splitIndex(QStringView expr)
{
    const qsizetype open = expr.indexOf(u'[');
    if (open < 0)
        return {expr, std::nullopt};
    if (!expr.endsWith(u']'))
        return {expr, std::nullopt, true};
    const QStringView digits = expr.sliced(open + 1, expr.size() - open - 2);
    bool ok = false;
    const long long n = digits.toLongLong(&ok);
    bool allDigits = !digits.isEmpty();
    for (const QChar c : digits)
        allDigits = allDigits && c.isDigit();
    if (!ok || !allDigits)
        return {expr, std::nullopt, true};
    return {expr.first(open), n};
}

// CmntBunkNo is widened to int because Value has no 8-bit alternative; an unknown name gives
// nullopt.
std::optional<Value> stateFlag(const PlantState &s, QStringView name)
{
    const std::array<std::pair<QStringView, bool>, 10> flags{{
        {u"AutoRegim", s.AutoRegim},
        {u"MotorM2On", s.MotorM2On},
        {u"MotorM3On", s.MotorM3On},
        {u"MixerBoltTimed", s.MixerBoltTimed},
        {u"SandBoltOpen", s.SandBoltOpen},
        {u"Macadam1BoltOpen", s.Macadam1BoltOpen},
        {u"Macadam2BoltOpen", s.Macadam2BoltOpen},
        {u"WghtTrnsprtOn", s.WghtTrnsprtOn},
        {u"TrnsprtOn", s.TrnsprtOn},
        {u"TrnsprtStopPending", s.TrnsprtStopPending},
    }};
    for (const auto &[field, value] : flags)
        if (name == field)
            return value;
    if (name == u"CmntBunkNo")
        return int{s.CmntBunkNo};
    if (name == u"Channel")
        return s.Channel.number();
    if (name == u"BatchCount")
        return s.BatchCount;
    return std::nullopt;
}

// The index is checked against bunkers for CmntLavel and against channels for every other name, so
// an index out of range gives nullopt before the name is even compared.
std::optional<Value> stateArray(const PlantState &s, QStringView name, long long index)
{
    if (name == u"CmntLavel") {
        const auto bunker = BunkerNo::fromNumber(index);
        return bunker ? std::optional<Value>(s.CmntLavel[*bunker]) : std::nullopt;
    }
    const auto ch = ChannelNo::fromNumber(index);
    if (!ch)
        return std::nullopt;
    if (name == u"Dosing")
        return s.Dosing[*ch];
    if (name == u"Unloading")
        return s.Unloading[*ch];
    if (name == u"Unloaded")
        return s.Unloaded[*ch];
    if (name == u"DoseReady")
        return s.DoseReady[*ch];
    if (name == u"PlumpCount")
        return s.PlumpCount[*ch];
    // Wrapped in Weight so the variant keeps a double apart from the int and bool fields.
    if (name == u"Weight")
        return Weight{s.Weight[*ch]};
    return std::nullopt;
}

std::optional<Value> componentProperty(const DisplayState &display, Component c, Property p)
{
    if (!hasProperty(c, p))
        return std::nullopt;
    const ComponentState &state = display[c];
    switch (p) {
    case Property::Caption:
        return state.caption;
    case Property::Enabled:
        return state.enabled;
    case Property::BevelInner:
        return state.bevelInner;
    case Property::Visible:
        return state.visible;
    case Property::Color:
        return state.color;
    case Property::FontColor:
        return state.fontColor;
    case Property::BrushColor:
        return state.brushColor;
    case Property::Top:
        return state.top;
    case Property::Height:
        return state.height;
    }
    // Reached only for a Property value outside the cases above.
    return std::nullopt;
}

std::optional<Value> statusPanelText(const DisplayState &display, QStringView rest)
{
    // rest is "Panels[K].Text"
    if (!rest.startsWith(u"Panels[") || !rest.endsWith(u"].Text"))
        return std::nullopt;
    // chopped(5) drops ".Text", so "Panels[5].Text" becomes "Panels[5]", giving index 5, which
    // must lie in 0..StatusPanelCount-1.
    const Indexed panel = splitIndex(rest.chopped(5));
    if (panel.malformed || !panel.index || *panel.index < 0 || *panel.index >= StatusPanelCount)
        return std::nullopt;
    return display.statusText(static_cast<int>(*panel.index));
}

} // namespace

std::optional<Value> query(const ConsoleCore &console, QStringView expr)
{
    // Tested before the dot split, which would otherwise treat "MemoJournal" as a component name.
    if (expr == u"MemoJournal.Lines.Count")
        return console.journalLineCount();

    // Only the first dot splits, so "MotorM1Shape.Brush.Color" passes "Brush.Color" whole to
    // propertyByName; a leading dot (dot 0) falls through to the state fields.
    if (const qsizetype dot = expr.indexOf(u'.'); dot > 0) {
        const QStringView owner = expr.first(dot);
        const QStringView rest = expr.sliced(dot + 1);
        if (owner == u"StatusBar")
            return statusPanelText(console.display(), rest);
        const auto component = componentByName(owner);
        const auto property = propertyByName(rest);
        if (!component || !property)
            return std::nullopt;
        return componentProperty(console.display(), *component, *property);
    }

    const Indexed field = splitIndex(expr);
    if (field.malformed)
        return std::nullopt;
    if (field.index)
        return stateArray(console.state(), field.name, *field.index);
    return stateFlag(console.state(), field.name);
}

namespace
{

// "CmntLavel[N]": the bunker it names, if that is all it is.
std::optional<BunkerNo> settableBunker(QStringView field)
{
    const Indexed indexed = splitIndex(field);
    if (indexed.malformed || !indexed.index || indexed.name != u"CmntLavel")
        return std::nullopt;
    return BunkerNo::fromNumber(*indexed.index);
}

} // namespace

std::optional<SettableBounds> settableBounds(QStringView field)
{
    if (!settableBunker(field))
        return std::nullopt;
    return SettableBounds{NearlyEmptyBunker, FullBunkerLevel};
}

Setting set(ConsoleCore &console, QStringView field, long long value)
{
    const auto bunker = settableBunker(field);
    const auto bounds = settableBounds(field);
    if (!bunker || !bounds)
        return Setting::UnknownField;
    // Compared as long long before the narrowing to int, so a value beyond int's range reports
    // OutOfBounds instead of wrapping into the range.
    if (value < bounds->least || value > bounds->most)
        return Setting::OutOfBounds;
    // Updates the level bar and its readout as well as the state field.
    console.setBunkerLevel(*bunker, static_cast<int>(value));
    return Setting::Done;
}

} // namespace rbu
