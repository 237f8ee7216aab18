/*
 * Finds the recordings named on the command line and replays them merged in time order.
 * findRecordings expands folders into their .rbu files and skips any file whose identity was
 * already taken. It opens each file as a RecordingSource, reads it up to its startat, and then
 * orders the sources by start. mergeRecordings keeps a min-heap of Turns: a source enters as a
 * start at its startat time and becomes a RecordingReplay that reads one line ahead. It is then
 * stepped one line per turn and pushed back at the time of its next event until it is done. After
 * each step, the earliest start among the alarms still open is handed to figures.alarms.
 */
#include "merge.h"

#include "recording.h"
#include "scenario.h"
#include "scriptfile.h"
#include "scriptreader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <set>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// The C library's text for an errno value, decoded from the local 8-bit encoding.
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A note marked as a fault (its last field true); the message is prefixed with the path, so path
// "a.rbu" and message "x" give "a.rbu: x".
RecordingNote fault(const QString &path, const QString &what, const QString &message)
{
    return {path, what, path + u": "_s + message, true};
}

// A fault for a file that cannot be read: `why` goes after a fixed prefix into the short text, and
// after the path into the message.
RecordingNote unreadable(const QString &path, const QString &why)
{
    return fault(path, u"не читается: "_s + why, why);
}

// The names in a folder that end in ".rbu" (in any case), hidden ones aside,
// in the order of their bytes; errno's value if it cannot be listed.
std::variant<QByteArrayList, int> recordingNamesIn(const QByteArray &folder)
{
    // closedir runs on every return, including the ones that give errno.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.constData()), &::closedir);
    if (!dir)
        return errno;
    QByteArrayList names;
    // Entries are joined to the folder with exactly one slash: "dir" and "dir/" both give
    // "dir/x.rbu".
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (;;) {
        // readdir returns null both at the end and on failure; errno is cleared before each call
        // so that the check after the loop can tell the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const QByteArray name(static_cast<const char *>(entry->d_name));
        // The suffix is tested on the lowercased name, so "A.RBU" is taken; names starting with a
        // dot, "." and ".." among them, are skipped.
        if (name.startsWith('.') || !name.toLower().endsWith(".rbu"))
            continue;
        // A folder among them is no recording; a link is followed.
        struct stat info {
        };
        const QByteArray path = prefix + name;
        // d_type alone settles plain folders; a link or an unknown type costs a stat, which
        // follows links, and the entry is kept when that stat fails.
        if (entry->d_type == DT_DIR
            || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)))
            continue;
        names.append(path);
    }
    // Since errno is cleared before each readdir, a nonzero value here comes from the last
    // readdir: the listing failed rather than ended.
    if (errno != 0)
        return errno;
    // Sorted by the bytes of the whole path, so the result does not depend on the order the
    // directory returns.
    std::sort(names.begin(), names.end());
    return names;
}

// True only when stat succeeds and the name, links followed, is a directory; a missing name counts
// as no folder.
bool isFolder(const QByteArray &name)
{
    struct stat info {
    };
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// A recording opened and read up to its `startat`, waiting for its turn: a
// file without its descriptor, a stream with what was read of it.
class RecordingSource
{
public:
    // Members are initialized in declaration order: reader is built over file and lines over
    // reader, so file, reader and lines must stay declared in that order.
    RecordingSource(sim::ScriptFile opened, QString name)
        : shown(std::move(name)), file(std::move(opened)), reader(file), lines(reader)
    {
    }
    RecordingSource(const RecordingSource &) = delete;
    RecordingSource &operator=(const RecordingSource &) = delete;
    ~RecordingSource() = default;

    // The first command of a file: a recording begins with `startat`.
    std::optional<RecordingNote> readStart()
    {
        // Blank lines and # comments before the first command are skipped. A first command that is
        // not startat ends the loop and gives the "first command is not startat" fault. So do the
        // end of the file, a cut-off line, and a fault other than an input error.
        for (;;) {
            const auto status = lines.next();
            // A file that cannot be read is reported as unreadable rather than as no recording.
            if (status == sim::ScriptLines::Status::Fault
                && lines.fault().kind == sim::ScenarioError::Kind::Input)
                return unreadable(shown, lines.fault().what);
            if (status != sim::ScriptLines::Status::Line)
                break;
            const QString line
                = QString::fromUtf8(lines.line().data(), qsizetype(lines.line().size())).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const auto [command, argument] = sim::splitWord(line);
            if (command != u"startat")
                break;
            // An argument that does not parse yields a QString reason, which becomes a
            // not-a-recording fault.
            const auto parsed = sim::parseStartAtArgument(argument);
            if (const auto *why = std::get_if<QString>(&parsed))
                return fault(shown, u"не запись пульта: "_s + *why, u"not a recording: "_s + *why);
            start = Moment::of(std::get<sim::StartAtCommand>(parsed).start);
            // The raw startat line is kept so that RecordingReplay can run it first through its
            // own runner.
            startLine.assign(lines.line());
            // Parked only after a good startat; on every fault return the reader is left as it
            // was.
            reader.park();
            return std::nullopt;
        }
        return fault(shown, u"не запись пульта: первая команда не startat"_s,
            u"not a recording (its first command is not startat)"_s);
    }

    QString shown;
    sim::ScriptFile file;
    sim::FileScriptReader reader;
    sim::ScriptLines lines;
    std::string startLine;
    Moment start;
};

// Defined here, where RecordingSource is complete, so that the unique_ptrs in sources can be moved
// and destroyed.
FoundRecordings::FoundRecordings() = default;
FoundRecordings::FoundRecordings(FoundRecordings &&) noexcept = default;
FoundRecordings &FoundRecordings::operator=(FoundRecordings &&) noexcept = default;
FoundRecordings::~FoundRecordings() = default;

namespace
{

// One recording on its way through the runner. The next line is read ahead,
// so that the merge knows when its event happens before running it.
class RecordingReplay
{
public:
    // The runner's clock starts at the recording's start instant, in the C locale; the tally
    // starts at the same moment.
    RecordingReplay(std::unique_ptr<RecordingSource> from, const Period &period, Figures &figures,
        ReportSink &sink)
        : source(std::move(from)),
          runner(QDateTime::fromMSecsSinceEpoch(source->start.utcMs), QLocale::c()),
          tally(source->start, runner.console(), figures, sink, period)
    {
        // Runs after each event the runner handles. A tick is counted at recordedMoment when step
        // has set it, otherwise at the event's wall reading. Every other event counts as a click.
        runner.afterEach([this](const sim::ScriptEvent &event, const QStringList &journal) {
            if (event.kind == sim::ScriptEvent::Kind::Tick)
                tally.ticked(runner.console(),
                    recordedMoment ? *recordedMoment : Moment::of(event.reading.wall), journal);
            else
                tally.clicked(runner.console(), journal);
        });
        // The startat line runs first. If it fails, the replay stops at once with a fault naming
        // the line, so done() is already true when construction returns.
        if (const auto error = runner.runLine(source->startLine))
            stop(fault(source->shown, u"строка %1: %2"_s.arg(source->lines.number()).arg(*error),
                u"line %1: %2"_s.arg(source->lines.number()).arg(*error)));
        else
            readAhead();
    }

    bool done() const { return finished; }
    // The heap key. A pending tick gives its recorded time. A line that is no tick takes the
    // tally's current time, since it happens where the replay already is.
    qint64 nextTime() const { return pendingTick ? pendingTick->utcMs : tally.now().utcMs; }

    // Runs the line read ahead. A tick goes through tickAt, with recordedMoment set only for that
    // call so that the hook counts it at the recorded instant. Any other line is run as text, and
    // an error from either stops the replay with a fault naming the line.
    void step()
    {
        std::optional<QString> error;
        if (pendingTick) {
            recordedMoment = Moment{pendingTick->utcMs, pendingTick->offsetSeconds};
            error = runner.tickAt(pendingTick->reading);
            recordedMoment.reset();
        } else {
            error = runner.runLine(source->lines.line());
        }
        if (error) {
            const long long line = source->lines.number();
            stop(fault(source->shown, u"строка %1: %2"_s.arg(line).arg(*error),
                u"line %1: %2"_s.arg(line).arg(*error)));
            return;
        }
        // Once the runner reports finished, the replay ends without a note and any lines after it
        // stay unread.
        if (runner.finished()) {
            stop(std::nullopt);
            return;
        }
        readAhead();
    }

    std::optional<qint64> openAlarmSince() const { return tally.openAlarmSince(); }
    std::optional<RecordingNote> takeNote() { return std::exchange(note, std::nullopt); }
    ReplayResult::Span span() const { return {source->shown, source->start, tally.now()}; }

private:
    // Reads the next line. End stops the replay with no note. A cut-off line stops it with a note
    // that is no fault, the replay counted up to the tally's current time. A read fault stops it
    // as unreadable or with a line-numbered fault.
    void readAhead()
    {
        pendingTick.reset();
        sim::ScriptLines &lines = source->lines;
        switch (lines.next()) {
        case sim::ScriptLines::Status::End:
            stop(std::nullopt);
            return;
        case sim::ScriptLines::Status::CutOff: {
            const QString where
                = u"строка %1 оборвана, учтено до %2"_s.arg(lines.number()).arg(tally.now().text());
            stop(RecordingNote{source->shown, u"запись оборвана: "_s + where,
                source->shown
                    + u": line %1 was cut off before its end: the replay stops before it"_s.arg(
                        lines.number()),
                false});
            return;
        }
        case sim::ScriptLines::Status::Fault: {
            const sim::ScenarioError &error = lines.fault();
            if (error.kind == sim::ScenarioError::Kind::Input)
                stop(unreadable(source->shown, error.what));
            else
                stop(fault(source->shown, u"строка %1: %2"_s.arg(error.line).arg(error.what),
                    u"line %1: %2"_s.arg(error.line).arg(error.what)));
            return;
        }
        case sim::ScriptLines::Status::Line:
            // A line whose tick reading holds no TickAt leaves pendingTick empty and is run as an
            // ordinary line by step.
            if (const auto tick = sim::readTickAtLine(lines.line()))
                if (const auto *read = std::get_if<sim::TickAt>(&*tick))
                    pendingTick = *read;
            return;
        }
    }

    // Every way out passes here: finished is set, the note replaces any earlier one and the tally
    // is finished.
    void stop(std::optional<RecordingNote> why)
    {
        finished = true;
        note = std::move(why);
        tally.finish();
    }

    std::unique_ptr<RecordingSource> source;
    sim::ScenarioRunner runner;
    RecordingTally tally;
    // The tick read ahead; empty when the next line is no tick.
    std::optional<sim::TickAt> pendingTick;
    // Set only while tickAt runs inside step.
    std::optional<Moment> recordedMoment;
    std::optional<RecordingNote> note;
    bool finished = false;
};

// What comes next in the merge: a recording that starts, or the next event
// of one under way. At one time, a recording that starts goes first; then
// the one that started first, or was found first.
struct Turn {
    qint64 time;
    bool running;
    // The index in found.sources for a start turn, the join position for a running one.
    std::size_t order;
    // Used through std::greater, so the heap pops the smallest. Earlier time wins first. At equal
    // times running false sorts before true, so starts go before events. Then the lower order
    // wins: {100,false,3} comes before {100,true,0}.
    friend bool operator>(const Turn &a, const Turn &b)
    {
        return std::tie(a.time, a.running, a.order) > std::tie(b.time, b.running, b.order);
    }
};

// The starts of the alarms still open, one a recording: the alarms that ended
// are written out once none still open began before them.
class OpenAlarms
{
public:
    // Moves one recording's entry: `known` is the start last entered for it and `now` its current
    // open-alarm start. The old start is removed, the new one inserted, and `known` updated. A
    // multiset, since two recordings may share a start.
    void follow(std::optional<qint64> &known, std::optional<qint64> now)
    {
        if (known == now)
            return;
        if (known)
            starts.erase(starts.find(*known));
        if (now)
            starts.insert(*now);
        known = now;
    }
    // The smallest start still open, or none when no recording holds an open alarm.
    std::optional<qint64> earliest() const
    {
        return starts.empty() ? std::nullopt : std::optional<qint64>(*starts.begin());
    }

private:
    std::multiset<qint64> starts;
};

} // namespace

FoundRecordings findRecordings(
    const QByteArrayList &arguments, const std::function<void(const QString &)> &tell)
{
    FoundRecordings found;
    // A recording named twice (itself and its folder, through a link, or
    // standard input as "-" and /dev/stdin) is read once: its doses happened
    // once.
    std::set<sim::FileIdentity> taken;
    // Handles one name: deduplicates it by file identity, opens it, reads its startat, and files
    // it either as a source or as a problem.
    const auto take = [&found, &taken, &tell](const QByteArray &name) {
        const bool standardInput = name == "-";
        const QString shown = standardInput ? u"-"_s : sim::printableName(name, sim::Quote::Whole);
        // A named file is checked by identity before it is opened; standard input is checked only
        // after opening, once its identity is known.
        if (!standardInput) {
            // Known before it is opened: a FIFO named twice is not waited for twice.
            const auto identity = sim::identityOf(name);
            // A name whose identity cannot be learned is not deduplicated and goes on to be
            // opened.
            if (const auto *id = std::get_if<sim::FileIdentity>(&identity);
                id && !taken.insert(*id).second)
                return;
        }
        // The callback runs when opening must wait for a writer; it reaches the user only if
        // `tell` was given.
        auto opened = standardInput ? sim::ScriptFile::standardInput()
                                    : sim::ScriptFile::open(name, [&tell, &shown] {
                                          if (tell)
                                              tell(u"waiting for a process to write the "
                                                   "recording to "_s
                                                  + shown);
                                      });
        if (const int *error = std::get_if<int>(&opened)) {
            found.problems.push_back(unreadable(shown, systemError(*error)));
            return;
        }
        auto &file = std::get<sim::ScriptFile>(opened);
        // Checked against every file taken so far, so "-" and another name for the same file are
        // read once whichever comes first.
        if (standardInput && !taken.insert(file.identity()).second)
            return;
        auto source = std::make_unique<RecordingSource>(std::move(file), shown);
        // A file whose start cannot be read becomes a problem, not a source.
        if (auto problem = source->readStart()) {
            found.problems.push_back(std::move(*problem));
            return;
        }
        found.sources.push_back(std::move(source));
    };
    for (const QByteArray &argument : arguments) {
        // "-" is never looked up as a folder. Any name that is no folder with links followed, a
        // missing one included, is taken as a file.
        if (argument == "-" || !isFolder(argument)) {
            take(argument);
            continue;
        }
        const QString shown = sim::printableName(argument, sim::Quote::Whole);
        const auto names = recordingNamesIn(argument);
        if (const int *error = std::get_if<int>(&names)) {
            found.problems.push_back(unreadable(shown, systemError(*error)));
            continue;
        }
        // A folder with no .rbu file only gives a remark, not a problem.
        if (std::get<QByteArrayList>(names).isEmpty())
            found.remarks << shown + u": no recording in this folder (no file named *.rbu)"_s;
        for (const QByteArray &name : std::get<QByteArrayList>(names))
            take(name);
    }
    // Stable: recordings with the same start keep the order they were found in, arguments first to
    // last and folder entries by byte order.
    std::stable_sort(found.sources.begin(), found.sources.end(),
        [](const auto &a, const auto &b) { return a->start.utcMs < b->start.utcMs; });
    // recordings mirrors sources entry for entry.
    for (const auto &source : found.sources)
        found.recordings.push_back({source->shown, source->start});
    return found;
}

ReplayResult mergeRecordings(
    FoundRecordings &found, const Period &period, Figures &figures, ReportSink &sink)
{
    ReplayResult result;
    const std::size_t count = found.sources.size();
    // Indexed by source; a slot is filled at its start turn and emptied by finish.
    std::vector<std::unique_ptr<RecordingReplay>> replays(count);
    // For each recording, the start it last entered into OpenAlarms.
    std::vector<std::optional<qint64>> alarmSince(count);
    std::vector<std::size_t> joined(count); // the order in which each began its replay
    std::priority_queue<Turn, std::vector<Turn>, std::greater<>> turns;
    // Each recording enters the heap as a start at its startat time. The sources are sorted by
    // start, so index order agrees with start order.
    for (std::size_t i = 0; i < count; ++i)
        turns.push({found.sources[i]->start.utcMs, false, i});
    OpenAlarms open;
    std::vector<std::size_t> byJoin; // the recording that joined so many-th
    // Collects a replay that is done. Its note, if any, goes into the result, and a fault marks
    // the result failed. Its span is recorded and its open alarm dropped from OpenAlarms. The
    // replay, with the source it owns, is freed.
    const auto finish = [&](std::size_t i) {
        RecordingReplay &replay = *replays[i];
        if (auto note = replay.takeNote()) {
            result.failed = result.failed || note->fault;
            result.notes.push_back(std::move(*note));
        }
        result.spans.push_back(replay.span());
        open.follow(alarmSince[i], std::nullopt);
        replays[i].reset();
    };
    while (!turns.empty()) {
        const Turn turn = turns.top();
        turns.pop();
        std::size_t i = turn.order;
        // A start turn. The source moves into its replay, which runs startat and reads ahead; the
        // join position given here breaks ties between running turns.
        if (!turn.running) {
            replays[i] = std::make_unique<RecordingReplay>(
                std::move(found.sources[i]), period, figures, sink);
            joined[i] = byJoin.size();
            byJoin.push_back(i);
            // A replay can be done at once: startat failed, or nothing usable follows it.
            if (replays[i]->done())
                finish(i);
            else
                turns.push({replays[i]->nextTime(), true, joined[i]});
            continue;
        }
        // For a running turn, order is the join position; byJoin maps it back to the source index.
        i = byJoin[turn.order];
        RecordingReplay &replay = *replays[i];
        replay.step();
        // The open-alarm start is updated after every step, before release is called.
        open.follow(alarmSince[i], replay.openAlarmSince());
        if (replay.done())
            finish(i);
        else
            turns.push({replay.nextTime(), true, joined[i]});
        // After each step, figures.alarms gets the earliest start still open, or none when no
        // alarm is open; start turns do not call it.
        figures.alarms.release(open.earliest());
    }
    // After the last turn nothing is open, so release gets none.
    figures.alarms.release(std::nullopt);
    // The moved-from sources are cleared, so found keeps only its lists.
    found.sources.clear();
    return result;
}

} // namespace rbu::report
