// The reports written out: as aligned text for a terminal, as CSV files for
// programs, as a workbook for a spreadsheet, as a PDF (pdfreport.h). Each writer renders the rows
// the reports are built as (reportrows.h); the journal comes line by line as the replay finds it,
// the rest once the replay is over.
#pragma once

#include "figures.h"
#include "merge.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <variant>
#include <vector>

namespace rbu::report
{

// What a report covers, as its header says it.
struct ReportScope {
    Period period;
    std::vector<Report> reports; // in the memo's order
    std::vector<Recording> recordings;
    bool wants(Report report) const;
};

// A sink that also writes the reports when the replay is over. `fine` is
// false once a write failed; why() says why.
class ReportWriter : public ReportSink
{
public:
    virtual void finish(const Figures &figures, const ReplayResult &replay) = 0;
    virtual bool fine() const = 0;
    virtual QString why() const = 0;
};

std::unique_ptr<ReportWriter> textWriter(std::FILE *out, const ReportScope &scope);
// One workbook: a sheet a report.
std::unique_ptr<ReportWriter> xlsxWriter(const QString &file, const ReportScope &scope);
// Makes the folder if missing; an error text if a file cannot be created.
std::variant<std::unique_ptr<ReportWriter>, QString> csvWriter(
    const QString &folder, const ReportScope &scope);

// Hands each journal line to several writers.
class FanOut final : public ReportSink
{
public:
    explicit FanOut(std::vector<ReportSink *> sinks) : to(std::move(sinks)) { }
    void journal(const JournalEntry &entry) override
    {
        for (ReportSink *sink : to)
            sink->journal(entry);
    }

private:
    std::vector<ReportSink *> to;
};

} // namespace rbu::report
