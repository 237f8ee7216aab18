// What the reports count, and how it is counted: the events of a recording
// replayed through the console core, read off the core's state after every
// click and tick. Nothing here models the plant: a dose discharged is a
// discharge the core finished, the kilograms are what its scale lost to the
// discharge, a load and a batch are steps of the core's own counters.
#pragma once

#include "console.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rbu::report
{

// The three dispensers in channel order (1 cement, 2 water with additive,
// 3 inert components).
inline constexpr std::size_t DispenserCount = 3;
QString componentName(std::size_t slot);

// The recipe the window shows as loaded. The console has one, and its line
// in the window never changes.
QString loadedRecipe();

// The four reports, under the headings of the window's "Отчеты" memo.
enum class Report { Journal, Alarms, Consumption, Recipes };
inline constexpr std::array<Report, 4> AllReports{
    Report::Journal, Report::Alarms, Report::Consumption, Report::Recipes};
QString heading(Report report);
// journal, alarms, consumption, recipes: the option's words and the CSV names.
QString reportWord(Report report);

// A moment of a recording: the instant, and the local date and time the
// recording's clock read then (what the reports print).
struct Moment {
    qint64 utcMs = 0;
    int offsetSeconds = 0; // local time minus UTC
    QString text() const; // dd.mm.yy HH:MM:SS
    using Text = std::array<char, 17>;
    Text characters() const; // the same, as ASCII
    QString isoText() const; // yyyy-MM-ddTHH:mm:ss
    qint64 localMs() const { return utcMs + qint64{offsetSeconds} * 1000; }
    static Moment of(const QDateTime &dateTime);
};

// A bound of the period (period.h reads it from --from and --to): a local
// date and time as the recordings' clocks show it, each at its own offset
// from UTC, or an instant, written with its offset.
struct PeriodBound {
    qint64 ms = 0; // the local time as milliseconds since 1970-01-01 of its clock, or the instant
    std::optional<int> offsetSeconds; // none: each recording's local time
    // Whether a moment of a recording comes before the bound.
    bool isAfter(const Moment &moment) const;
    // The bound as a moment of a recording whose clock is that far from UTC.
    Moment at(int recordingOffsetSeconds) const;
};

// --from inclusive, --to exclusive; either may be open. On a night the
// clocks go back, a period of local times takes both of each repeated hour.
struct Period {
    std::optional<PeriodBound> from;
    std::optional<PeriodBound> to;
    bool contains(const Moment &moment) const
    {
        return !beforeStart(moment) && !atOrAfterEnd(moment);
    }
    bool beforeStart(const Moment &moment) const { return from && from->isAfter(moment); }
    bool atOrAfterEnd(const Moment &moment) const { return to && !to->isAfter(moment); }
};

struct JournalEntry {
    Moment when;
    QStringView message; // the journal line without its stamp
    bool beforeFirstTick = false; // dated by the recording's start
};

struct Alarm {
    Moment began;
    int bunker = 1;
    std::optional<Moment> ended; // none: still open at the end
    Moment lastSeen; // the end of the recording or the period, for an open one
    // Whole seconds between the two times as the report prints them.
    qint64 seconds() const
    {
        const auto second
            = [](const Moment &m) { return m.utcMs / 1000 - (m.utcMs % 1000 < 0 ? 1 : 0); };
        return second(ended ? *ended : lastSeen) - second(began);
    }
};

// The alarms, in the order they began, kept in a temporary file: a month of
// round-the-clock batching has tens of thousands. An alarm is known once it
// ends, and in recordings that overlap one may end after a later one began:
// the log holds the ended ones back until no open alarm began before them.
class AlarmLog
{
public:
    AlarmLog();
    void ended(const Alarm &alarm);
    // Writes out the alarms that began before `openSince` (the earliest
    // start of an alarm still open; none: all of them).
    void release(std::optional<qint64> openSince);
    // Every alarm written out, in order.
    void forEach(const std::function<void(const Alarm &)> &visit) const;
    bool fine() const { return failure.isEmpty(); }
    QString why() const { return failure; }

private:
    std::unique_ptr<QTemporaryFile> spool;
    std::vector<Alarm> held; // a heap, the earliest start on top
    QString failure;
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

// The console's state a report reads after every event.
struct Snapshot {
    std::array<bool, DispenserCount> dosing{};
    std::array<bool, DispenserCount> unloading{};
    std::array<double, DispenserCount> weight{};
    int loadsInMixer = 0; // PlumpCount[4]
    int batches = 0; // BatchCount
    int selectedBunker = 1;
    static Snapshot of(const PlantState &state);
};

// One recording's replay as the reports see it: fed the core's state after
// each click and tick, it adds what happened in the period to the figures.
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
    void countDischarges(const Snapshot &after, bool inPeriod);
    void countLoadsAndBatches(const Snapshot &after, const QStringList &journal, bool inPeriod);
    void followAlarm(const Snapshot &after, const QStringList &journal);
    void shipped(qint64 batches);
    template <typename Change> void add(const Change &change)
    {
        change(figures.total);
        change(recipe);
    }

    Figures &figures;
    ReportSink &sink;
    const Period &period;
    PlantFigures &recipe; // the loaded recipe's figures
    Snapshot last;
    Moment current;
    bool ticked_ = false;
    std::optional<Alarm> openAlarm;
    std::optional<Moment> restartedAt; // the cement start that may end the alarm
};

} // namespace rbu::report
