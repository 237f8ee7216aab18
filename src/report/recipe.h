// The recipe the window shows as loaded, and the labels of its components:
// the three dispensers in channel order (1 cement, 2 water with additive,
// 3 inert components).
#pragma once

#include "facts.h"

#include <QString>

#include <array>
#include <cstddef>

namespace rbu::report
{

// A dispenser's label in the reports' tables.
QString dispenserLabel(std::size_t slot);

// The recipe the window shows as loaded. The console has one, and its line
// in the window never changes.
QString loadedRecipe();
// Its load: the full dose of each dispenser, as the automatic cycle weighs
// it. A batch is two loads; its target is its loads at these doses.
const std::array<double, DispenserCount> &loadedRecipeLoad();

} // namespace rbu::report
