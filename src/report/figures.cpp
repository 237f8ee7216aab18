#include "figures.h"

#include "calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

const std::array<ChannelNo, DispenserCount> DispenserChannels{
    CementChannel, WaterChannel, InertChannel};

// How much a channel's scale gains in one filling tick, as the core fills it:
// read off a console of its own, once. Needed only for a scale that fills and
// discharges in the same tick.
const std::array<double, DispenserCount> &fillSteps()
{
    static const std::array<double, DispenserCount> steps = [] {
        std::array<double, DispenserCount> found{};
        for (std::size_t i = 0; i < DispenserCount; ++i) {
            ConsoleCore scratch(QLocale::c(), Monotonic{0});
            scratch.FormCreate();
            scratch.state().Dosing[DispenserChannels[i]] = true;
            scratch.TimerTimer({zeroDateTime().addSecs(1), Monotonic{1000}});
            found[i] = scratch.state().Weight[DispenserChannels[i]];
        }
        return found;
    }();
    return steps;
}

bool wrote(const QStringList &journal, QStringView message)
{
    return std::any_of(journal.cbegin(), journal.cend(),
        [message](const QString &line) { return line.endsWith(message); });
}

} // namespace

namespace
{
bool beganLater(const Alarm &a, const Alarm &b) { return a.began.utcMs > b.began.utcMs; }
constexpr qint64 NoMoment = std::numeric_limits<qint64>::min();
} // namespace

AlarmLog::AlarmLog() : spool(std::make_unique<QTemporaryFile>())
{
    if (!spool->open())
        failure = u"cannot make a temporary file for the alarms: "_s + spool->errorString();
}

void AlarmLog::ended(const Alarm &alarm)
{
    held.push_back(alarm);
    std::push_heap(held.begin(), held.end(), beganLater);
}

void AlarmLog::release(std::optional<qint64> openSince)
{
    while (!held.empty() && (!openSince || held.front().began.utcMs < *openSince)) {
        std::pop_heap(held.begin(), held.end(), beganLater);
        const Alarm &a = held.back();
        const QByteArray line = QByteArray::number(a.began.utcMs) + ' '
            + QByteArray::number(a.began.offsetSeconds) + ' ' + QByteArray::number(a.bunker) + ' '
            + QByteArray::number(a.ended ? a.ended->utcMs : NoMoment) + ' '
            + QByteArray::number(a.ended ? a.ended->offsetSeconds : 0) + ' '
            + QByteArray::number(a.lastSeen.utcMs) + ' '
            + QByteArray::number(a.lastSeen.offsetSeconds) + '\n';
        if (spool->isOpen() && spool->write(line) != line.size() && failure.isEmpty())
            failure = u"the alarms' temporary file: "_s + spool->errorString();
        held.pop_back();
    }
}

void AlarmLog::forEach(const std::function<void(const Alarm &)> &visit) const
{
    if (!spool->isOpen() || !spool->flush())
        return;
    QFile reader(spool->fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return;
    while (!reader.atEnd()) {
        const QList<QByteArray> f = reader.readLine().trimmed().split(' ');
        if (f.size() != 7)
            continue;
        Alarm a;
        a.began = {f[0].toLongLong(), f[1].toInt()};
        a.bunker = f[2].toInt();
        if (const qint64 ended = f[3].toLongLong(); ended != NoMoment)
            a.ended = Moment{ended, f[4].toInt()};
        a.lastSeen = {f[5].toLongLong(), f[6].toInt()};
        visit(a);
    }
}

QString componentName(std::size_t slot)
{
    static const std::array<QString, DispenserCount> names{
        u"ЦЕМЕНТ"_s, u"ВОДА/ДОБАВКИ"_s, u"ИНЕРТНЫЕ компоненты"_s};
    return names.at(slot);
}

QString loadedRecipe() { return u"П Р О Б А  1"_s; }

QString heading(Report report)
{
    switch (report) {
    case Report::Journal:
        return u"1. Оперативный журнал"_s;
    case Report::Alarms:
        return u"2. Журнал аварий"_s;
    case Report::Consumption:
        return u"3. Список и количество асходованных компонетов"_s;
    case Report::Recipes:
        return u"4. Список и количество компонентов по рецептам"_s;
    }
    return {};
}

QString reportWord(Report report)
{
    switch (report) {
    case Report::Journal:
        return u"journal"_s;
    case Report::Alarms:
        return u"alarms"_s;
    case Report::Consumption:
        return u"consumption"_s;
    case Report::Recipes:
        return u"recipes"_s;
    }
    return {};
}

Moment::Text Moment::characters() const
{
    const qint64 local = localMs();
    const qint64 days = floorDiv(local, MsPerDay);
    const auto second = static_cast<int>((local - days * MsPerDay) / 1000);
    const CivilDate date = civilFromDays(days);
    Text out{};
    const auto put = [&out](std::size_t at, int n, char after) {
        out[at] = static_cast<char>('0' + n / 10 % 10);
        out[at + 1] = static_cast<char>('0' + n % 10);
        if (at + 2 < out.size())
            out[at + 2] = after;
    };
    put(0, date.day, '.');
    put(3, date.month, '.');
    put(6, date.year % 100, ' ');
    put(9, second / 3600, ':');
    put(12, second / 60 % 60, ':');
    put(15, second % 60, ' ');
    return out;
}

QString Moment::text() const
{
    const Text chars = characters();
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString Moment::isoText() const
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, offsetSeconds)
        .toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

Moment Moment::of(const QDateTime &dateTime)
{
    return {dateTime.toMSecsSinceEpoch(), dateTime.offsetFromUtc()};
}

Snapshot Snapshot::of(const PlantState &state)
{
    Snapshot s;
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        s.dosing[i] = state.Dosing[DispenserChannels[i]];
        s.unloading[i] = state.Unloading[DispenserChannels[i]];
        s.weight[i] = state.Weight[DispenserChannels[i]];
    }
    s.loadsInMixer = state.PlumpCount[GeneralChannel];
    s.batches = state.BatchCount;
    s.selectedBunker = state.selectedBunker().number();
    return s;
}

RecordingTally::RecordingTally(const Moment &start, const ConsoleCore &core, Figures &into,
    ReportSink &journalSink, const Period &reportPeriod)
    : figures(into),
      sink(journalSink),
      period(reportPeriod),
      recipe(into.recipes[loadedRecipe()]),
      last(Snapshot::of(core.state())),
      current(start)
{
    (void)fillSteps();
}

void RecordingTally::writeJournal(const QStringList &lines)
{
    if (lines.isEmpty() || !period.contains(current))
        return;
    if (!ticked_)
        figures.linesBeforeFirstTick = true;
    for (const QString &line : lines) {
        // The line's stamp is the console's: the report dates the line itself.
        const qsizetype colon = line.indexOf(u": ");
        const QStringView message
            = colon < 0 ? QStringView(line) : QStringView(line).sliced(colon + 2);
        sink.journal({current, message, !ticked_});
    }
}

void RecordingTally::shipped(qint64 batches)
{
    add([batches](PlantFigures &f) { f.batches += batches; });
    figures.hours[floorDiv(current.localMs(), MsPerHour)].batches += batches;
    for (qint64 i = 0; i < batches; ++i) {
        if (figures.batchMoments.size() == Figures::MostBatchMoments) {
            figures.batchMomentsFull = true;
            break;
        }
        figures.batchMoments.push_back(current.localMs());
    }
}

void RecordingTally::clicked(const ConsoleCore &core, const QStringList &journal)
{
    const Snapshot after = Snapshot::of(core.state());
    writeJournal(journal);
    // A click moves no cement, water or aggregate; it may close the mixer
    // gate and ship a batch, and it may restart the cement dispenser.
    if (after.batches > last.batches && period.contains(current))
        shipped(after.batches - last.batches);
    if (openAlarm && after.dosing[0] && !last.dosing[0])
        restartedAt = current;
    last = after;
}

void RecordingTally::ticked(const ConsoleCore &core, const Moment &when, const QStringList &journal)
{
    current = when;
    ticked_ = true;
    const Snapshot after = Snapshot::of(core.state());
    const bool inPeriod = period.contains(current);
    writeJournal(journal);
    countDischarges(after, inPeriod);
    countLoadsAndBatches(after, journal, inPeriod);
    followAlarm(after, journal);
    last = after;
}

// What each discharge step took off the scale: the weight lost, counted from
// the weight after the tick's own filling; the step that empties the scale
// takes what was left. A stop that ended the discharge before its step (the
// dose complete while the gate was open) took nothing.
void RecordingTally::countDischarges(const Snapshot &after, bool inPeriod)
{
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        if (!last.unloading[i])
            continue;
        const double beforeStep = last.weight[i] + (last.dosing[i] ? fillSteps()[i] : 0.0);
        const bool emptied = !after.unloading[i] && after.weight[i] == 0;
        const double taken = emptied ? beforeStep : std::max(beforeStep - after.weight[i], 0.0);
        if (!inPeriod || (taken == 0 && !emptied))
            continue;
        add([i, taken, emptied](PlantFigures &f) {
            f.dispensers[i].kg += taken;
            f.dispensers[i].doses += emptied ? 1 : 0;
        });
        figures.hours[floorDiv(current.localMs(), MsPerHour)].kg[i] += taken;
    }
}

// A load is a step of PlumpCount[4]. The timed close of the mixer gate, early
// in the same tick, sets it back to 0 first: then the count after the tick is
// the loads of the tick.
void RecordingTally::countLoadsAndBatches(
    const Snapshot &after, const QStringList &journal, bool inPeriod)
{
    const bool mixerClosed = !journal.isEmpty()
        && (wrote(journal, u"Закр.задвижка СМЕСИТЕЛЯ")
            || wrote(journal, u"Закр.задвижка СМЕСИТЕЛЯ (руч.режим)"));
    const int loads
        = std::max(mixerClosed ? after.loadsInMixer : after.loadsInMixer - last.loadsInMixer, 0);
    const int batches = std::max(after.batches - last.batches, 0);
    if (!inPeriod)
        return;
    if (loads > 0)
        add([loads](PlantFigures &f) { f.loads += loads; });
    if (batches > 0)
        shipped(batches);
}

// The empty cement bunker: from the tick that wrote "НЕТ ЦЕМЕНТА" to the
// cement start after which the scale fills again.
void RecordingTally::followAlarm(const Snapshot &after, const QStringList &journal)
{
    const bool ranOut = !journal.isEmpty() && wrote(journal, u"НЕТ ЦЕМЕНТА");
    if (openAlarm && ranOut) {
        // Started again on an empty bunker: the plant still stands.
        restartedAt.reset();
    } else if (openAlarm && last.dosing[0]) {
        openAlarm->ended = restartedAt ? *restartedAt : current;
        figures.alarms.ended(*openAlarm);
        openAlarm.reset();
        restartedAt.reset();
    }
    if (ranOut && !openAlarm) {
        openAlarm = Alarm{current, after.selectedBunker, std::nullopt, current};
        restartedAt.reset();
    }
    if (openAlarm)
        openAlarm->lastSeen = current;
}

void RecordingTally::finish()
{
    if (!openAlarm)
        return;
    figures.alarms.ended(*openAlarm);
    openAlarm.reset();
}

} // namespace rbu::report
