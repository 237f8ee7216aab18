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

} // namespace rbu
