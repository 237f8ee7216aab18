// What a session at the window leaves behind, when asked for: a recording of
// everything the operator and the timer did, as a script rbu-sim replays, and
// a copy of the operational journal. Both go to their files as they happen
// and are synced to the disk at every tick; a write that fails is tried again
// at every tick while the console runs on, and the operator is told once, in
// the status bar's first panel.
#pragma once

#include "console.h"
#include "session/appendfile.h"

#include <QObject>

#include <vector>

namespace rbu::console
{

class TFrmMain;

// A file the window's events are written to.
class SessionFile : public QObject
{
    Q_OBJECT

public:
    SessionFile(AppendFile file, QObject *parent);
    bool failing() const { return file.failing(); }
    // The lines written so far: the number of the line written last.
    long long linesWritten() const { return lineCount; }
    const AppendFile &target() const { return file; }
    // The last try to write what is held back, as the console closes; true
    // when the file has everything (AppendFile::finish).
    bool finish() { return file.finish(); }

signals:
    void failingChanged(bool failing);

protected:
    void write(const QString &text);
    void sync();

private:
    void report(bool written);

    AppendFile file;
    bool failed = false;
    long long lineCount = 0;
};

// The recording: a start line, then every click and double-click the console
// takes (a press from outside the window with a comment naming its client), a
// comment for each click it does not take, and every tick with its two clock
// readings, the monotonic one counted from the console's start.
class Recorder : public SessionFile
{
    Q_OBJECT

public:
    // `started`: the local time the console started at.
    Recorder(AppendFile file, TFrmMain &window, const QDateTime &started);

    // A remark of the console's own, as a comment line that a replay passes
    // over: what an exercise's event is about. Made one line, without
    // control characters.
    void remark(const QString &text);

private:
    void writeHeader(const TFrmMain &window, const QDateTime &started);

    Monotonic startup;
};

// Every journal line as the journal shows it, after a comment line with the
// date and time the console started at.
class JournalCopy : public SessionFile
{
    Q_OBJECT

public:
    JournalCopy(AppendFile file, TFrmMain &window, const QDateTime &started);
};

// Tells the operator, in the status bar, while any of the files cannot be
// written.
void noticeWriteFaults(TFrmMain &window, const std::vector<SessionFile *> &files);

} // namespace rbu::console
