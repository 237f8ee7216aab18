/*
 * Section::table returns the first Table among the parts, or null when there is none.
 */
#include "rows.h"

namespace rbu::report
{

const Table *Section::table() const
{
    for (const Part &part : parts)
        if (const auto *t = std::get_if<Table>(&part))
            return t;
    return nullptr;
}

} // namespace rbu::report
