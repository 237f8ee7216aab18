/*
 * Turns the session options into a Session and runs it. fromCommandLine checks the options against
 * each other before it opens anything, then reads the replay script, and only after that opens the
 * recording and the journal. The window takes the clock and locale from the session, and then
 * begin() (or attach) hands the open files to a Recorder and a JournalCopy and the script to a
 * Replayer, all owned by the window. finish() reports what the files could not write. A deferred
 * start that is never begun calls discard() instead, which removes the empty recording it made.
 */
#include "session/session.h"

#include "session/recorder.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

// The same statuses that ScriptFault and finish() report: 2 for a bad command line, 3 for a failed
// write.
constexpr int BadUsage = 2;
constexpr int SystemFault = 3;
// "max" maps to 0, which lies outside this range; speedOrFail returns it before the range is
// checked.
constexpr double SlowestReplay = 0.1;
constexpr double FastestReplay = 100;

// What an optional holds, moved out; the optional is left empty.
template <typename T> T takeOut(std::optional<T> &held)
{
    // Precondition: `held` holds a value, or value() throws. The reset is needed because a
    // moved-from optional still reports having one.
    T value = std::move(held).value();
    held.reset();
    return value;
}

[[noreturn]] void fail(const QString &what) { throw SessionRefused(what, BadUsage); }

// A file name for a message, whole.
QString shownName(const QByteArray &name)
{
    return rbu::sim::printableName(name, rbu::sim::Quote::Whole);
}

// The file name an option was given, as its bytes on the command line: the
// last `--name FILE` or `--name=FILE`, as the parser takes the last. The
// parser decodes the bytes, and a name that is not valid UTF-8 would come
// back as another file's name.
QByteArray fileNameOf(const QCommandLineParser &parser, const QCommandLineOption &option,
    const QByteArrayList &arguments)
{
    const QString value = parser.value(option);
    const QByteArray spelled = "--" + option.names().constFirst().toLatin1();
    std::optional<QByteArray> given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray &arg = arguments.at(i);
        if (arg == "--")
            break;
        // `++i` consumes the value, so a value that itself looks like `--record=...` is not read
        // as an option. A trailing `--record` with nothing after it is ignored.
        if (arg == spelled && i + 1 < arguments.size())
            given = arguments.at(++i);
        else if (arg.startsWith(spelled + '='))
            given = arg.sliced(spelled.size() + 1);
    }
    // Short aliases and other spellings are not scanned. Whenever the found bytes do not decode to
    // the parser's value, the decoded value is re-encoded instead.
    if (given && QString::fromLocal8Bit(*given) == value)
        return *given;
    return QFile::encodeName(value);
}

AppendFile openOrFail(const QByteArray &name, AppendFile::Existing existing, const QString &purpose)
{
    auto opened = AppendFile::open(name, existing);
    if (auto *why = std::get_if<QString>(&opened)) {
        // Matches AppendFile's own wording. The hint about --record-overwrite is given only when
        // refusing was what was asked for.
        if (*why == u"it exists already" && existing == AppendFile::Existing::Refuse)
            fail(u"%1 %2: it exists already; --record-overwrite replaces it"_s.arg(
                purpose, shownName(name)));
        fail(u"%1 %2: %3"_s.arg(purpose, shownName(name), *why));
    }
    return std::move(std::get<AppendFile>(opened));
}

double speedOrFail(const QString &text)
{
    if (text == u"max")
        return Replayer::AsFastAsPossible;
    bool ok = false;
    // The C locale makes "0.5" parse whatever the system locale is. The `!(…)` form also rejects
    // NaN. "200" fails; "100" passes.
    const double speed = QLocale::c().toDouble(text, &ok);
    if (!ok || !(speed >= SlowestReplay && speed <= FastestReplay))
        fail(u"bad --speed value: %1 (expected 0.1 to 100, or max)"_s.arg(text));
    return speed;
}

} // namespace

QList<QCommandLineOption> SessionOptions::all() const
{
    return {record, recordOverwrite, journal, replay, speed, until};
}

Session Session::fromCommandLine(const QCommandLineParser &parser, const SessionOptions &options,
    const QByteArrayList &arguments, const std::optional<DeferredStart> &deferred)
{
    Session session;
    session.startsLater = deferred.has_value();
    // The exercise supplies its own prelude and speed, so the user's replay options are refused
    // outright.
    if (deferred) {
        // The exercise plays its own prelude and records its own run.
        for (const QCommandLineOption *replayOption :
            {&options.replay, &options.speed, &options.until})
            if (parser.isSet(*replayOption))
                fail(u"--%1 cannot go with --exercise"_s.arg(replayOption->names().constFirst()));
    }
    const bool givenRecording = parser.isSet(options.record);
    // A deferred start records even without --record, to `deferred->recording`.
    const bool recording = givenRecording || deferred;
    const bool journalling = parser.isSet(options.journal);
    // A deferred start with an empty prelude does not replay, so --speed and --until are refused
    // for it by the checks below.
    const bool replaying
        = parser.isSet(options.replay) || (deferred && !deferred->prelude.isEmpty());
    const QByteArray recordPath = givenRecording ? fileNameOf(parser, options.record, arguments)
        : deferred                               ? deferred->recording
                                                 : QByteArray();
    const QByteArray journalPath = fileNameOf(parser, options.journal, arguments);
    const QByteArray replayPath
        = deferred ? deferred->prelude : fileNameOf(parser, options.replay, arguments);
    // All option checks come before any file is opened, so a refusal leaves nothing open.
    if (parser.isSet(options.recordOverwrite) && !givenRecording)
        fail(u"--record-overwrite without --record"_s);
    if (parser.isSet(options.speed) && !replaying)
        fail(u"--speed without --replay"_s);
    if (parser.isSet(options.until) && !replaying)
        fail(u"--until without --replay"_s);
    if (recording && journalling && sameFile(recordPath, journalPath))
        fail(u"--record and --journal name the same file: "_s + shownName(recordPath));
    if (recording && replaying && sameFile(recordPath, replayPath))
        fail(u"--record and --replay name the same file: "_s + shownName(recordPath));
    if (journalling && replaying && sameFile(journalPath, replayPath))
        fail(u"--journal and --replay name the same file: "_s + shownName(journalPath));

    // The script first: a recording must not empty the file it is read from.
    if (replaying) {
        // A prelude always plays as fast as the window draws; a plain replay defaults to 1.
        session.speed = deferred          ? Replayer::AsFastAsPossible
            : parser.isSet(options.speed) ? speedOrFail(parser.value(options.speed))
                                          : 1;
        auto loaded = loadScript(replayPath, shownName(replayPath));
        if (const auto *fault = std::get_if<ScriptFault>(&loaded))
            throw SessionRefused(fault->message, fault->status);
        session.script = std::move(std::get<LoadedScript>(loaded));
        // The part after the last '/'. With no '/', lastIndexOf gives -1 and the whole name is
        // kept.
        session.scriptName = QFile::decodeName(replayPath.sliced(replayPath.lastIndexOf('/') + 1));
        if (parser.isSet(options.until)) {
            // Converted once here, against this script's clock, so a bad value fails before any
            // file is opened.
            session.untilMs = stopTimeOf(parser.value(options.until), *session.script);
            if (!session.untilMs)
                fail(u"bad --until value: %1 (expected seconds from the start, as 95 or 95.5, or "
                     "a clock time HH:MM:SS)"_s.arg(parser.value(options.until)));
        }
        if (session.script->cutOffLine)
            std::fprintf(stderr,
                "rbu-console: line %lld was cut off before its end: the replay stops before it\n",
                *session.script->cutOffLine);
    }
    // Opened only after the script is read, so that Replace cannot empty a file the script is
    // being read from.
    if (recording) {
        const bool overwrite = parser.isSet(options.recordOverwrite);
        session.recordFile = openOrFail(recordPath,
            overwrite ? AppendFile::Existing::Replace : AppendFile::Existing::Refuse,
            u"cannot record to"_s);
        session.recordName = u"the recording "_s + shownName(recordPath);
        session.recordingAsGiven
            = givenRecording ? parser.value(options.record) : QFile::decodeName(recordPath);
        session.recordingFile = recordPath;
        // With Refuse the open succeeds only on a file it creates. With Replace the file may have
        // existed, so discard() must not remove it.
        session.recordMade = !overwrite;
        // Only the deferred start's file was not named by the user, so only that one is announced.
        if (!givenRecording) {
            std::fprintf(stderr, "rbu-console: recording the exercise to %s\n",
                shownName(recordPath).toUtf8().constData());
            std::fflush(stderr);
        }
    }
    if (journalling) {
        session.journalFile = openOrFail(
            journalPath, AppendFile::Existing::Append, u"cannot write the journal to"_s);
        session.journalName = u"the journal "_s + shownName(journalPath);
    }
    return session;
}

// A deferred start keeps the clock at the console's start until it begins.
Clock Session::clock() const { return script || startsLater ? replayClock.clock() : systemClock(); }

// A replay shows numbers as the script's locale wrote them.
QLocale Session::locale() const { return script ? script->locale : QLocale::system(); }

Session::Begun Session::begin(TFrmMain &window)
{
    Begun begun;
    begun.started = QDateTime::currentDateTime();
    const QDateTime &started = begun.started;
    std::vector<SessionFile *> files;
    // The session files and the replayer are owned by the window.
    if (recordFile) {
        // takeOut empties `recordFile`, so a later discard() finds nothing to remove and a second
        // begin() opens nothing again.
        begun.recorder = new Recorder(takeOut(recordFile), window, started);
        files.push_back(begun.recorder);
        // Held through a QPointer, so finish() skips a file the window has already deleted.
        written.push_back({files.back(), recordName});
    }
    if (journalFile) {
        files.push_back(new JournalCopy(takeOut(journalFile), window, started));
        written.push_back({files.back(), journalName});
    }
    noticeWriteFaults(window, files);
    if (script) {
        auto *replayer = new Replayer(takeOut(script), speed, scriptName, replayClock, window);
        if (untilMs)
            replayer->stopAt(*untilMs);
        // Queued so that play starts only once the event loop runs and the window is up.
        QMetaObject::invokeMethod(replayer, &Replayer::start, Qt::QueuedConnection);
        begun.prelude = replayer;
    } else if (startsLater) {
        // With no prelude, the clock held at the console's start since fromCommandLine goes live
        // now.
        replayClock.goLive();
    }
    return begun;
}

void Session::discard()
{
    if (!recordFile)
        return;
    // Only the file this start made, still empty and still under its name.
    struct stat opened {
    };
    struct stat named {
    };
    // The file counts as ours only if this start created it, the name still leads to the same
    // device and inode, and it is still empty. A file renamed, replaced or written to stays.
    const bool ours = recordMade && ::fstat(recordFile->descriptor(), &opened) == 0
        && ::stat(recordingFile.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino && named.st_size == 0;
    // The session lets go of the file in every case; it is unlinked only when it is ours.
    recordFile.reset();
    if (ours)
        ::unlink(recordingFile.constData());
}

int Session::finish()
{
    int status = 0;
    for (const Written &w : written) {
        // A file that finished writing everything, or is already gone, has nothing to report.
        if (!w.file || w.file->finish())
            continue;
        const AppendFile &file = w.file->target();
        // Bytes given up mean data is lost. Otherwise everything was written, but flushing it to
        // the disk failed.
        const QString message = file.givenUp() > 0
            ? u"%1 is missing its last %2 bytes: %3"_s.arg(w.what)
                  .arg(file.givenUp())
                  .arg(file.error())
            : u"%1 may not be on the disk: %2"_s.arg(w.what, file.error());
        std::fprintf(stderr, "rbu-console: %s\n", message.toUtf8().constData());
        // Every failing file is reported, not only the first; the status stays 3 if any of them
        // failed.
        status = SystemFault;
    }
    std::fflush(stderr);
    return status;
}

} // namespace rbu::console
