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

ScriptFile::ScriptFile(int descriptor, bool ownsIt, const QByteArray &fileName)
    : fd(descriptor), owned(ownsIt), name(fileName)
{
}

std::variant<ScriptFile, int> ScriptFile::open(
    const QByteArray &name, const std::function<void()> &beforeWaiting)
{
    // Opened without waiting, so that a FIFO nobody writes to does not hold
    // the caller up unsaid; then read as any file.
    ScriptFile file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), true, name);
    if (file.fd < 0)
        return errno;
    struct stat info {
    };
    if (::fstat(file.fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISFIFO(info.st_mode) && !readableSoon(file.fd)) {
        if (beforeWaiting)
            beforeWaiting();
        // Opened again, this time waiting for the writer.
        const int waited = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (waited < 0)
            return errno;
        file.close();
        file.fd = waited;
    }
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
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
    ScriptFile file(STDIN_FILENO, false, "/dev/stdin");
    file.id = {info.st_dev, info.st_ino};
    // Standard input is read in one pass whatever it is: it cannot be named
    // again to be opened anew.
    file.stream = true;
    return file;
}

ScriptFile::ScriptFile(ScriptFile &&other) noexcept
    : fd(std::exchange(other.fd, -1)),
      owned(other.owned),
      stream(other.stream),
      parked(other.parked),
      name(std::move(other.name)),
      id(other.id),
      offset(other.offset),
      error(other.error),
      replaced(other.replaced)
{
}

ScriptFile &ScriptFile::operator=(ScriptFile &&other) noexcept
{
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        owned = other.owned;
        stream = other.stream;
        parked = other.parked;
        name = std::move(other.name);
        id = other.id;
        offset = other.offset;
        error = other.error;
        replaced = other.replaced;
    }
    return *this;
}

ScriptFile::~ScriptFile() { close(); }

void ScriptFile::close()
{
    if (fd >= 0 && owned)
        ::close(fd);
    fd = -1;
}

void ScriptFile::park(std::size_t unread)
{
    if (stream || !owned)
        return;
    if (!parked && fd >= 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        offset = at < 0 ? 0 : at;
    }
    offset -= static_cast<off_t>(unread);
    parked = true;
    close();
}

bool ScriptFile::reopen()
{
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = errno;
        close();
        return false;
    }
    if (FileIdentity{info.st_dev, info.st_ino} != id) {
        replaced = true;
        close();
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
            n = ::pread(fd, into, size, offset);
        while (n < 0 && errno == EINTR);
        error = n < 0 ? errno : 0;
        if (n > 0)
            offset += n;
        close();
        return n;
    }
    ssize_t n = 0;
    do
        n = ::read(fd, into, size);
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
