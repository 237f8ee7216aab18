#include "session/appendfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A new file's name is on the disk only once its folder is synced too.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

std::variant<AppendFile, QString> AppendFile::open(const QString &path, Existing existing)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {
    };
    const bool exists = ::stat(name.constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return u"it is a folder"_s;
    if (exists && existing == Existing::Refuse)
        return u"it exists already"_s;

    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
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
    if (fd < 0)
        return errno == EEXIST ? u"it exists already"_s : systemError(errno);
    if (!exists)
        syncFolderOf(path);
    return AppendFile(fd);
}

AppendFile::AppendFile(int descriptor) : fd(descriptor) { }

AppendFile::AppendFile(AppendFile &&other) noexcept
    : fd(std::exchange(other.fd, -1)),
      pending(std::move(other.pending)),
      unsynced(other.unsynced),
      lastError(std::move(other.lastError))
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
        pending.remove(0, static_cast<qsizetype>(written));
        unsynced = true;
    }
    lastError.clear();
    return true;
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

bool sameFile(const QString &a, const QString &b)
{
    struct stat first {
    };
    struct stat second {
    };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace rbu::console
