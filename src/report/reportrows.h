// Each report built once as rows (rows.h), from the figures and what the
// replay found: what every writer renders.
#pragma once

#include "rows.h"
#include "writers.h"

namespace rbu::report
{

// The journal's table: a row a journal line.
std::vector<Column> journalColumns();
Row journalRow(const JournalEntry &entry);

// The head of the document: the period, the recordings and what could not
// be read of them.
Section headSection(const ReportScope &scope, const ReplayResult &replay);

// A report as rows; the journal's rows come from `journalRows`, which the
// writer kept as the replay went.
Section reportSection(Report report, const Figures &figures, const ReportScope &scope,
    const std::function<void(const RowVisitor &)> &journalRows);

} // namespace rbu::report
