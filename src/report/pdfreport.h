// The reports as a printable A4 document: the period and the recordings, two
// charts (kilograms of each component per hour; batches and alarms on a time
// line) and the four reports as tables. Drawn with QPainter on a QPdfWriter,
// whose fonts are embedded with their Unicode mapping, so the text stays
// searchable. The only part of the reports that needs QtGui.
#pragma once

#include "writers.h"

#include <memory>

namespace rbu::report
{

// Starts Qt's GUI side on the offscreen platform (no display needed) for as
// long as the writer lives. The journal is kept in a temporary file until the
// document is drawn.
std::unique_ptr<ReportWriter> pdfWriter(const QString &file, const ReportScope &scope);

} // namespace rbu::report
