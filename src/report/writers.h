// The four reports written out: as aligned text for a terminal, and as CSV
// files for a spreadsheet. The journal is written line by line as the replay
// finds it; the other three reports once the replay is over.
#pragma once

#include "figures.h"
#include "merge.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

namespace rbu::report
{

// What a report covers, as its header says it.
struct ReportScope {
    Period period;
    std::vector<Report> reports; // in the memo's order
    std::vector<Recording> recordings;
    bool wants(Report report) const;
};

// A sink that also writes the reports when the replay is over. `fine` is
// false once a write failed; why() says why.
class ReportWriter : public ReportSink
{
public:
    virtual void finish(const Figures &figures, const ReplayResult &replay) = 0;
    virtual bool fine() const = 0;
    virtual QString why() const = 0;
};

// The alarms of the period, in the order they began: one that ends after the
// period is shown open at its end.
void forEachAlarmIn(
    const Figures &figures, const Period &period, const std::function<void(const Alarm &)> &visit);

// Seconds as H:MM:SS.
QString durationText(qint64 seconds);
// Kilograms with a point, without trailing zeros.
QString kgText(double kg);
// The period as the header says it.
QString periodText(const Period &period);

std::unique_ptr<ReportWriter> textWriter(std::FILE *out, const ReportScope &scope);
// Makes the folder if missing; an error text if a file cannot be created.
std::variant<std::unique_ptr<ReportWriter>, QString> csvWriter(
    const QString &folder, const ReportScope &scope);

// Hands each journal line to several writers.
class FanOut final : public ReportSink
{
public:
    explicit FanOut(std::vector<ReportSink *> sinks) : to(std::move(sinks)) { }
    void journal(const JournalEntry &entry) override
    {
        for (ReportSink *sink : to)
            sink->journal(entry);
    }

private:
    std::vector<ReportSink *> to;
};

} // namespace rbu::report
