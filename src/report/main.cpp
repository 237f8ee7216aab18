// rbu-report: a shift's summary, its batch tickets and the four reports of
// the console's "Отчеты" memo, made from recordings of the console (rbu-sim
// scripts that begin with `startat`), each replayed through the console's own
// logic.
#include "guardedmain.h"
#include "merge.h"
#include "pdfreport.h"
#include "period.h"
#include "scriptfile.h"
#include "version.h"
#include "writers.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

using namespace Qt::StringLiterals;
using namespace rbu::report;

namespace
{

// The exit statuses that the usage text promises: a bad recording, a bad option, a report that
// cannot be written.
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

RECORDING is a recording, a folder whose *.rbu files are recordings, or -
for standard input; a pipe or a FIFO is read as it comes, once. They are
taken in the order they started and may overlap. A recording cut short by a
crash counts up to its last whole line; the report says where it was cut.

Options:
  --from TIME     count from this date and time (inclusive): the local time
                  the recordings show, e.g. 2026-12-15T08:00:00, or with its
                  offset from UTC, 2026-12-15T08:00:00+03:00
  --to TIME       count up to this date and time (exclusive), the same way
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

Without --csv, --pdf or --xlsx the reports go to standard output as text. A
report file is written whole or not at all: an old one stays until the new
one is on the disk.

Exit status: 0 when every recording was read (a recording cut by a crash
counts as read up to its cut); 1 when a file is no recording, cannot be read
or stops at a malformed line (or is damaged), or there is no recording at
all: it is named on standard error and in the report, and the reports are
made from the rest; 2 for a bad option; 3 when a report cannot be written.
)";

struct Options {
    ReportScope scope;
    QByteArrayList recordings; // as their bytes: a name need not be UTF-8
    QString csvFolder;
    QString pdfFile;
    QString xlsxFile;
};

// Exits at once with status 2, before any recording is read or any report file is opened.
[[noreturn]] void badUsage(const QString &what)
{
    std::fprintf(stderr, "rbu-report: %s\nTry 'rbu-report --help'.\n", qPrintable(what));
    std::exit(BadUsage);
}

PeriodBound parseBound(const QString &option, const QString &text)
{
    const auto parsed = parsePeriodBound(text);
    if (const auto *why = std::get_if<QString>(&parsed))
        badUsage(option + u": bad time: "_s + text + *why);
    return std::get<PeriodBound>(parsed);
}

// Takes a comma list such as "journal, alarms". Each word is trimmed before it is matched, and a
// report named twice is kept once.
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

// The raw byte arguments and their decoded copies share an index. Options are matched on the
// decoded text, while recordings keep the bytes they were given. Any argument that does not start
// with "--" is a recording, including "-". A repeated --from, --to, --csv, --pdf or --xlsx keeps
// its last value.
Options parseOptions(const QByteArrayList &raw)
{
    Options options;
    bool optionsEnded = false;
    QStringList arguments;
    for (const QByteArray &argument : raw)
        arguments << QString::fromLocal8Bit(argument);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (optionsEnded || !a.startsWith(u"--")) {
            options.recordings << raw[i];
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
        // The next argument is always taken as the value, even when it starts with "--".
        if (i + 1 >= arguments.size())
            badUsage(a + u" needs a value"_s);
        const QString &value = arguments[++i];
        if ((a == u"--csv" || a == u"--pdf" || a == u"--xlsx") && value.isEmpty())
            badUsage(a + u" needs a name, not an empty one"_s);
        if (a == u"--from")
            options.scope.period.from = parseBound(a, value);
        else if (a == u"--to")
            options.scope.period.to = parseBound(a, value);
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
    // Checked only after every option has been read, so --to may come before --from.
    if (!endsAfterStart(options.scope.period))
        badUsage(u"--to is not later than --from"_s);
    // With no --report, all six reports are used. Otherwise they are sorted, so output follows the
    // order of the Report values and not the order given on the command line.
    if (options.scope.reports.empty())
        options.scope.reports.assign(AllReports.begin(), AllReports.end());
    else
        std::sort(options.scope.reports.begin(), options.scope.reports.end());
    return options;
}

void tell(const QString &what) { std::fprintf(stderr, "rbu-report: %s\n", qPrintable(what)); }

int run(int argc, char **argv)
{
    const rbu::sim::ClosedStreams closed = rbu::sim::holdClosedStreams();
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    Options options = parseOptions(arguments);
    const bool toStandardOutput
        = options.csvFolder.isEmpty() && options.pdfFile.isEmpty() && options.xlsxFile.isEmpty();
    // When the text would go to a closed standard output, the run fails before any recording is
    // read.
    if (toStandardOutput && closed.output) {
        tell(u"cannot write the output: "_s + QString::fromLocal8Bit(std::strerror(EBADF)));
        return SystemFault;
    }

    FoundRecordings found = findRecordings(options.recordings, tell);
    options.scope.recordings = found.recordings;
    for (const RecordingNote &problem : found.problems)
        tell(problem.message);
    for (const QString &remark : found.remarks)
        tell(remark);
    // No recording is no stop: the reports are still made, empty, and the status becomes 1 below.
    if (found.recordings.empty())
        tell(u"no recording to report"_s);

    std::vector<std::unique_ptr<ReportWriter>> writers;
    // The CSV writer opens its folder and journal file here, before the replay, so a folder it
    // cannot make ends the run with status 3 before any work.
    if (!options.csvFolder.isEmpty()) {
        auto csv = csvWriter(options.csvFolder, options.scope);
        if (const auto *why = std::get_if<QString>(&csv)) {
            tell(*why);
            return SystemFault;
        }
        writers.push_back(std::get<std::unique_ptr<ReportWriter>>(std::move(csv)));
    }
    if (!options.pdfFile.isEmpty())
        writers.push_back(pdfWriter(options.pdfFile, options.scope));
    if (!options.xlsxFile.isEmpty())
        writers.push_back(xlsxWriter(options.xlsxFile, options.scope));
    if (toStandardOutput)
        writers.push_back(textWriter(stdout, options.scope));

    // The sinks do not own the writers. FanOut passes each journal line to every writer while the
    // recordings replay.
    std::vector<ReportSink *> sinks;
    sinks.reserve(writers.size());
    for (const auto &w : writers)
        sinks.push_back(w.get());
    FanOut journal(sinks);
    Figures figures;
    ReplayResult replay = mergeRecordings(found, options.scope.period, figures, journal);
    // Problems found while looking for recordings come before the replay's notes. They count as a
    // failure, just as having no recording does.
    replay.notes.insert(replay.notes.begin(), found.problems.begin(), found.problems.end());
    replay.failed = replay.failed || !found.problems.empty() || found.recordings.empty();
    // The finding problems were already told above, so only notes whose message differs from every
    // one of them are printed here.
    for (const RecordingNote &note : replay.notes)
        if (std::find_if(found.problems.begin(), found.problems.end(),
                [&note](const RecordingNote &p) { return p.message == note.message; })
            == found.problems.end())
            tell(note.message);

    int status = replay.failed ? BadRecording : EXIT_SUCCESS;
    // Every writer is finished even after one fails. A write failure turns the status to 3, even
    // over a bad recording's 1.
    for (const auto &w : writers) {
        w->finish(figures, replay);
        if (!w->fine()) {
            // The text writer says only what the system said.
            tell(toStandardOutput ? u"cannot write the output: "_s + w->why() : w->why());
            status = SystemFault;
        }
    }
    return status;
}

} // namespace

// run is wrapped by guardedMain, which is given the program's name and status 3.
int main(int argc, char **argv)
{
    return rbu::sim::guardedMain(
        "rbu-report", SystemFault, [argc, argv] { return run(argc, argv); });
}
