// rbu-grade: grades recordings of the console (rbu-console --record) against
// an exercise, each replayed through the console's own logic, and writes a
// score sheet for each.
#include "exercise.h"
#include "guardedmain.h"
#include "pdfsheet.h"
#include "recordings.h"
#include "sheet.h"
#include "version.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

using namespace Qt::StringLiterals;
using namespace rbu::grade;

namespace
{

// Exit statuses as the usage text describes them; 0 is EXIT_SUCCESS.
constexpr int NotPassed = 1;
constexpr int BadUsage = 2;
constexpr int SystemFault = 3;

const char *const Usage = R"(Usage: rbu-grade [OPTIONS] EXERCISE.toml RECORDING...
       rbu-grade --help | --version

Grades recordings that the console window made of its sessions against an
exercise: each recording is replayed
through the console's own logic, and each criterion of the exercise is
measured on the plant's facts and the console's state after every click and
tick. Writes a score sheet a recording: what was measured for each
criterion, the target, the points, the moment it refers to, the total, the
mark, passed or not, and the mistakes on the run's time line with the
command that replays the run to each.

RECORDING is a recording, or a folder whose *.rbu files are recordings: a
class, graded into a class table with one row a trainee. A recording cut
short by a crash is graded up to its cut.

Options:
  --expert FILE   grade FILE, an expert's recording, too: its figure beside
                  each criterion and its row in the class table
  --csv DIR       write criteria.csv (a row a recording and criterion) and
                  class.csv (a row a recording) into DIR (made if missing)
  --json FILE     write the sheets as JSON to FILE
  --pdf FILE      write the sheets as a printable A4 PDF to FILE
  --help          print this text and exit
  --version       print the version and exit
  --              end of the options

Without --csv, --json or --pdf the sheets go to standard output as text.
The exercise file's format is described in rbu-grade(1).

Exit status: 0 when every recording passed; 1 when one did not, or could
not be graded (it is named on standard error and on the sheets); 2 for an
error in the exercise (EXERCISE:LINE: WHAT) or the options; 3 when a sheet
cannot be written.
)";

struct Options {
    QString exercise;
    QStringList recordings;
    QString expert;
    QString csvFolder;
    QString jsonFile;
    QString pdfFile;
};

// Prints the problem and a hint to standard error and exits with BadUsage; it never returns.
[[noreturn]] void badUsage(const QString &what)
{
    std::fprintf(stderr, "rbu-grade: %s\nTry 'rbu-grade --help'.\n", qPrintable(what));
    std::exit(BadUsage);
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    QStringList operands;
    bool optionsEnded = false;
    // Index 0, the program's name, is skipped. An argument not starting with "--" is an operand,
    // so "-x" is one too, and after "--" every argument is.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (optionsEnded || !a.startsWith(u"--")) {
            operands << a;
            continue;
        }
        if (a == u"--") {
            optionsEnded = true;
            continue;
        }
        // --help and --version exit at once, before later arguments are checked; a failed write
        // exits with SystemFault.
        if (a == u"--help") {
            if (std::fputs(Usage, stdout) < 0 || std::fflush(stdout) != 0)
                std::exit(SystemFault);
            std::exit(EXIT_SUCCESS);
        }
        if (a == u"--version") {
            if (std::printf("rbu-grade %s\n", rbu::version) < 0 || std::fflush(stdout) != 0)
                std::exit(SystemFault);
            std::exit(EXIT_SUCCESS);
        }
        // Each valued option takes the next argument, which may itself start with "--" but must
        // not be empty. Because empty values are refused, a field that is already set is never
        // empty, which is how a repeated option is detected.
        const std::array<std::pair<QStringView, QString Options::*>, 4> valued{{
            {u"--expert", &Options::expert},
            {u"--csv", &Options::csvFolder},
            {u"--json", &Options::jsonFile},
            {u"--pdf", &Options::pdfFile},
        }};
        const auto option = std::find_if(
            valued.begin(), valued.end(), [&a](const auto &v) { return v.first == a; });
        if (option == valued.end())
            badUsage(u"unknown option: "_s + a);
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            badUsage(a + u" needs a value"_s);
        if (!(options.*(option->second)).isEmpty())
            badUsage(a + u" given twice"_s);
        options.*(option->second) = arguments[++i];
    }
    if (operands.isEmpty())
        badUsage(u"no exercise given"_s);
    // The first operand is the exercise; every other operand is a recording, and there must be at
    // least one.
    options.exercise = operands.takeFirst();
    if (operands.isEmpty())
        badUsage(u"no recording given"_s);
    options.recordings = operands;
    return options;
}

void complain(const QString &message)
{
    std::fprintf(stderr, "rbu-grade: %s\n", qPrintable(message));
}

// The expert's run, or the status to stop with.
std::variant<RunScore, int> gradeExpert(const Exercise &exercise, const QString &path)
{
    const FoundRecordings found = findRecordings({path});
    // --expert needs exactly one recording file, not a folder. Any problem with it stops the
    // program with BadUsage before the other recordings are graded.
    if (found.classFolder || found.recordings.size() != 1) {
        complain(u"--expert: "_s + path + u" is no recording file"_s);
        return BadUsage;
    }
    auto graded = gradeRecording(exercise, found.recordings.front());
    if (const auto *problem = std::get_if<RecordingProblem>(&graded)) {
        complain(u"--expert: "_s + problem->message);
        return BadUsage;
    }
    return std::get<RunScore>(std::move(graded));
}

bool writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // True only if every byte was written and the flush succeeded.
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

int run(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options options = parseOptions(arguments);

    const auto read = readExercise(options.exercise);
    if (const auto *error = std::get_if<ExerciseError>(&read)) {
        // An exercise error goes to standard error in the EXERCISE:LINE: WHAT form, with status 2.
        std::fprintf(stderr, "%s\n", qPrintable(error->message(options.exercise)));
        return BadUsage;
    }
    const Exercise &exercise = std::get<Exercise>(read);

    Grading grading{exercise, {}, {}, {}, false};
    if (!options.expert.isEmpty()) {
        auto expert = gradeExpert(exercise, options.expert);
        if (const int *status = std::get_if<int>(&expert))
            return *status;
        grading.expert = std::get<RunScore>(std::move(expert));
    }

    FoundRecordings found = findRecordings(options.recordings);
    // Problems met while finding recordings come first, followed by the recordings that could not
    // be graded.
    grading.problems = std::move(found.problems);
    for (const Recording &recording : found.recordings) {
        auto graded = gradeRecording(exercise, recording);
        if (auto *score = std::get_if<RunScore>(&graded)) {
            // A score with a note is still kept; the note only goes to standard error.
            if (!score->note.isEmpty())
                complain(recording.path + u": "_s + score->note);
            grading.runs.push_back(std::move(*score));
        } else {
            grading.problems.push_back(std::get<RecordingProblem>(std::move(graded)));
        }
    }
    for (const RecordingProblem &problem : grading.problems)
        complain(problem.message);
    // A class table is made for a folder, or for more than one recording, counting those that
    // could not be graded.
    grading.classTable = found.classFolder || grading.runs.size() + grading.problems.size() > 1;

    // Status 1 when any recording could not be graded or any run did not pass.
    int status = grading.problems.empty()
            && std::all_of(grading.runs.begin(), grading.runs.end(),
                [](const RunScore &r) { return r.passed; })
        ? EXIT_SUCCESS
        : NotPassed;
    // Any failed write sets SystemFault, which replaces 1, and every requested output is still
    // attempted.
    const auto fault = [&status](const std::optional<QString> &why) {
        if (why) {
            complain(*why);
            status = SystemFault;
        }
    };
    if (!options.csvFolder.isEmpty())
        fault(writeCsv(options.csvFolder, grading));
    if (!options.jsonFile.isEmpty())
        fault(writeJson(options.jsonFile, grading));
    if (!options.pdfFile.isEmpty())
        fault(writePdf(options.pdfFile, grading));
    // Text goes to standard output only when no CSV, JSON or PDF output was asked for.
    if (options.csvFolder.isEmpty() && options.jsonFile.isEmpty() && options.pdfFile.isEmpty()
        && !writeOut(textSheets(grading)))
        fault(u"standard output: "_s + QString::fromLocal8Bit(std::strerror(errno)));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    return rbu::sim::guardedMain(
        "rbu-grade", SystemFault, [argc, argv] { return run(argc, argv); });
}
