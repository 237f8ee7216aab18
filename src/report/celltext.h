// How the writers put a cell into words: on paper (the text report and the
// PDF), in the window's forms, and for programs (CSV), in machine forms.
#pragma once

#include "rows.h"

namespace rbu::report
{

QString paperText(const Cell &cell);
QString programText(const Cell &cell);

// A table as paper lays it out: the lines above it (its caption, and above
// each group of rows the group's cells as "label: value"), a header row at
// the start of each group, the rows' cells in the columns paper shows; for a
// table without rows, the line that says so.
struct PaperWalk {
    enum class Line { Caption, Group, NoRows };
    std::function<void(Line kind, const QString &text)> line;
    std::function<void(const QStringList &header)> groupStarts;
    std::function<void(const QStringList &cells)> row;
};
void walkOnPaper(const Table &table, const PaperWalk &walk);
// The columns paper shows, in order.
std::vector<const Column *> paperColumns(const Table &table);

// Seconds as H:MM:SS.
QString durationText(qint64 seconds);
// Kilograms with a point, without trailing zeros.
QString kgText(double kg);
// The period as the header says it.
QString periodText(const Period &period);

} // namespace rbu::report
