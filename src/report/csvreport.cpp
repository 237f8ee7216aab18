// The reports as CSV files for programs, one a report: RFC 4180 in UTF-8, a
// header row of the columns' keys, machine forms (kilograms with a point,
// moments in ISO 8601 with their offset, lengths in seconds).
#include "celltext.h"
#include "csv.h"
#include "reportrows.h"
#include "writers.h"

#include "output.h"

#include <QDir>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

using rbu::sim::csvLine;

QString headerLine(const std::vector<Column> &columns)
{
    QStringList keys;
    for (const Column &c : columns)
        keys << c.key;
    return csvLine(keys);
}

QString rowLine(const Row &row)
{
    QStringList fields;
    for (const Cell &cell : row)
        fields << programText(cell);
    return csvLine(fields);
}

class CsvReport final : public ReportWriter
{
public:
    CsvReport(const QString &dir, const ReportScope &reportScope) : folder(dir), scope(reportScope)
    {
    }

    bool open()
    {
        if (!QDir().mkpath(folder)) {
            failure = u"cannot make the folder "_s + folder;
            return false;
        }
        if (scope.wants(Report::Journal)) {
            journalFile = files.add(filePath(Report::Journal));
            if (!journalFile) {
                failure = files.failure();
                return false;
            }
            writeJournal(headerLine(journalColumns()));
        }
        return true;
    }

    void journal(const JournalEntry &entry) override
    {
        if (journalFile)
            writeJournal(rowLine(journalRow(entry)));
    }

    void finish(const Figures &figures, const ReplayResult & /*replay*/) override
    {
        // The summary is for paper and the workbook: its figures stand in the
        // other files.
        for (const Report report : scope.reports)
            if (report != Report::Journal && report != Report::Summary)
                save(report, reportSection(report, figures, scope, {}));
        // Every file in place, or none.
        if (failure.isEmpty() && !files.commitAll())
            failure = files.failure();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    QString filePath(Report report) const
    {
        return QDir(folder).filePath(reportWord(report) + u".csv"_s);
    }

    // A failed write is found when the files are put in place.
    void writeJournal(const QString &text) { journalFile->write(text.toUtf8()); }

    // Row by row: a month has thousands of alarms.
    void save(Report report, const Section &section)
    {
        const Table *table = section.table();
        if (!table)
            return;
        ReportFile *file = files.add(filePath(report));
        if (!file) {
            if (failure.isEmpty())
                failure = files.failure();
            return;
        }
        const auto put = [file](const QString &text) { file->write(text.toUtf8()); };
        put(headerLine(table->columns));
        table->forEachRow([&put](const Row &row) { put(rowLine(row)); });
    }

    QString folder;
    const ReportScope &scope;
    ReportFiles files;
    ReportFile *journalFile = nullptr;
    QString failure;
};

} // namespace

std::variant<std::unique_ptr<ReportWriter>, QString> csvWriter(
    const QString &folder, const ReportScope &scope)
{
    auto writer = std::make_unique<CsvReport>(folder, scope);
    if (!writer->open())
        return writer->why();
    return std::unique_ptr<ReportWriter>(std::move(writer));
}

} // namespace rbu::report
