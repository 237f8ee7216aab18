// A file the console only ever appends to: the recording of a session and the
// copy of the journal. Each piece goes to the system in one write as soon as
// it is handed over; sync() puts everything on the disk. A write that fails
// (a full disk, a file system gone) keeps what it could not write and tries
// again before the next piece and at every sync, so the file never loses,
// doubles or reorders a byte, and nothing already in it is touched.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <variant>

namespace rbu::console
{

class AppendFile
{
public:
    enum class Existing {
        Refuse, // an existing file is an error
        Replace, // an existing file is emptied first
        Append, // an existing file is appended to
    };

    // Opens or creates the file `name` (its bytes, as the file system has
    // them); the file, or why not (a sentence about the file, without its
    // name). Nothing waits: a FIFO that no process reads is refused. An
    // existing file appended to that does not end on a line end (a run before
    // ended on a full disk) gets one first, so each run starts on a line of
    // its own.
    static std::variant<AppendFile, QString> open(const QByteArray &name, Existing existing);

    // Takes over an open descriptor: for tests, on a pipe or a special file.
    explicit AppendFile(int descriptor);
    AppendFile(AppendFile &&other) noexcept;
    AppendFile &operator=(AppendFile &&other) noexcept;
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;
    ~AppendFile();

    // Appends after everything handed over before. True when all of it is
    // with the system now.
    bool append(const QByteArray &bytes);
    // Writes what is held back and asks the system to put the file on the
    // disk. True when both worked.
    bool sync();
    // The last try before the file is closed: writes what is held back and
    // syncs. What still cannot be written is given up; if the file then ends
    // inside a line of this run and no one wrote after it, that piece of the
    // line is taken away again, so the file ends on a whole line (and never
    // inside a character). True when everything reached the file.
    bool finish();
    // Bytes that finish() gave up, the piece taken away included.
    qsizetype givenUp() const { return lost; }

    bool failing() const { return !lastError.isEmpty(); }
    // Why the latest write or sync failed; empty while all is well.
    const QString &error() const { return lastError; }
    // Bytes waiting for the file to take them.
    qsizetype heldBack() const { return pending.size(); }
    int descriptor() const { return fd; }

private:
    bool writePending();

    void noteWritten(qsizetype written);

    int fd = -1;
    QByteArray pending;
    bool unsynced = false;
    QString lastError;
    // Where the line that `pending` ends went on writing begins in the file,
    // when it went there unbroken (-1: unknown); where this file's last write
    // ended; whether `pending` begins inside a line.
    off_t unfinishedLineAt = -1;
    off_t writtenEnd = -1;
    bool pendingInsideLine = false;
    qsizetype lost = 0;
};

// True when the two names stand for one file, however spelled: relative or
// absolute, through symbolic links, existing or yet to be made.
bool sameFile(const QByteArray &a, const QByteArray &b);

} // namespace rbu::console
