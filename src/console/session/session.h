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

#include <optional>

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
};

class Session
{
public:
    // Reads the options, opens the files and reads the script. On a bad
    // option, a file that cannot be opened or a malformed script it says why
    // on standard error and ends the program with status 2.
    static Session fromCommandLine(const QCommandLineParser &parser, const SessionOptions &options);

    // The clock and the locale for the window: the script's while it replays.
    Clock clock() const;
    QLocale locale() const;

    // Starts recording, copying the journal and replaying, as asked.
    void attach(TFrmMain &window);

private:
    std::optional<AppendFile> recordFile;
    std::optional<AppendFile> journalFile;
    std::optional<LoadedScript> script;
    QString scriptName;
    double speed = 1;
    ReplayClock replayClock;
};

} // namespace rbu::console
