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

// A report as rows; the journal's rows come from `journalRows`, which the
// writer kept as the replay went.
Section reportSection(Report report, const Figures &figures, const ReportScope &scope,
    const std::function<void(const RowVisitor &)> &journalRows);

// The head of every document, under its title, whichever reports it holds:
// the period, the recordings' clocks and the recordings, and what could not
// be read of them.
std::vector<Part> documentHead(const ReportScope &scope, const ReplayResult &replay);

// From the earliest start to the latest end of the recordings.
std::optional<std::pair<Moment, Moment>> coveredSpan(const ReplayResult &replay);

// What a page's running header says: the console, the period with its zone,
// the recordings.
QString runningHeader(const ReportScope &scope, const ReplayResult &replay);
// The document's title.
QString documentTitle();

} // namespace rbu::report
