/*
 * Gathers recordings named on the command line and grades each one by replaying it through the
 * scenario runner. RecordingGrade connects three parts. A WatchedReader shows every raw line to it
 * before the runner sees it, which is how it catches the opening startat and the presses the
 * console did not take. The runner's afterEach callback passes each event it takes, with its
 * journal, on to GradedRun. Once the replay ends, the reasons a recording cannot be graded are
 * checked in turn, including whether it carries the exercise's settings, and only then is the
 * score finished. Any failure comes back as a RecordingProblem with Russian and English text.
 */
#include "recordings.h"

#include "gradedrun.h"
#include "recording.h"
#include "scenario.h"
#include "scriptfile.h"
#include "scriptreader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

// Hands the runner the lines of a script one at a time, and shows each to a
// watcher first: the grader counts the lines, and reads what the runner
// passes over as a comment (a press the console did not take). The watcher
// may end the script before a line.
class WatchedReader final : public sim::ScriptReader
{
public:
    using Watch = std::function<bool(const std::string &raw, long long lineNo, bool unended)>;
    // The source is held by reference and must outlive this reader.
    WatchedReader(sim::ScriptReader &source, Watch watcher) : in(source), watch(std::move(watcher))
    {
    }

    // Lines that are too long are counted as well, so the numbers match the file's lines, but only
    // whole lines go to the watcher. A false from the watcher ends the script as if the file had
    // ended.
    Status next(std::string &line) override
    {
        const Status status = in.next(line);
        unended = in.lineUnended();
        if (status == Status::Line || status == Status::TooLong)
            ++lineNo;
        if (status == Status::Line && !watch(line, lineNo, unended))
            return Status::End;
        return status;
    }
    QString failure() const override { return in.failure(); }
    // The number of the last line read, used to tie each event to a line of the recording.
    long long line() const { return lineNo; }

private:
    sim::ScriptReader &in;
    Watch watch;
    long long lineNo = 0;
};

// A `set` of the recording's, and whether a tick came before it.
struct SetSeen {
    Setting setting;
    bool afterTick = false;
};

bool same(const Setting &a, const Setting &b) { return a.field == b.field && a.value == b.value; }

// The first place from `from` where the settings stand one after the other.
std::optional<std::size_t> findGroup(
    const std::vector<SetSeen> &seen, std::size_t from, const std::vector<Setting> &group)
{
    // The settings must stand one right after another. For seen A, B, C and group B, C from 0, the
    // match is at 1. The bound stops the comparison at the end of seen.
    for (std::size_t i = from; i + group.size() <= seen.size(); ++i)
        if (std::equal(group.begin(), group.end(), seen.begin() + std::ptrdiff_t(i),
                [](const Setting &s, const SetSeen &r) { return same(s, r.setting); }))
            return i;
    return std::nullopt;
}

QString commands(const std::vector<Setting> &settings)
{
    QStringList list;
    for (const Setting &s : settings)
        list << s.command();
    return list.join(u", "_s);
}

// What of the exercise's start conditions and events the recording does not
// carry: the start's settings before the first tick (after the prelude's
// lines, which come first), each event's settings together, later. In
// Russian for the sheet.
std::optional<QString> missingFromRecording(const Exercise &e, const std::vector<SetSeen> &seen)
{
    // The start's settings must be found in their order, each after the one before. While the
    // exercise has no prelude they must also come before the first tick. Every event is searched
    // from the same point after the start's settings, so the order of events among themselves is
    // not checked.
    std::size_t from = 0;
    for (const Setting &s : e.start.settings) {
        const auto found = std::find_if(
            seen.begin() + std::ptrdiff_t(from), seen.end(), [&s, &e](const SetSeen &r) {
                return same(s, r.setting) && (!r.afterTick || !e.start.prelude.isEmpty());
            });
        // Only the first missing setting is reported.
        if (found == seen.end())
            return u"нет начального условия "_s + s.command();
        from = std::size_t(found - seen.begin()) + 1;
    }
    for (const ExerciseEvent &event : e.events)
        if (!findGroup(seen, from, event.settings))
            return u"нет события (строка %1 упражнения): %2"_s.arg(event.line)
                .arg(commands(event.settings));
    return std::nullopt;
}

// How the window records a press that the console did not take.
constexpr std::string_view NotDelivered = "# not delivered: ";

class RecordingGrade
{
public:
    // The runner starts from fixed values, not the machine's clock or locale.
    RecordingGrade(const Exercise &task, const Recording &read)
        : exercise(task),
          recording(read),
          graded(task),
          runner(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QLocale::c())
    {
        // The callback keeps this, so the object must stay where it was made while the runner
        // runs.
        runner.afterEach([this](const sim::ScriptEvent &event, const QStringList &journal) {
            taken(event, journal);
        });
    }

    std::variant<RunScore, RecordingProblem> run()
    {
        // Opening gives either the file or an errno value.
        auto opened = sim::ScriptFile::open(QFile::encodeName(recording.path));
        if (const int *error = std::get_if<int>(&opened)) {
            const QString why = QString::fromLocal8Bit(std::strerror(*error));
            return problem(u"не читается: "_s + why, why);
        }
        sim::FileScriptReader source(std::get<sim::ScriptFile>(opened));
        WatchedReader reader(
            source, [this](const std::string &raw, long long lineNo, bool unended) {
                return watch(raw, lineNo, unended);
            });
        // Points at the reader on this stack frame. It is used only by taken during runner.run
        // below.
        lines = &reader;
        const auto error = runner.run(reader);
        // Checked before the runner's error, because the watcher ends the script itself when the
        // first command is not startat.
        if (notRecording)
            return problem(u"не запись пульта: первая команда не startat"_s,
                u"not a recording (its first command is not startat)"_s);
        if (error) {
            if (error->kind == sim::ScenarioError::Kind::Input)
                return problem(u"не читается: "_s + error->what, error->what);
            return problem(u"строка %1: %2"_s.arg(error->line).arg(error->what),
                u"line %1: %2"_s.arg(error->line).arg(error->what));
        }
        // No startat came: the file held nothing, or only blank and comment lines.
        if (!startWall)
            return problem(u"не запись пульта: пуста"_s, u"not a recording (it is empty)"_s);
        // Checked only after the replay, since setsSeen is filled by the runner's callbacks.
        if (const auto missing = missingFromRecording(exercise, setsSeen))
            return problem(u"не по упражнению: "_s + *missing,
                u"does not carry the exercise's start conditions and events: "_s + *missing);
        // A recording that holds a startat and nothing after it still needs a start before finish.
        ensureStarted();
        RunScore score = graded.finish();
        score.file = recording.path;
        score.name = recording.name;
        if (const auto cut = runner.cutOffLine())
            score.note = u"запись оборвана на строке %1, оценена до неё"_s.arg(*cut);
        return score;
    }

private:
    RecordingProblem problem(const QString &what, const QString &message) const
    {
        return {recording.path, what, recording.path + u": "_s + message};
    }

    bool watch(const std::string &raw, long long lineNo, bool unended)
    {
        // A cut line is passed on to the runner unchanged.
        if (sim::isCutLine(raw, unended))
            return true;
        if (!startWall)
            return firstCommand(raw, lineNo);
        // Grading starts before a refused press is counted, so the start always comes first.
        ensureStarted();
        if (raw.starts_with(NotDelivered)) {
            const QString press = QString::fromUtf8(raw.substr(NotDelivered.size())).trimmed();
            const auto [command, name] = sim::splitWord(press);
            // Only clicks and double clicks that were not delivered count as refused presses;
            // other commands in such lines are ignored.
            if (command == u"click" || command == u"dblclick")
                graded.refused(runner.console(),
                    command == u"click" ? Press::Kind::Click : Press::Kind::DoubleClick,
                    name.toString(), lineNo);
        }
        return true;
    }

    // A recording begins with `startat`: the moment its clocks count from.
    bool firstCommand(const std::string &raw, long long lineNo)
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and comments may come before startat.
        if (line.isEmpty() || line.startsWith(u'#'))
            return true;
        const auto [command, argument] = sim::splitWord(line);
        if (command != u"startat") {
            notRecording = true;
            return false;
        }
        const auto parsed = sim::parseStartAtArgument(argument);
        // If the argument does not parse, startWall stays unset and the runner reports the error
        // itself.
        if (const auto *start = std::get_if<sim::StartAtCommand>(&parsed)) {
            startWall = start->start;
            startLine = lineNo;
        }
        // A malformed start the runner refuses, with its reason.
        return true;
    }

    void ensureStarted()
    {
        // Does nothing until a startat has been read, and nothing once grading has started.
        if (!graded.started() && startWall)
            graded.start(runner.console(), *startWall, startLine);
    }

    void taken(const sim::ScriptEvent &event, const QStringList &journal)
    {
        ensureStarted();
        // Each set is stored with whether a tick came before it; a tick only marks the sets after
        // it.
        if (event.kind == sim::ScriptEvent::Kind::Set)
            setsSeen.push_back({{event.name, event.value}, tickSeen});
        if (event.kind == sim::ScriptEvent::Kind::Tick)
            tickSeen = true;
        graded.taken(runner.console(), event, journal, lines ? lines->line() : 0);
    }

    const Exercise &exercise;
    const Recording &recording;
    GradedRun graded;
    sim::ScenarioRunner runner;
    const WatchedReader *lines = nullptr;
    bool notRecording = false;
    std::optional<QDateTime> startWall;
    long long startLine = 0;
    std::vector<SetSeen> setsSeen;
    bool tickSeen = false;
};

} // namespace

QString withoutRecordingSuffix(const QString &path)
{
    // The four characters of ".rbu" are cut, and only when the name ends exactly so, case
    // included.
    return path.endsWith(u".rbu"_s) ? path.chopped(4) : path;
}

QString recordingName(const QString &path)
{
    return withoutRecordingSuffix(QFileInfo(path).fileName());
}

FoundRecordings findRecordings(const QStringList &arguments)
{
    FoundRecordings found;
    // A recording named twice (itself and its folder, or through a link) is
    // graded once.
    QSet<QString> taken;
    const auto take = [&found, &taken](const QString &path) {
        // A path that does not exist has no canonical path, so it is not deduplicated; it is
        // listed anyway, and grading later reports it as unreadable.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (taken.contains(canonical))
                return;
            taken.insert(canonical);
        }
        found.recordings.push_back({path, recordingName(path)});
    };
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        // Anything that is not a folder is taken as a recording, whether or not it exists.
        if (!info.isDir()) {
            take(argument);
            continue;
        }
        found.classFolder = true;
        const QDir folder(argument);
        // Only files matching *.rbu are taken, sorted by name. A folder with none is reported as a
        // problem.
        const QStringList names = folder.entryList({u"*.rbu"_s}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            found.problems.push_back({argument, u"в папке нет записей *.rbu"_s,
                argument + u": no *.rbu recordings in the folder"_s});
        for (const QString &name : names)
            take(folder.filePath(name));
    }
    return found;
}

std::variant<RunScore, RecordingProblem> gradeRecording(
    const Exercise &exercise, const Recording &recording)
{
    RecordingGrade grade(exercise, recording);
    return grade.run();
}

} // namespace rbu::grade
