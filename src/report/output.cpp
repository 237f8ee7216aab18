/*
 * A write-only QIODevice that gathers small writes into blocks. The blocks go to a temporary file
 * beside the target, or straight to the target when it exists and is no regular file. The first
 * failure keeps its errno in `error`, and every later write fails. finishWriting flushes, syncs
 * and closes, and putInPlace renames only if nothing failed; otherwise discard removes the
 * temporary file. ReportFiles finishes every file before renaming any.
 */
#include "output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// Writes are gathered into blocks of this size: the PDF writer hands over a
// few bytes at a time.
constexpr std::size_t HeldMost = std::size_t{1} << 16;

// The mode a new file gets from open(2): what the user's mask allows.
mode_t newFileMode()
{
    // umask can only be read by setting it, so it is set back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

ReportFile::ReportFile(QString target, QObject *parent) : QIODevice(parent), name(std::move(target))
{
}

ReportFile::~ReportFile() { discard(); }

bool ReportFile::create()
{
    // A link to a report is left a link: the file it leads to is replaced.
    const QString real = QFileInfo(name).canonicalFilePath();
    // canonicalFilePath is empty when the target does not exist yet; the name is used as given
    // then.
    placed = QFile::encodeName(real.isEmpty() ? name : real);
    const QByteArray &path = placed;
    struct stat existing {
    };
    const bool exists = ::stat(path.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, a FIFO, a terminal: written as a stream, in place.
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    } else {
        const QFileInfo info(name);
        // The target's folder, a dot, its name and ".tmp-" with six characters that mkostemp fills
        // in: "out/r.pdf" gives "out/.r.pdf.tmp-XXXXXX".
        temporary
            = QFile::encodeName(info.dir().filePath(u"."_s + info.fileName())) + ".tmp-XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            temporary.clear();
            return false;
        }
        // mkostemp creates the file 0600. So an existing target's permission bits are carried
        // over, and a new file gets 0666 less the umask.
        if (::fchmod(fd, exists ? existing.st_mode & 07777 : newFileMode()) != 0) {
            error = errno;
            discard();
            return false;
        }
    }
    // Reached with fd below zero only when opening a target that is no regular file failed.
    if (fd < 0) {
        error = errno;
        return false;
    }
    held.reserve(HeldMost);
    // Unbuffered: QIODevice keeps no buffer of its own; held does the gathering.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ReportFile::readData(char *, qint64) { return -1; }

qint64 ReportFile::writeData(const char *data, qint64 size)
{
    if (error != 0)
        return -1;
    const auto bytes = static_cast<std::size_t>(size);
    // If the new bytes would overflow the block, the held ones go out first. A write of a whole
    // block or more then goes out directly rather than being copied. E.g. 60000 bytes held and
    // 10000 new: the 60000 are written and the 10000 held.
    if (held.size() + bytes > HeldMost && !flushHeld())
        return -1;
    if (bytes >= HeldMost)
        return writeOut(data, bytes) ? size : -1;
    held.insert(held.end(), data, data + bytes);
    return size;
}

bool ReportFile::writeOut(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // Interrupted writes are retried and a short write continues where it stopped; a write of
        // zero bytes counts as EIO so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReportFile::flushHeld()
{
    const bool written = writeOut(held.data(), held.size());
    // held is emptied even when the write failed; `error` already marks the file failed.
    held.clear();
    return written;
}

bool ReportFile::finishWriting()
{
    // Any earlier failure, or a file never opened, fails here; EBADF is set only when no other
    // error was recorded.
    if (error != 0 || fd < 0 || !flushHeld()) {
        if (error == 0)
            error = EBADF;
        discard();
        return false;
    }
    // A file system may keep a full disk to itself until the data goes out.
    if (!temporary.isEmpty() && ::fsync(fd) != 0)
        error = errno;
    // close is checked too, since a write error may only be reported there.
    if (::close(std::exchange(fd, -1)) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        discard();
        return false;
    }
    return true;
}

bool ReportFile::putInPlace()
{
    // rename replaces the target in one step, so readers see either the old report or the whole
    // new one.
    if (error == 0 && !temporary.isEmpty()
        && ::rename(temporary.constData(), placed.constData()) != 0)
        error = errno;
    if (error != 0) {
        discard();
        return false;
    }
    // Cleared so that discard, run again by the destructor, leaves the renamed file alone.
    temporary.clear();
    committed = true;
    QIODevice::close();
    return true;
}

void ReportFile::discard()
{
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
    if (!temporary.isEmpty() && !committed)
        ::unlink(temporary.constData());
    temporary.clear();
    if (isOpen())
        QIODevice::close();
}

QString ReportFile::failure() const
{
    return name + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

ReportFile *ReportFiles::add(const QString &target)
{
    auto file = std::make_unique<ReportFile>(target);
    // A file that cannot be created is dropped at once, and its failure is kept in why.
    if (!file->create()) {
        why = file->failure();
        return nullptr;
    }
    files.push_back(std::move(file));
    return files.back().get();
}

bool ReportFiles::commitAll()
{
    // Every file is written and closed before any is renamed. On the first failure all files are
    // destroyed, and their destructors remove the temporary files not yet renamed.
    for (const auto &file : files)
        if (!file->finishWriting()) {
            why = file->failure();
            files.clear();
            return false;
        }
    for (const auto &file : files)
        if (!file->putInPlace()) {
            why = file->failure();
            files.clear();
            return false;
        }
    return true;
}

} // namespace rbu::report
