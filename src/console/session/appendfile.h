// A file the console only ever appends to: the recording of a session and the
// copy of the journal. Each piece goes to the system in one write as soon as
// it is handed over; sync() puts everything on the disk. A write that fails
// (a full disk, a file system gone) keeps what it could not write and tries
// again before the next piece and at every sync, so the file never loses,
// doubles or reorders a byte, and nothing already in it is touched.
#pragma once

#include <QByteArray>
#include <QString>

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

    // Opens or creates `path`; the file, or why not (a sentence about the
    // file, without its name).
    static std::variant<AppendFile, QString> open(const QString &path, Existing existing);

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

    bool failing() const { return !lastError.isEmpty(); }
    // Why the latest write or sync failed; empty while all is well.
    const QString &error() const { return lastError; }
    // Bytes waiting for the file to take them.
    qsizetype heldBack() const { return pending.size(); }
    int descriptor() const { return fd; }

private:
    bool writePending();

    int fd = -1;
    QByteArray pending;
    bool unsynced = false;
    QString lastError;
};

// True when the two paths name the same existing file.
bool sameFile(const QString &a, const QString &b);

} // namespace rbu::console
