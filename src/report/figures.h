// What the reports count, and how it is counted: the events of a recording
// replayed through the console core, and the plant's facts (facts.h) read
// after every click and tick. Nothing here models the plant: a dose is a
// scale the core emptied, its kilograms the discharge steps it took off the
// scale, a load and a batch are the core's own.
#pragma once

#include "alarmlog.h"
#include "batchlog.h"
#include "console.h"
#include "moment.h"
#include "recipe.h"
#include "reportnames.h"
#include "timebins.h"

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

// What went into the batches that left the mixer in the period: the whole
// batches (a batch begun before the period included), and the part of them
// discharged in the period. The rest of the period's loads and kilograms went
// into no finished batch.
struct FinishedBatches {
    std::array<double, DispenserCount> kg{};
    qint64 loads = 0;
    std::array<double, DispenserCount> kgInPeriod{};
    qint64 loadsInPeriod = 0;
};

struct RecipeFigures {
    PlantFigures plant;
    FinishedBatches finished;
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
    std::map<QString, RecipeFigures> recipes;
    AlarmLog alarms;
    BatchLog batches;
    TimeBins time;
    // The first and the last batch that left the mixer in the period.
    std::optional<Moment> firstBatch;
    std::optional<Moment> lastBatch;
    // The local moment of each batch shipped, for the time line of a short
    // period, up to a bound.
    static constexpr std::size_t MostBatchMoments = 4096;
    std::vector<qint64> batchMoments;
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
    // What is in the mixer since its gate last closed.
    struct MixerContent {
        std::array<double, DispenserCount> kg{};
        std::array<double, DispenserCount> kgInPeriod{};
        qint64 loads = 0;
        qint64 loadsInPeriod = 0;
        std::optional<Moment> began;
        bool beganBeforePeriod = false;
        bool touchedPeriod = false;
    };

    void writeJournal(const QStringList &lines);
    void readFacts(const ConsoleCore &core);
    void count(const Fact &fact);
    void fillMixer(const Fact &fact, bool inPeriod);
    void shipBatch();
    void followAlarm(const Fact &fact, qint64 monotonicMs);
    void cutAlarmAtPeriodEnd(Alarm &alarm, qint64 monotonicMs);
    template <typename Change> void add(const Change &change)
    {
        change(figures.total);
        change(recipe.plant);
    }

    Figures &figures;
    ReportSink &sink;
    const Period &period;
    RecipeFigures &recipe; // the loaded recipe's figures
    std::uint64_t factCursor = 0;
    Moment current;
    bool ticked_ = false;
    MixerContent mixer;
    bool mixerClosing = false; // the gate closed; a batch may follow
    std::optional<Alarm> openAlarm;
    bool alarmCut = false; // the period ended while it stood: shown open at its end
};

} // namespace rbu::report
