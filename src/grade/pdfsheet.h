// The score sheets as a printable A4 PDF, drawn with QPainter: a page (or
// more) a recording with the criteria, the total and the run's time line with
// each mistake marked at its moment, and the class table.
#pragma once

#include "sheet.h"

namespace rbu::grade
{

// An error text, or none. The file is written whole or not at all.
std::optional<QString> writePdf(const QString &file, const Grading &grading);

} // namespace rbu::grade
