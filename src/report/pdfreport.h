// The reports as a printable A4 document: page 1 the summary and the place
// to sign it, then charts (each component on its own scale, batches and
// alarms over time), the batch tickets and the other reports as tables, the
// journal last. Every page carries a running header and "Стр. N из M";
// tables repeat their header row on every page. Drawn with QPainter on a
// QPdfWriter, whose fonts are embedded with their Unicode mapping, so the
// text stays searchable. The only part of the reports that needs QtGui.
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
