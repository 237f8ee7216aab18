// What the reports count, and how it is counted: the events of a recording
// replayed through the console core, and the plant's facts (facts.h) read
// after every click and tick. Nothing here models the plant: a dose is a
// scale the core emptied, its kilograms the discharge steps it took off the
// scale, a load and a batch are the core's own.
#pragma once

#include "alarmlog.h"
#include "console.h"
#include "moment.h"
#include "recipe.h"
#include "reportnames.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace rbu::report
{

struct JournalEntry {
    Moment when;
    QStringView message; // the journal line without its stamp
    bool beforeFirstTick = false; // dated by the recording's start
};

struct DispenserFigures {
    qint64 doses = 0;
    double kg = 0;
};

struct PlantFigures {
    std::array<DispenserFigures, DispenserCount> dispensers{};
    qint64 loads = 0;
    qint64 batches = 0;
};

// A local hour of the period: what the charts draw.
struct HourFigures {
    std::array<double, DispenserCount> kg{};
    qint64 batches = 0;
};

// A recording the report could not read to its end, or not at all.
struct RecordingNote {
    QString path;
    QString what; // for the report, in Russian
    QString message; // for standard error
    bool fault = false; // unreadable or no recording (a cut one is none)
};

struct Figures {
    PlantFigures total;
    std::map<QString, PlantFigures> recipes;
    AlarmLog alarms;
    std::map<qint64, HourFigures> hours; // by local hour since the epoch
    // The local moment of each batch shipped, for the time line, up to a
    // bound; past it the time line shows batches per hour.
    static constexpr std::size_t MostBatchMoments = 4096;
    std::vector<qint64> batchMoments;
    bool batchMomentsFull = false;
    bool linesBeforeFirstTick = false;
};

// Everything the reports show as it happens, in time order.
class ReportSink
{
public:
    ReportSink() = default;
    ReportSink(const ReportSink &) = delete;
    ReportSink &operator=(const ReportSink &) = delete;
    virtual ~ReportSink() = default;
    virtual void journal(const JournalEntry &entry) = 0;
};

// One recording's replay as the reports see it: after each click and tick it
// reads the facts the core recorded since, and adds what happened in the
// period to the figures.
class RecordingTally
{
public:
    RecordingTally(const Moment &start, const ConsoleCore &core, Figures &into,
        ReportSink &journalSink, const Period &reportPeriod);

    void clicked(const ConsoleCore &core, const QStringList &journal);
    void ticked(const ConsoleCore &core, const Moment &when, const QStringList &journal);
    // The recording ended (whole, cut or broken): an alarm still open stays open.
    void finish();

    const Moment &now() const { return current; }
    // The start of the alarm still open, if one is.
    std::optional<qint64> openAlarmSince() const
    {
        return openAlarm ? std::optional<qint64>(openAlarm->began.utcMs) : std::nullopt;
    }

private:
    void writeJournal(const QStringList &lines);
    void readFacts(const ConsoleCore &core);
    void followAlarm(const Fact &fact, qint64 monotonicMs);
    void cutAlarmAtPeriodEnd(qint64 monotonicMs);
    void shipped();
    template <typename Change> void add(const Change &change)
    {
        change(figures.total);
        change(recipe);
    }

    Figures &figures;
    ReportSink &sink;
    const Period &period;
    PlantFigures &recipe; // the loaded recipe's figures
    std::uint64_t factCursor = 0;
    Moment current;
    bool ticked_ = false;
    std::optional<Alarm> openAlarm;
    bool alarmCut = false; // the period ended while it stood: shown open at its end
};

} // namespace rbu::report
