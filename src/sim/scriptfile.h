// A script opened for reading, as every program that reads one opens it: a
// file, standard input, a pipe or a FIFO, named by its bytes as the command
// line gave them. A directory is refused; a FIFO that no process writes to
// yet is waited for, after the caller has had a word. A regular file can let
// go of its descriptor between two reads and open again where it stopped, so
// that a program reading thousands of recordings side by side holds one
// descriptor at a time, not thousands.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <variant>

namespace rbu::sim
{

// A file on this machine: two names of one file (a hard link, a symbolic
// link, another spelling, /dev/stdin and the pipe on standard input) give one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
    friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;
};

// Where a file name leads, without opening it; errno's value if nowhere.
std::variant<FileIdentity, int> identityOf(const QByteArray &name);

// A file descriptor, closed with its holder unless it was only lent.
class Descriptor
{
public:
    Descriptor() = default;
    Descriptor(int descriptor, bool owned) : fd(descriptor), owns(owned) { }
    Descriptor(Descriptor &&other) noexcept;
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd; }
    bool owned() const { return owns; }
    void close();

private:
    int fd = -1;
    bool owns = true;
};

class ScriptFile
{
public:
    // How long a FIFO may stay silent before it is taken as not yet written.
    static constexpr int FifoPatienceMs = 200;

    // Opens `name` for reading. A FIFO that has nothing to read within a
    // moment is opened again to wait for its writer, once `beforeWaiting` has
    // been called. Returns errno's value on failure (EISDIR for a directory).
    static std::variant<ScriptFile, int> open(
        const QByteArray &name, const std::function<void()> &beforeWaiting = {});
    // Standard input, not closed with this object.
    static std::variant<ScriptFile, int> standardInput();

    // The descriptor, -1 while parked.
    int descriptor() const { return fd.get(); }
    FileIdentity identity() const { return id; }
    // A pipe, FIFO, terminal or socket: read once, in one pass, and never
    // parked.
    bool isStream() const { return stream; }

    // Reads up to `size` bytes where the last read ended; a parked file is
    // opened first, and must still be the same file. -1 on failure:
    // failure() says why.
    ssize_t read(char *into, std::size_t size);
    QString failure() const;

    // From now on a regular file gives its descriptor back after every read,
    // and the read that follows opens it again. `unread`: so many bytes
    // before where the last read ended are to be read again.
    void park(std::size_t unread = 0);

private:
    ScriptFile(Descriptor descriptor, const QByteArray &name);
    bool reopen();

    Descriptor fd;
    bool stream = false;
    bool parked = false;
    QByteArray name;
    FileIdentity id;
    off_t offset = 0; // where the next read of a parked file begins
    int error = 0;
    bool replaced = false; // a parked file's name now leads elsewhere
};

// Standard input, output and error closed by the caller: a file opened later
// must not take their numbers, or output would be written into a script or a
// report. Each closed one is held open on /dev/null; the caller refuses to
// read or write it as it would have been refused.
struct ClosedStreams {
    bool input = false;
    bool output = false;
};
ClosedStreams holdClosedStreams();

} // namespace rbu::sim
