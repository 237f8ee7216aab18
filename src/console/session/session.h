// The options that make a session at the window leave something behind or
// play one back: --record, --journal, --replay. Without them the console
// writes nothing anywhere.
#pragma once

#include "session/appendfile.h"
#include "session/replay.h"
#include "window/frmmain.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QPointer>

#include <optional>
#include <stdexcept>
#include <vector>

namespace rbu::console
{

struct SessionOptions {
    QList<QCommandLineOption> all() const;

    QCommandLineOption record{u"record"_qs,
        u"Record the session to <file> as it happens: a script that rbu-sim <file> replays. "
        "An existing file is kept unless --record-overwrite is given."_qs,
        u"file"_qs};
    QCommandLineOption recordOverwrite{
        u"record-overwrite"_qs, u"Let --record replace a file that exists."_qs};
    QCommandLineOption journal{u"journal"_qs,
        u"Append every journal line to <file> as well (UTF-8), after a comment line with the "
        "date and time of the start."_qs,
        u"file"_qs};
    QCommandLineOption replay{u"replay"_qs,
        u"Play the rbu-sim script <file> in the window, a recording or one written by hand; "
        "the window goes on live at its end."_qs,
        u"file"_qs};
    QCommandLineOption speed{u"speed"_qs,
        u"Replay at <x> times the script's pace, 0.1 to 100, or max: as fast as the window "
        "draws (default 1)."_qs,
        u"x"_qs};
    QCommandLineOption until{u"until"_qs,
        u"Replay as fast as the window draws up to <time>, seconds from the start (95, 95.5) or "
        "a clock time (08:15:30), and stand still there, the input held: Space plays on at "
        "--speed, the Right arrow or N one tick on."_qs,
        u"time"_qs};
};

// A start the session's options refuse: the message for standard error
// (UTF-8, without the program's name) and the exit status.
class SessionRefused : public std::runtime_error
{
public:
    SessionRefused(const QString &message, int exitStatus)
        : std::runtime_error(message.toStdString()), code(exitStatus)
    {
    }
    int status() const { return code; }

private:
    int code;
};

class SessionFile;
class Recorder;

// A session that begins later, when an exercise's trainee begins it
// (exercise/): recorded to `recording` unless --record names a file, its
// `prelude` (none if empty) played first as fast as the window draws. Until
// begin() nothing is written and the window's clock stands at its start.
struct DeferredStart {
    QByteArray recording;
    QByteArray prelude;
};

class Session
{
public:
    // What begin() started, owned by the window.
    struct Begun {
        QDateTime started; // the start the recording names
        Recorder *recorder = nullptr;
        Replayer *prelude = nullptr; // plays once the event loop runs
    };

    // Reads the options, opens the files and reads the script. `arguments`:
    // the command line as the parser read it, in the system's bytes, so that
    // file names are used as given. On a bad option, a file that cannot be
    // opened or a malformed script it throws SessionRefused, and nothing of
    // the session is left open.
    static Session fromCommandLine(const QCommandLineParser &parser, const SessionOptions &options,
        const QByteArrayList &arguments,
        const std::optional<DeferredStart> &deferred = std::nullopt);

    // The clock and the locale for the window: the script's while it replays.
    Clock clock() const;
    QLocale locale() const;

    // Starts recording, copying the journal and replaying, as asked.
    void attach(TFrmMain &window) { begin(window); }
    // The same for a deferred start, when its trainee begins it.
    Begun begin(TFrmMain &window);
    // A deferred start that is never begun: the recording made for it, still
    // empty, is taken away again; a file that was there before stays.
    void discard();
    // The recording's name as given, or the deferred start's; none when
    // nothing is recorded.
    const QString &recordingName() const { return recordingAsGiven; }

    // As the console closes: tries once more to write what the files hold
    // back. Says on standard error what could not be written, and returns the
    // exit status for it (3), or 0.
    int finish();

private:
    struct Written {
        QPointer<SessionFile> file;
        QString what; // "the recording NAME"
    };

    std::optional<AppendFile> recordFile;
    std::optional<AppendFile> journalFile;
    QString recordName;
    QString journalName;
    QString recordingAsGiven;
    QByteArray recordingFile;
    bool recordMade = false; // the recording's file was made for this start
    bool startsLater = false;
    std::vector<Written> written;
    std::optional<LoadedScript> script;
    QString scriptName;
    double speed = 1;
    std::optional<qint64> untilMs;
    ReplayClock replayClock;
};

} // namespace rbu::console
