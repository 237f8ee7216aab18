/*
 * Keeps journal entries in a temporary file as a binary head followed by the message's UTF-8
 * bytes, gathering them in memory and writing them in chunks of at least 64 KiB. append packs each
 * entry into the pending buffer. flush writes that buffer out and keeps the first write error.
 * forEachRow flushes, rewinds, reads every head and message back in the order written, and hands
 * each rebuilt entry to the visitor as a journal row.
 */
#include "journalspool.h"

#include "reportrows.h"

#include <QStringEncoder>

#include <cstring>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// A line: the instant, the offset, the mark and the message's length, then
// the message in UTF-8.
struct LineHead {
    qint64 utcMs;
    qint32 offsetSeconds;
    qint32 bytes; // negative: written before the first tick
};

constexpr std::size_t FlushAt = std::size_t{1} << 16;

} // namespace

JournalSpool::JournalSpool()
{
    if (!file.open())
        failure = u"cannot make a temporary file for the journal: "_s + file.errorString();
}

void JournalSpool::append(const JournalEntry &entry)
{
    const QByteArray message = entry.message.toUtf8();
    const auto bytes = static_cast<qint32>(message.size());
    const LineHead head{
        entry.when.utcMs, entry.when.offsetSeconds, entry.beforeFirstTick ? -bytes - 1 : bytes};
    const std::size_t used = pending.size();
    pending.resize(used + sizeof head + static_cast<std::size_t>(message.size()));
    std::memcpy(pending.data() + used, &head, sizeof head);
    std::memcpy(pending.data() + used + sizeof head, message.constData(),
        static_cast<std::size_t>(message.size()));
    if (pending.size() >= FlushAt)
        flush();
}

void JournalSpool::flush()
{
    if (!pending.empty() && file.isOpen()
        && file.write(pending.data(), static_cast<qint64>(pending.size()))
            != static_cast<qint64>(pending.size())
        && failure.isEmpty())
        failure = u"the journal's temporary file: "_s + file.errorString();
    // The buffer is emptied whether or not the write succeeded; only the first failure's text is
    // kept for why().
    pending.clear();
}

void JournalSpool::forEachRow(const RowVisitor &visit)
{
    flush();
    if (!file.isOpen() || !file.flush() || !file.seek(0))
        return;
    QByteArray message;
    LineHead head{};
    // Reading stops at the first short head or short message, so a cut tail yields no partial row.
    while (file.read(reinterpret_cast<char *>(&head), sizeof head) == sizeof head) {
        const bool beforeFirstTick = head.bytes < 0;
        const qint32 bytes = beforeFirstTick ? -head.bytes - 1 : head.bytes;
        message.resize(bytes);
        if (file.read(message.data(), bytes) != bytes)
            break;
        const QString text = QString::fromUtf8(message);
        visit(journalRow({{head.utcMs, head.offsetSeconds}, text, beforeFirstTick}));
    }
    // Back to the end, so entries appended after a read follow the lines already spooled.
    file.seek(file.size());
}

} // namespace rbu::report
