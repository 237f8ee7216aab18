/*
 * Fixed labels and per-dispenser loads, indexed by slot; at() throws std::out_of_range for a slot
 * of DispenserCount or more.
 */
#include "recipe.h"

#include <array>

namespace rbu::report
{

using namespace Qt::StringLiterals;

QString dispenserLabel(std::size_t slot)
{
    static const std::array<QString, DispenserCount> labels{
        u"ЦЕМЕНТ"_s, u"ВОДА/ДОБАВКИ"_s, u"ИНЕРТНЫЕ компоненты"_s};
    return labels.at(slot);
}

QString loadedRecipe() { return u"П Р О Б А  1"_s; }

const std::array<double, DispenserCount> &loadedRecipeLoad()
{
    static constexpr std::array<double, DispenserCount> load{110, 160, 2600};
    return load;
}

} // namespace rbu::report
