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
    explicit NumberSpool(const QString &what);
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

} // namespace rbu::report
