// Reads one value of the console by name: a field of the plant state record
// ("AutoRegim", "Weight[1]"), a property of a component
// ("CementStartPanel.BevelInner", "MotorM1Shape.Brush.Color"), a status bar
// text ("StatusBar.Panels[5].Text") or the journal's line count
// ("MemoJournal.Lines.Count"). Changes nothing.
#pragma once

#include "display.h"

#include <QString>

#include <optional>
#include <variant>

namespace rbu
{

class ConsoleCore;

// A weight is the one floating-point value.
struct Weight {
    double kg;
};

using Value = std::variant<bool, int, Weight, QString, Color, Bevel>;

std::optional<Value> query(const ConsoleCore &console, QStringView expression);

// What an instructor may set before or between ticks: the level of a cement
// bunker ("CmntLavel[1]", "CmntLavel[2]"), within the bar's 1 to 79 pixels.
// The one place that says which fields may be set and within what bounds.
enum class Setting { Done, UnknownField, OutOfBounds };
struct SettableBounds {
    int least;
    int most;
};
// The bounds of a field that may be set; none for any other.
std::optional<SettableBounds> settableBounds(QStringView field);
// Sets the field and shows it at once; changes nothing unless Done.
Setting set(ConsoleCore &console, QStringView field, long long value);

} // namespace rbu
