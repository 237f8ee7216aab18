// rbu-report: a shift's summary, its batch tickets and the four reports of
// the console's "Отчеты" memo, made from recordings of the console (rbu-sim
// scripts that begin with `startat`), each replayed through the console's own
// logic.
#include "options.h"
#include "pdfreport.h"
#include "replay.h"
#include "version.h"
#include "writers.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

using namespace Qt::StringLiterals;
using namespace rbu::report;

namespace
{

constexpr int BadRecording = 1;
constexpr int BadUsage = 2;
constexpr int SystemFault = 3;

const char *const Usage = R"(Usage: rbu-report [OPTIONS] RECORDING...
       rbu-report --help | --version

Makes a shift's reports from recordings that the console window made of its
sessions: a summary to sign, the batch tickets, and the four reports of the
console's "Отчеты" memo: the alarms (the empty cement bunker), the components
used, the components by recipe and the operational journal.
Each recording is replayed through the console's own logic, as rbu-sim
replays it.

RECORDING is a recording, or a folder whose *.rbu files are recordings. They
are taken in the order they started and may overlap. A recording cut short
by a crash counts up to its last whole line; the report says where it was cut.

Options:
  --from TIME     count from this local date and time (inclusive),
                  e.g. 2026-12-15T08:00:00
  --to TIME       count up to this local date and time (exclusive)
  --report NAME   summary, batches, alarms, consumption, recipes or journal;
                  may be repeated or given as a list (journal,alarms);
                  default: all six
  --csv DIR       write batches.csv, alarms.csv, consumption.csv,
                  recipes.csv and journal.csv into DIR (made if missing)
  --pdf FILE      write a printable A4 report with charts to FILE
  --xlsx FILE     write a workbook with a sheet a report to FILE
  --help          print this text and exit
  --version       print the version and exit
  --              end of the options

Without --csv or --pdf the reports go to standard output as text.

Exit status: 0 when every recording was read (a recording cut by a crash
counts as read up to its cut); 1 when a file is no recording, cannot be read
or stops at a malformed line: it is named on standard error and in the
report, and the reports are made from the rest; 2 for a bad option; 3 when
a report cannot be written.
)";

struct Options {
    ReportScope scope;
    QStringList recordings;
    QString csvFolder;
    QString pdfFile;
    QString xlsxFile;
};

[[noreturn]] void badUsage(const QString &what)
{
    std::fprintf(stderr, "rbu-report: %s\nTry 'rbu-report --help'.\n", qPrintable(what));
    std::exit(BadUsage);
}

qint64 parseMoment(const QString &option, const QString &text)
{
    const auto parsed = rbu::sim::parseStart(text);
    if (const auto *why = std::get_if<QString>(&parsed))
        badUsage(option + u": bad time: "_s + text + *why);
    return std::get<QDateTime>(parsed).toMSecsSinceEpoch();
}

void addReports(Options &options, const QString &list)
{
    for (const QString &word : list.split(u',')) {
        const auto found = std::find_if(AllReports.begin(), AllReports.end(),
            [&word](Report r) { return reportWord(r) == word.trimmed(); });
        if (found == AllReports.end())
            badUsage(u"--report: no report "_s + word
                + u" (summary, batches, alarms, consumption, recipes or journal)"_s);
        if (!options.scope.wants(*found))
            options.scope.reports.push_back(*found);
    }
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (optionsEnded || !a.startsWith(u"--")) {
            options.recordings << a;
            continue;
        }
        if (a == u"--") {
            optionsEnded = true;
            continue;
        }
        if (a == u"--help") {
            std::fputs(Usage, stdout);
            std::exit(EXIT_SUCCESS);
        }
        if (a == u"--version") {
            std::printf("rbu-report %s\n", rbu::version);
            std::exit(EXIT_SUCCESS);
        }
        const QStringList valued{
            u"--from"_s, u"--to"_s, u"--report"_s, u"--csv"_s, u"--pdf"_s, u"--xlsx"_s};
        if (!valued.contains(a))
            badUsage(u"unknown option: "_s + a);
        if (i + 1 >= arguments.size())
            badUsage(a + u" needs a value"_s);
        const QString &value = arguments[++i];
        if (a == u"--from")
            options.scope.period.fromMs = parseMoment(a, value);
        else if (a == u"--to")
            options.scope.period.toMs = parseMoment(a, value);
        else if (a == u"--report")
            addReports(options, value);
        else if (a == u"--csv")
            options.csvFolder = value;
        else if (a == u"--xlsx")
            options.xlsxFile = value;
        else
            options.pdfFile = value;
    }
    if (options.recordings.isEmpty())
        badUsage(u"no recording given"_s);
    if (options.scope.period.fromMs && options.scope.period.toMs
        && *options.scope.period.toMs <= *options.scope.period.fromMs)
        badUsage(u"--to is not later than --from"_s);
    if (options.scope.reports.empty())
        options.scope.reports.assign(AllReports.begin(), AllReports.end());
    else
        std::sort(options.scope.reports.begin(), options.scope.reports.end());
    return options;
}

int run(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options options = parseOptions(arguments);

    FoundRecordings found = findRecordings(options.recordings);
    options.scope.recordings = found.recordings;
    for (const RecordingNote &problem : found.problems)
        std::fprintf(stderr, "rbu-report: %s\n", qPrintable(problem.message));

    std::vector<std::unique_ptr<ReportWriter>> writers;
    if (!options.csvFolder.isEmpty()) {
        auto csv = csvWriter(options.csvFolder, options.scope);
        if (const auto *why = std::get_if<QString>(&csv)) {
            std::fprintf(stderr, "rbu-report: %s\n", qPrintable(*why));
            return SystemFault;
        }
        writers.push_back(std::get<std::unique_ptr<ReportWriter>>(std::move(csv)));
    }
    if (!options.pdfFile.isEmpty())
        writers.push_back(pdfWriter(options.pdfFile, options.scope));
    if (!options.xlsxFile.isEmpty())
        writers.push_back(xlsxWriter(options.xlsxFile, options.scope));
    if (writers.empty())
        writers.push_back(textWriter(stdout, options.scope));

    std::vector<ReportSink *> sinks;
    sinks.reserve(writers.size());
    for (const auto &w : writers)
        sinks.push_back(w.get());
    FanOut journal(sinks);
    Figures figures;
    ReplayResult replay = replayAll(found.recordings, options.scope.period, figures, journal);
    replay.notes.insert(replay.notes.begin(), found.problems.begin(), found.problems.end());
    replay.failed = replay.failed || !found.problems.empty();
    for (const RecordingNote &note : replay.notes)
        if (std::find_if(found.problems.begin(), found.problems.end(),
                [&note](const RecordingNote &p) { return p.message == note.message; })
            == found.problems.end())
            std::fprintf(stderr, "rbu-report: %s\n", qPrintable(note.message));

    int status = replay.failed ? BadRecording : EXIT_SUCCESS;
    for (const auto &w : writers) {
        w->finish(figures, replay);
        if (!w->fine()) {
            std::fprintf(stderr, "rbu-report: %s\n", qPrintable(w->why()));
            status = SystemFault;
        }
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("rbu-report: out of memory\n", stderr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rbu-report: %s\n", e.what());
    }
    return SystemFault;
}
