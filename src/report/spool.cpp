/*
 * Keeps report data in temporary files instead of in memory. NumberSpool writes each record as a
 * 32-bit count followed by the raw doubles, and reads them back through a second handle opened on
 * the file's name, so a spool can be read many times. ByteSpool gathers bytes in its buffer,
 * writes them out in blocks, and streams them back from the start. Errors are not thrown: each
 * spool keeps its first failure message for fine() and why().
 */
#include "spool.h"

#include <cstring>

namespace rbu::report
{

using namespace Qt::StringLiterals;

NumberSpool::NumberSpool(const QString &kind) : file(std::make_unique<QTemporaryFile>()), what(kind)
{
    if (!file->open())
        failure = u"cannot make a temporary file for the "_s + what + u": "_s + file->errorString();
}

// A record: its count of numbers, then the numbers as the machine holds them
// (exact, and nothing to convert: a month's alarms are read several times).
void NumberSpool::append(std::span<const double> record)
{
    // With 8-byte doubles, a record of 3 numbers takes 4 + 24 = 28 bytes.
    const auto count = static_cast<quint32>(record.size());
    QByteArray bytes(static_cast<qsizetype>(sizeof count + record.size_bytes()), Qt::Uninitialized);
    std::memcpy(bytes.data(), &count, sizeof count);
    std::memcpy(bytes.data() + sizeof count, record.data(), record.size_bytes());
    if (file->isOpen() && file->write(bytes) != bytes.size() && failure.isEmpty())
        failure = u"the "_s + what + u"' temporary file: "_s + file->errorString();
}

void NumberSpool::forEach(const std::function<void(std::span<const double>)> &visit) const
{
    // The writer is flushed first so that the second handle sees every record; if that fails,
    // nothing is visited.
    if (!file->isOpen() || !file->flush())
        return;
    QFile reader(file->fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return;
    std::vector<double> record;
    quint32 count = 0;
    // Stops at the end of the file or at a record whose numbers are cut short, so a partial last
    // record is never visited.
    while (reader.read(reinterpret_cast<char *>(&count), sizeof count) == sizeof count) {
        record.resize(count);
        const auto bytes = static_cast<qint64>(count) * qint64{sizeof(double)};
        if (reader.read(reinterpret_cast<char *>(record.data()), bytes) != bytes)
            break;
        visit(record);
    }
}

ByteSpool::ByteSpool(const QString &kind) : what(kind)
{
    if (!file.open())
        failure = u"cannot make a temporary file for the "_s + what + u": "_s + file.errorString();
}

void ByteSpool::flush()
{
    const auto size = static_cast<qint64>(buffer.size());
    if (size > 0 && file.isOpen() && file.write(buffer.data(), size) != size && failure.isEmpty())
        failure = u"the "_s + what + u"' temporary file: "_s + file.errorString();
    written += size;
    buffer.clear();
}

// Flushes whatever is still buffered, then rewinds and reads the whole file back in 64 KiB blocks.
void ByteSpool::copyTo(const std::function<void(const char *, std::size_t)> &out)
{
    flush();
    if (!file.isOpen() || !file.seek(0))
        return;
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
        const qint64 got = file.read(block.data(), static_cast<qint64>(block.size()));
        if (got <= 0)
            break;
        out(block.data(), static_cast<std::size_t>(got));
    }
}

} // namespace rbu::report
