#include "session/appendfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

// Symbolic links followed at most, as the system follows them.
constexpr int MostLinks = 40;

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QByteArray folderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return "."_ba;
    return slash == 0 ? "/"_ba : name.first(slash);
}

QByteArray baseOf(const QByteArray &name) { return name.sliced(name.lastIndexOf('/') + 1); }

// A new file's name is on the disk only once its folder is synced too.
void syncFolderOf(const QByteArray &name)
{
    const int dir = ::open(folderOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

// Whether a regular file's last byte is a line end (an empty file, or one
// that cannot be read, counts). The file is open for writing only.
bool endsOnLine(const QByteArray &name, const struct stat &status)
{
    if (!S_ISREG(status.st_mode) || status.st_size == 0)
        return true;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    char last = '\n';
    const bool read = ::pread(fd, &last, 1, status.st_size - 1) == 1;
    ::close(fd);
    return !read || last == '\n';
}

QByteArray realPath(const QByteArray &name)
{
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(name.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

// What a name stands for: an existing file by its device and inode; a file
// yet to be made (at the end of its symbolic links) by the real path of its
// folder and its own name.
QByteArray identityOf(QByteArray name)
{
    for (int links = 0; links < MostLinks; ++links) {
        struct stat status {
        };
        if (::stat(name.constData(), &status) == 0)
            return "file " + QByteArray::number(qulonglong(status.st_dev)) + ' '
                + QByteArray::number(qulonglong(status.st_ino));
        if (::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(name.constData(), target.data(), PATH_MAX);
            if (length <= 0)
                break;
            target.truncate(length);
            name = target.startsWith('/') ? target : folderOf(name) + '/' + target;
            continue;
        }
        const QByteArray folder = realPath(folderOf(name));
        if (!folder.isEmpty())
            return "new " + folder + '/' + baseOf(name);
        break;
    }
    return "name " + name;
}

} // namespace

std::variant<AppendFile, QString> AppendFile::open(const QByteArray &name, Existing existing)
{
    struct stat status {
    };
    const bool exists = ::stat(name.constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return u"it is a folder"_s;
    if (exists && existing == Existing::Refuse)
        return u"it exists already"_s;

    // Without waiting: a FIFO that no one reads would hold the start up.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    if (existing == Existing::Refuse)
        flags |= O_EXCL;
    // A special file such as /dev/null cannot be emptied, and needs not be.
    if (existing == Existing::Replace && exists && S_ISREG(status.st_mode))
        flags |= O_TRUNC;
    constexpr mode_t ReadWriteForOwnerReadForAll = 0644;
    int fd = -1;
    do
        fd = ::open(name.constData(), flags, ReadWriteForOwnerReadForAll);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO && exists && S_ISFIFO(status.st_mode))
        return u"it is a FIFO that no process reads"_s;
    if (fd < 0)
        return errno == EEXIST ? u"it exists already"_s : systemError(errno);
    if (!exists)
        syncFolderOf(name);
    AppendFile file(fd);
    if (existing == Existing::Append && ::fstat(fd, &status) == 0 && !endsOnLine(name, status))
        file.pending = "\n"_ba;
    return file;
}

AppendFile::AppendFile(int descriptor) : fd(descriptor) { }

AppendFile::AppendFile(AppendFile &&other) noexcept
    : fd(std::exchange(other.fd, -1)),
      pending(std::move(other.pending)),
      unsynced(other.unsynced),
      lastError(std::move(other.lastError)),
      unfinishedLineAt(other.unfinishedLineAt),
      writtenEnd(other.writtenEnd),
      pendingInsideLine(other.pendingInsideLine),
      lost(other.lost)
{
}

AppendFile &AppendFile::operator=(AppendFile &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
        pending = std::move(other.pending);
        unsynced = other.unsynced;
        lastError = std::move(other.lastError);
        unfinishedLineAt = other.unfinishedLineAt;
        writtenEnd = other.writtenEnd;
        pendingInsideLine = other.pendingInsideLine;
        lost = other.lost;
    }
    return *this;
}

AppendFile::~AppendFile()
{
    if (fd < 0)
        return;
    sync();
    ::close(fd);
}

bool AppendFile::append(const QByteArray &bytes)
{
    pending += bytes;
    return writePending();
}

bool AppendFile::writePending()
{
    while (!pending.isEmpty()) {
        const ssize_t written
            = ::write(fd, pending.constData(), static_cast<std::size_t>(pending.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error cannot go on either.
            lastError = systemError(written < 0 ? errno : ENOSPC);
            return false;
        }
        noteWritten(static_cast<qsizetype>(written));
        pending.remove(0, static_cast<qsizetype>(written));
        unsynced = true;
    }
    lastError.clear();
    return true;
}

// Keeps track of where a line only partly written begins, for finish().
void AppendFile::noteWritten(qsizetype written)
{
    const off_t end = ::lseek(fd, 0, SEEK_CUR); // a pipe has no place: -1
    const qsizetype lastLineEnd = QByteArrayView(pending).first(written).lastIndexOf('\n');
    // Unknown on a pipe, and once another writer's bytes came between two
    // pieces of one line.
    const bool unbroken = end >= 0
        && (lastLineEnd >= 0 || !pendingInsideLine
            || end - static_cast<off_t>(written) == writtenEnd);
    if (!unbroken)
        unfinishedLineAt = -1;
    else if (lastLineEnd >= 0)
        unfinishedLineAt = end - static_cast<off_t>(written - lastLineEnd - 1);
    else if (!pendingInsideLine)
        unfinishedLineAt = end - static_cast<off_t>(written);
    writtenEnd = end;
    pendingInsideLine = pending.at(written - 1) != '\n';
}

bool AppendFile::sync()
{
    if (!writePending())
        return false;
    if (!std::exchange(unsynced, false))
        return true;
    // A pipe or a terminal has no disk to put anything on.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        lastError = systemError(errno);
        unsynced = true;
        return false;
    }
    return true;
}

bool AppendFile::finish()
{
    if (sync())
        return true;
    lost += pending.size();
    pending.clear();
    unsynced = false;
    struct stat status {
    };
    if (pendingInsideLine && unfinishedLineAt >= 0 && unfinishedLineAt < writtenEnd
        && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == writtenEnd
        && ::ftruncate(fd, unfinishedLineAt) == 0) {
        lost += static_cast<qsizetype>(writtenEnd - unfinishedLineAt);
        writtenEnd = unfinishedLineAt;
        pendingInsideLine = false;
        ::fdatasync(fd);
    }
    return false;
}

bool sameFile(const QByteArray &a, const QByteArray &b) { return identityOf(a) == identityOf(b); }

} // namespace rbu::console
