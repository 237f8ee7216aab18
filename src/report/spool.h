// Records of numbers kept in a temporary file rather than in memory: a month
// of round-the-clock batching has tens of thousands of alarms and batches,
// and a report's memory should not grow with its period.
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace rbu::report
{

class NumberSpool
{
public:
    explicit NumberSpool(const QString &kind);
    // One record; every record has the same count of numbers.
    void append(std::span<const double> record);
    // Every record appended, in order.
    void forEach(const std::function<void(std::span<const double>)> &visit) const;
    bool fine() const { return failure.isEmpty(); }
    QString why() const { return failure; }

private:
    std::unique_ptr<QTemporaryFile> file;
    QString what;
    QString failure;
};

// Bytes kept in a temporary file, written in large blocks: what a writer
// sets before it knows where in its document it goes.
class ByteSpool
{
public:
    explicit ByteSpool(const QString &kind);
    // Appended to by the writer; written out once it holds `size` bytes.
    std::vector<char> buffer;
    void flushAt(std::size_t size)
    {
        if (buffer.size() >= size)
            flush();
    }
    bool empty() const { return buffer.empty() && written == 0; }
    // Every byte appended, in order, in blocks.
    void copyTo(const std::function<void(const char *, std::size_t)> &out);
    bool fine() const { return failure.isEmpty(); }
    QString why() const { return failure; }

private:
    void flush();

    QTemporaryFile file;
    QString what;
    qint64 written = 0;
    QString failure;
};

} // namespace rbu::report
