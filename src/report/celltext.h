// How the writers put a cell into words: on paper (the text report and the
// PDF), in the window's forms, and for programs (CSV), in machine forms.
#pragma once

#include "rows.h"

namespace rbu::report
{

// On paper: kilograms whole, a decimal comma, dates and times as the
// window's journal stamps them (dd.mm.yy HH:MM:SS), lengths as H:MM:SS.
QString paperText(const Cell &cell);
// For programs: kilograms and percents with a point, moments in ISO 8601
// with their offset, lengths in seconds.
QString programText(const Cell &cell);
// A number on paper as the window writes it: 110, 12,5.
QString paperNumber(double value);
// Whether paper sets the cell to the right of its column: numbers.
bool alignsRight(const Cell &cell);

// A table as paper lays it out: the lines above it (its caption, and above
// each group of rows the group's cells as "label: value"), a header row at
// the start of each group, the rows' cells in the columns paper shows; for a
// table without rows, the line that says so. `right` tells each column's
// alignment, from the group's first row.
struct PaperWalk {
    enum class Line { Caption, Group, NoRows };
    std::function<void(Line kind, const QString &text)> line;
    std::function<void(const QStringList &header, const std::vector<bool> &right)> groupStarts;
    std::function<void(const QStringList &cells, const std::vector<bool> &right)> row;
};
void walkOnPaper(const Table &table, const PaperWalk &walk);
// The columns paper shows, in order.
std::vector<const Column *> paperColumns(const Table &table);

// Seconds as H:MM:SS.
QString durationText(qint64 seconds);
// A number with a point, up to three decimals, without trailing zeros.
QString pointText(double value);
// The period as the header says it.
QString periodText(const Period &period);

} // namespace rbu::report
