#include "scriptfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

// Whether a pipe or FIFO has something to read (or its writer has gone)
// within a moment: a pipe from a running program has, a FIFO that no program
// has opened yet has not.
bool readableSoon(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&watched, 1, ScriptFile::FifoPatienceMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool isStreamMode(mode_t mode) { return !S_ISREG(mode) && !S_ISBLK(mode); }

} // namespace

std::variant<FileIdentity, int> identityOf(const QByteArray &name)
{
    struct stat info {
    };
    if (::stat(name.constData(), &info) != 0)
        return errno;
    return FileIdentity{info.st_dev, info.st_ino};
}

Descriptor::Descriptor(Descriptor &&other) noexcept
    : fd(std::exchange(other.fd, -1)), owns(other.owns)
{
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        owns = other.owns;
    }
    return *this;
}

void Descriptor::close()
{
    if (fd >= 0 && owns)
        ::close(fd);
    fd = -1;
}

ScriptFile::ScriptFile(Descriptor descriptor, const QByteArray &fileName)
    : fd(std::move(descriptor)), name(fileName)
{
}

std::variant<ScriptFile, int> ScriptFile::open(
    const QByteArray &name, const std::function<void()> &beforeWaiting)
{
    // Opened without waiting, so that a FIFO nobody writes to does not hold
    // the caller up unsaid; then read as any file.
    ScriptFile file(
        Descriptor(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), true), name);
    if (file.descriptor() < 0)
        return errno;
    struct stat info {
    };
    if (::fstat(file.descriptor(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISFIFO(info.st_mode) && !readableSoon(file.descriptor())) {
        if (beforeWaiting)
            beforeWaiting();
        // Opened again, this time waiting for the writer.
        Descriptor waited(::open(name.constData(), O_RDONLY | O_CLOEXEC), true);
        if (waited.get() < 0)
            return errno;
        file.fd = std::move(waited);
    }
    ::fcntl(file.descriptor(), F_SETFL, ::fcntl(file.descriptor(), F_GETFL) & ~O_NONBLOCK);
    file.id = {info.st_dev, info.st_ino};
    file.stream = isStreamMode(info.st_mode);
    return file;
}

std::variant<ScriptFile, int> ScriptFile::standardInput()
{
    struct stat info {
    };
    if (::fstat(STDIN_FILENO, &info) != 0)
        return errno;
    ScriptFile file(Descriptor(STDIN_FILENO, false), "/dev/stdin");
    file.id = {info.st_dev, info.st_ino};
    // Standard input is read in one pass whatever it is: it cannot be named
    // again to be opened anew.
    file.stream = true;
    return file;
}

void ScriptFile::park(std::size_t unread)
{
    if (stream || !fd.owned())
        return;
    if (!parked && fd.get() >= 0) {
        const off_t at = ::lseek(fd.get(), 0, SEEK_CUR);
        offset = at < 0 ? 0 : at;
    }
    offset -= static_cast<off_t>(unread);
    parked = true;
    fd.close();
}

bool ScriptFile::reopen()
{
    fd = Descriptor(::open(name.constData(), O_RDONLY | O_CLOEXEC), true);
    struct stat info {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error = errno;
        fd.close();
        return false;
    }
    if (FileIdentity{info.st_dev, info.st_ino} != id) {
        replaced = true;
        fd.close();
        return false;
    }
    return true;
}

ssize_t ScriptFile::read(char *into, std::size_t size)
{
    if (parked) {
        if (!reopen())
            return -1;
        ssize_t n = 0;
        do
            n = ::pread(fd.get(), into, size, offset);
        while (n < 0 && errno == EINTR);
        error = n < 0 ? errno : 0;
        if (n > 0)
            offset += n;
        fd.close();
        return n;
    }
    ssize_t n = 0;
    do
        n = ::read(fd.get(), into, size);
    while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    return n;
}

QString ScriptFile::failure() const
{
    if (replaced)
        return u"the file was replaced while it was read"_s;
    return QString::fromLocal8Bit(std::strerror(error));
}

ClosedStreams holdClosedStreams()
{
    ClosedStreams closed;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed.input = closed.input || fd == STDIN_FILENO;
        closed.output = closed.output || fd == STDOUT_FILENO;
        // Opened in order, the lowest free number is the one closed.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held != fd && held >= 0)
            ::close(held);
    }
    return closed;
}

} // namespace rbu::sim
