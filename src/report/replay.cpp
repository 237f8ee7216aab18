/*
 * Finds recordings and replays them together in time order into shared Figures. findRecordings
 * reads only each file's first command to get its start, then sorts by start. replayAll keeps a
 * RecordingReplay for every recording that has started; each reads one line ahead so its next
 * event time is known. The loop always advances whichever is earliest, and lets a not-yet-started
 * recording join when its start comes no later. Every step runs one line through the recording's
 * ScenarioRunner, and the RecordingTally adds it to Figures. Ended alarms are released once no
 * recording still has an open alarm that began before them.
 */
#include "replay.h"

#include "calendar.h"
#include "recording.h"
#include "scenario.h"
#include "scriptreader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// Closes a file descriptor it owns.
class OpenFile
{
public:
    explicit OpenFile(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)),
          error(fd < 0 ? errno : 0)
    {
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const { return fd; }
    QString failure() const { return QString::fromLocal8Bit(std::strerror(error)); }

private:
    int fd;
    int error;
};

RecordingNote fault(const QString &path, const QString &what, const QString &message)
{
    return {path, what, path + u": "_s + message, true};
}

// The first command of a file: a recording begins with `startat`.
std::variant<Recording, RecordingNote> readStart(const QString &path)
{
    // Blank and '#' lines are skipped. The first real command must be startat; any other command,
    // or end of file, makes the file not a recording.
    const OpenFile file(path);
    if (file.get() < 0)
        return fault(path, u"не читается: "_s + file.failure(), file.failure());
    sim::FileScriptReader reader(file.get(), -1);
    std::string raw;
    for (;;) {
        const auto status = reader.next(raw);
        if (status == sim::ScriptReader::Status::Failed)
            return fault(path, u"не читается: "_s + reader.failure(), reader.failure());
        if (status != sim::ScriptReader::Status::Line)
            break;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto [command, argument] = sim::splitWord(line);
        if (command != u"startat")
            break;
        const auto parsed = sim::parseStartAtArgument(argument);
        if (const auto *why = std::get_if<QString>(&parsed))
            return fault(path, u"не запись пульта: "_s + *why, u"not a recording: "_s + *why);
        return Recording{path, Moment::of(std::get<sim::StartAtCommand>(parsed).start)};
    }
    return fault(path, u"не запись пульта: первая команда не startat"_s,
        u"not a recording (its first command is not startat)"_s);
}

int daysInMonth(int year, int month)
{
    constexpr std::array<int, 12> Days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A year divisible by 100 is a leap year only when it is also divisible by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days.at(static_cast<std::size_t>(month - 1));
}

// One recording on its way through the runner. The next line is read ahead,
// so that the merge knows when its event happens before running it.
class RecordingReplay
{
public:
    // Members are built in declaration order: reader uses file's descriptor and tally uses
    // runner's console, so that order must not change.
    RecordingReplay(const Recording &recording, const Period &period, Figures &figures,
        ReportSink &sink, std::FILE *discard)
        : source(recording),
          file(recording.path),
          reader(file.get(), -1),
          runner(QDateTime::fromMSecsSinceEpoch(recording.start.utcMs), QLocale::c(), discard),
          tally(recording.start, runner.console(), figures, sink, period)
    {
        // For a tick, the tally gets recordedMoment, which is set only while step() runs tickAt,
        // so it keeps the recording's own offset. Otherwise the event's wall reading is used.
        runner.afterEach([this](const sim::ScriptEvent &event, const QStringList &journal) {
            if (event.kind == sim::ScriptEvent::Kind::Tick)
                tally.ticked(runner.console(),
                    recordedMoment ? *recordedMoment : Moment::of(event.reading.wall), journal);
            else
                tally.clicked(runner.console(), journal);
        });
        // An unreadable file stops the replay inside the constructor, so done() is already true
        // and replayAll finishes it without stepping.
        if (file.get() < 0)
            stop(fault(source.path, u"не читается: "_s + file.failure(), file.failure()));
        else
            readAhead();
    }

    bool done() const { return finished; }
    // A pending tick happens at its own time. Any other command runs at the tally's current time,
    // so it goes before later ticks of other recordings.
    qint64 nextTime() const { return pendingTick ? pendingTick->moment.utcMs : tally.now().utcMs; }

    void step()
    {
        std::optional<QString> error;
        if (pendingTick) {
            recordedMoment = pendingTick->moment;
            error = runner.tickAt(pendingTick->reading);
            recordedMoment.reset();
        } else {
            error = runner.execute(QString::fromUtf8(raw));
        }
        // A runner error ends this recording as a fault naming the line; the other recordings go
        // on.
        if (error) {
            stop(fault(source.path, u"строка %1: %2"_s.arg(lineNo).arg(*error),
                u"line %1: %2"_s.arg(lineNo).arg(*error)));
            return;
        }
        if (runner.finished()) {
            stop(std::nullopt);
            return;
        }
        readAhead();
    }

    std::optional<qint64> openAlarmSince() const { return tally.openAlarmSince(); }
    std::optional<RecordingNote> takeNote() { return std::exchange(note, std::nullopt); }
    ReplayResult::Span span() const { return {source.path, source.start, tally.now()}; }

private:
    void readAhead()
    {
        pendingTick.reset();
        const auto status = reader.next(raw);
        switch (status) {
        case sim::ScriptReader::Status::End:
            stop(std::nullopt);
            return;
        case sim::ScriptReader::Status::Line:
            ++lineNo;
            // A cut-off line ends the recording with a note that is not a fault, keeping what was
            // counted up to the last whole line.
            if (sim::isCutLine(raw, reader.lineUnended())) {
                const QString where
                    = u"строка %1 оборвана, учтено до %2"_s.arg(lineNo).arg(tally.now().text());
                stop(RecordingNote{source.path, u"запись оборвана: "_s + where,
                    source.path + u": cut off at line %1"_s.arg(lineNo), false});
                return;
            }
            // Empty unless the line is a well-formed tickat; the line then runs through execute()
            // in step().
            pendingTick = readTickAt(raw);
            return;
        case sim::ScriptReader::Status::TooLong:
            ++lineNo;
            // An over-long line or a read failure ends the recording as a fault.
            stop(
                fault(source.path, u"строка %1 длиннее %2 байт"_s.arg(lineNo).arg(sim::LongestLine),
                    u"line %1: longer than %2 bytes"_s.arg(lineNo).arg(sim::LongestLine)));
            return;
        case sim::ScriptReader::Status::Failed:
        case sim::ScriptReader::Status::Interrupted:
            stop(fault(source.path, u"не читается: "_s + reader.failure(), reader.failure()));
            return;
        }
    }

    void stop(std::optional<RecordingNote> why)
    {
        // Marks the replay done, keeps the reason for takeNote() and closes the tally.
        finished = true;
        note = std::move(why);
        tally.finish();
    }

    Recording source;
    OpenFile file;
    sim::FileScriptReader reader;
    sim::ScenarioRunner runner;
    RecordingTally tally;
    std::string raw;
    long long lineNo = 0;
    std::optional<RecordedTick> pendingTick;
    std::optional<Moment> recordedMoment;
    std::optional<RecordingNote> note;
    bool finished = false;
};

// The alarms that ended go out once no alarm still open began before them.
void releaseAlarms(const std::vector<std::unique_ptr<RecordingReplay>> &active, Figures &figures)
{
    // The earliest start among the alarms still open in any active recording, or none when none is
    // open, which lets every ended alarm go out.
    std::optional<qint64> openSince;
    for (const auto &replay : active)
        if (const auto since = replay->openAlarmSince())
            openSince = std::min(openSince.value_or(*since), *since);
    figures.alarms.release(openSince);
}

} // namespace

std::optional<RecordedTick> readTickAt(std::string_view line)
{
    // tickat 2026-12-15T08:00:01.003+03:00 1003, the offset perhaps with :SS.
    // Every character at its place; the digits are read and checked in one
    // go, since this runs for every tick of a month.
    constexpr std::string_view Command = "tickat ";
    constexpr std::size_t ShortWall = 29;
    constexpr std::size_t LongWall = 32;
    constexpr std::size_t MostMonotonicDigits = 15;
    if (!line.starts_with(Command))
        return std::nullopt;
    line.remove_prefix(Command.size());
    // After "tickat " the wall time is 29 characters, with an HH:MM offset, or 32 with HH:MM:SS,
    // and a blank must follow. The size checks keep every index read below inside the line.
    const bool longOffset = line.size() > LongWall && line[LongWall] == ' ';
    if (!longOffset && !(line.size() > ShortWall && line[ShortWall] == ' '))
        return std::nullopt;
    const std::size_t blank = longOffset ? LongWall : ShortWall;
    bool ok = line[4] == '-' && line[7] == '-' && line[10] == 'T' && line[13] == ':'
        && line[16] == ':' && line[19] == '.' && (line[23] == '+' || line[23] == '-')
        && line[26] == ':' && (!longOffset || line[29] == ':');
    const auto digits = [&line, &ok](std::size_t at, std::size_t count) {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            // A non-digit wraps outside 0..9 as an unsigned char and clears ok. The numbers are
            // still built, but ok is checked before any of them is used.
            const auto d = static_cast<unsigned char>(line[i] - '0');
            ok = ok && d <= 9;
            n = n * 10 + d;
        }
        return n;
    };
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    const int hour = digits(11, 2);
    const int minute = digits(14, 2);
    const int second = digits(17, 2);
    const int ms = digits(20, 3);
    const int offsetHours = digits(24, 2);
    const int offsetMinutes = digits(27, 2);
    const int offsetSeconds = longOffset ? digits(30, 2) : 0;
    const std::string_view monotonic = line.substr(blank + 1);
    // At most 15 digits, so the monotonic count cannot overflow qint64.
    if (!ok || monotonic.empty() || monotonic.size() > MostMonotonicDigits)
        return std::nullopt;
    qint64 mono = 0;
    for (const char c : monotonic) {
        const auto d = static_cast<unsigned char>(c - '0');
        if (d > 9)
            return std::nullopt;
        mono = mono * 10 + d;
    }
    // Ranges not caught by the layout check: a day past its month's end, hour 24, offsets beyond
    // 23:59:59.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59
        || offsetSeconds > 59)
        return std::nullopt;
    const int offset
        = (line[23] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60 + offsetSeconds);
    const qint64 localMs
        = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * MsPerDay
        + ((qint64{hour} * 60 + minute) * 60 + second) * 1000 + ms;
    // For 08:00:01.003+03:00, localMs at 08:00:01.003 minus 10 800 000 gives 05:00:01.003 UTC.
    const qint64 utcMs = localMs - qint64{offset} * 1000;
    return RecordedTick{
        {QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, offset), Monotonic{mono}},
        {utcMs, offset}};
}

FoundRecordings findRecordings(const QStringList &arguments)
{
    FoundRecordings found;
    // A recording named twice (itself and its folder, or through a link)
    // is read once: its doses happened once.
    QSet<QString> taken;
    const auto take = [&found, &taken](const QString &path) {
        // A path with no canonical form (a missing file) is not deduplicated; readStart then
        // reports it as unreadable.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (taken.contains(canonical))
                return;
            taken.insert(canonical);
        }
        auto read = readStart(path);
        if (auto *recording = std::get_if<Recording>(&read))
            found.recordings.push_back(std::move(*recording));
        else
            found.problems.push_back(std::get<RecordingNote>(std::move(read)));
    };
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (!info.isDir()) {
            take(argument);
            continue;
        }
        const QDir folder(argument);
        // Only files matching *.rbu directly in the folder, by name; subfolders are not entered.
        for (const QString &name :
            folder.entryList({u"*.rbu"_s}, QDir::Files | QDir::Readable, QDir::Name))
            take(folder.filePath(name));
    }
    // A stable sort, so recordings with equal starts keep the order they were named in.
    std::stable_sort(found.recordings.begin(), found.recordings.end(),
        [](const Recording &a, const Recording &b) { return a.start.utcMs < b.start.utcMs; });
    return found;
}

ReplayResult replayAll(const std::vector<Recording> &recordings, const Period &period,
    Figures &figures, ReportSink &sink)
{
    // The runners' output is written to /dev/null; the "e" mode opens it close-on-exec under
    // glibc.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> discard(
        std::fopen("/dev/null", "we"), &std::fclose);
    ReplayResult result;
    std::vector<std::unique_ptr<RecordingReplay>> active;
    // Only a note marked as a fault sets result.failed; a cut-off recording is noted but not
    // failed. Every finished recording adds its span.
    const auto finish = [&result](RecordingReplay &replay) {
        if (auto note = replay.takeNote()) {
            result.failed = result.failed || note->fault;
            result.notes.push_back(std::move(*note));
        }
        result.spans.push_back(replay.span());
    };
    std::size_t next = 0;
    while (next < recordings.size() || !active.empty()) {
        // The recording that happens first goes on; one that starts before
        // that joins in first. Alone, it goes on to its end.
        if (active.size() == 1 && next == recordings.size() && !active.front()->done()) {
            active.front()->step();
            if (!active.front()->openAlarmSince())
                figures.alarms.release(std::nullopt);
            if (active.front()->done()) {
                finish(*active.front());
                active.clear();
            }
            continue;
        }
        auto first = std::min_element(active.begin(), active.end(),
            [](const auto &a, const auto &b) { return a->nextTime() < b->nextTime(); });
        if (next < recordings.size()
            && (first == active.end() || recordings[next].start.utcMs <= (*first)->nextTime())) {
            auto replay = std::make_unique<RecordingReplay>(
                recordings[next++], period, figures, sink, discard.get());
            // A recording that stops while being built (unreadable or empty) is finished at once
            // and never becomes active.
            if (replay->done())
                finish(*replay);
            else
                active.push_back(std::move(replay));
            continue;
        }
        (*first)->step();
        if ((*first)->done()) {
            finish(**first);
            active.erase(first);
        }
        releaseAlarms(active, figures);
    }
    // After every recording has ended, any alarms still held are released.
    figures.alarms.release(std::nullopt);
    return result;
}

} // namespace rbu::report
