/*
 * Builds each report, and the head every document carries, as a Section of typed parts from the
 * replay's Figures and ReplayResult, so every writer renders the same content. reportSection
 * dispatches on the Report to one builder, while documentHead and runningHeader read only the
 * replay's spans and notes. Tables are not filled here: each gets a forEachRow closure that walks
 * the figures when a writer asks for rows. Most of these closures hold references to the figures
 * or the replay, which must therefore outlive the returned parts. The journal's rows are supplied
 * by the caller.
 */
#include "reportrows.h"

#include "celltext.h"
#include "recording.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// More recordings than this are counted in the summary, not listed.
constexpr std::size_t RecordingsListed = 12;

// What paper says for a cell without a value.
const QString NoValue = u"-"_s;

// The alarms of the period: how many, and the time the plant stood in them.
struct AlarmTotals {
    qint64 count = 0;
    qint64 seconds = 0;
};

// Walks the same alarms as the alarms report through forEachAlarmIn, so the summary's count and
// downtime match that report's totals.
AlarmTotals alarmTotals(const Figures &figures, const Period &period)
{
    AlarmTotals totals;
    forEachAlarmIn(figures.alarms, period, [&totals](const Alarm &a) {
        ++totals.count;
        totals.seconds += a.seconds();
    });
    return totals;
}

// The offsets from UTC the recordings' clocks showed: "UTC+03:00".
QString zonesText(const ReplayResult &replay)
{
    // A sorted set, so each offset is listed once and in ascending order: recordings that all
    // start and end at +10800 seconds give a single zone, and no spans give an empty text.
    std::set<int> offsets;
    for (const ReplayResult::Span &s : replay.spans) {
        offsets.insert(s.start.offsetSeconds);
        offsets.insert(s.end.offsetSeconds);
    }
    QStringList zones;
    for (const int offset : offsets)
        zones << u"UTC"_s + sim::utcOffsetText(offset);
    return zones.join(u", "_s);
}

} // namespace

std::optional<std::pair<Moment, Moment>> coveredSpan(const ReplayResult &replay)
{
    if (replay.spans.empty())
        return std::nullopt;
    // Seeded from the first span rather than from a sentinel, so the result is always a real
    // recording moment with its own offset.
    Moment first = replay.spans.front().start;
    Moment last = replay.spans.front().end;
    for (const ReplayResult::Span &s : replay.spans) {
        // Compared by utcMs so that recordings on clocks with different offsets order correctly;
        // the kept Moment still carries its own offset for display.
        if (s.start.utcMs < first.utcMs)
            first = s.start;
        if (s.end.utcMs > last.utcMs)
            last = s.end;
    }
    return std::pair{first, last};
}

namespace
{

QString periodWithZone(const ReportScope &scope, const ReplayResult &replay)
{
    const QString zones = zonesText(replay);
    // No parentheses are added when there are no spans, because zonesText is then empty.
    return periodText(scope.period) + (zones.isEmpty() ? QString() : u" ("_s + zones + u')');
}

Table recordingsTable(const ReplayResult &replay)
{
    Table t;
    t.caption = u"Записи"_s;
    t.columns = {{u"Начало"_s, u"start"_s, 0.25}, {u"Конец"_s, u"end"_s, 0.25},
        {u"Запись"_s, u"path"_s, 0.5}};
    t.whenEmpty = u"Записей нет"_s;
    // Captures replay by reference: the table is usable only while the ReplayResult it came from
    // lives.
    t.forEachRow = [&replay](const RowVisitor &visit) {
        // At most RecordingsListed rows; documentHead reports the rest as a count.
        for (std::size_t i = 0; i < std::min(replay.spans.size(), RecordingsListed); ++i) {
            const ReplayResult::Span &s = replay.spans[i];
            visit({Cell::moment(s.start), Cell::moment(s.end), Cell::text(s.path)});
        }
    };
    return t;
}

} // namespace

std::vector<Part> documentHead(const ReportScope &scope, const ReplayResult &replay)
{
    std::vector<Part> head{Totals{{u"Период"_s, Cell::text(periodText(scope.period))}}};
    Totals clocks;
    // The clocks line and the covered span are left out when there are no spans; the count line is
    // always present, 0 included.
    if (const QString zones = zonesText(replay); !zones.isEmpty())
        clocks.push_back({u"Часы записей"_s, Cell::text(zones)});
    if (const auto span = coveredSpan(replay))
        clocks.push_back({u"Записи охватывают"_s,
            Cell::text(span->first.text() + u" – "_s + span->second.text())});
    clocks.push_back({u"Записей"_s, Cell::integer(static_cast<qint64>(replay.spans.size()))});
    head.emplace_back(std::move(clocks));
    head.emplace_back(recordingsTable(replay));
    // With 15 recordings the table lists 12 and this note adds the remaining 3.
    if (replay.spans.size() > RecordingsListed)
        head.emplace_back(Note{u"… и ещё %1"_s.arg(replay.spans.size() - RecordingsListed)});
    if (!replay.notes.empty()) {
        head.emplace_back(Note{u"Замечания:"_s});
        Totals notes;
        for (const RecordingNote &note : replay.notes)
            notes.push_back({note.path, Cell::text(note.what)});
        head.emplace_back(std::move(notes));
    }
    return head;
}

namespace
{

// Shared by the summary (without the channel column) and consumption (with it). It gives one row
// for each of the DispenserCount dispensers in order, including dispensers that dosed nothing.
Table componentsTable(const PlantFigures &figures, bool withChannel)
{
    Table t;
    if (withChannel)
        t.columns.push_back({u"Канал"_s, u"channel"_s, 0.1, true, true});
    t.columns.insert(t.columns.end(),
        {{u"Компонент"_s, u"component"_s, 0.45}, {u"Доз"_s, u"doses"_s, 0.2},
            {u"кГ"_s, u"kg"_s, 0.25}});
    // Captures the PlantFigures by value, so unlike the other tables this one does not depend on
    // figures outliving it.
    t.forEachRow = [figures, withChannel](const RowVisitor &visit) {
        for (std::size_t i = 0; i < DispenserCount; ++i) {
            const DispenserFigures &d = figures.dispensers.at(i);
            Row row;
            if (withChannel)
                row.push_back(Cell::integer(static_cast<qint64>(i) + 1));
            row.insert(row.end(),
                {Cell::text(dispenserLabel(i)), Cell::integer(d.doses), Cell::kilograms(d.kg)});
            visit(row);
        }
    };
    return t;
}

Cell momentOrNone(const std::optional<Moment> &m)
{
    // An absent moment, such as no batch shipped in the period, prints the dash on paper and an
    // empty field for programs.
    return m ? Cell::moment(*m) : Cell::empty(NoValue);
}

// Counts mixer loads that belong to no finished batch. With 10 loads in total and finished batches
// holding 4 and 3 loads within the period, 3 are apart.
qint64 loadsApart(const Figures &figures)
{
    qint64 inBatches = 0;
    for (const auto &[name, recipe] : figures.recipes)
        inBatches += recipe.finished.loadsInPeriod;
    return figures.total.loads - inBatches;
}

Section summary(const Figures &figures, const ReportScope &scope)
{
    // Parts come in order: the consumption table first, which is therefore what Section::table
    // gives a program, then the totals, then the signature lines.
    Section s{Report::Summary, heading(Report::Summary), {}};
    Table components = componentsTable(figures.total, false);
    components.caption = u"Израсходовано"_s;
    s.parts.emplace_back(std::move(components));
    const AlarmTotals alarms = alarmTotals(figures, scope.period);
    s.parts.emplace_back(Totals{{u"Загрузок смесителя"_s, Cell::integer(figures.total.loads)},
        {u"Выпущено замесов"_s, Cell::integer(figures.total.batches)},
        {u"Загрузок вне выпущенных замесов"_s, Cell::integer(loadsApart(figures))},
        {u"Первый замес выпущен"_s, momentOrNone(figures.firstBatch)},
        {u"Последний замес выпущен"_s, momentOrNone(figures.lastBatch)},
        {u"Аварий"_s, Cell::integer(alarms.count)},
        {u"Простой в авариях"_s, Cell::duration(alarms.seconds)}});
    s.parts.emplace_back(Signatures{{u"Смену сдал"_s, u"Смену принял"_s, u"Начальник смены"_s},
        {u"фамилия, инициалы"_s, u"подпись"_s, u"дата"_s}});
    return s;
}

QString splitText(BatchTicket::Split split)
{
    switch (split) {
    case BatchTicket::Split::None:
        return {};
    case BatchTicket::Split::BeganBefore:
        return u"начат до периода"_s;
    case BatchTicket::Split::ShippedAfter:
        return u"выпущен после периода"_s;
    }
    // Reached only for a value outside the enum; it gives no mark.
    return {};
}

// One row a batch. The recipe leads as a group, so that paper names it once
// above its batches and keeps the page's width for the figures.
Section batches(const Figures &figures, const Period &period)
{
    Table t;
    t.columns
        = {{u"Рецепт"_s, u"recipe"_s}, {u"№"_s, u"number"_s, 6}, {u"Начало"_s, u"began"_s, 20},
            {u"Выпуск"_s, u"shipped"_s, 20}, {u"Загр."_s, u"loads"_s, 8}};
    // One kilogram column per dispenser in dispenser order, matching the order in which each
    // ticket's kg values are appended below.
    const std::array<QString, DispenserCount> keys{u"cement_kg"_s, u"water_kg"_s, u"inert_kg"_s};
    const std::array<QString, DispenserCount> labels{u"Цемент"_s, u"Вода"_s, u"Инертн."_s};
    for (std::size_t i = 0; i < DispenserCount; ++i)
        t.columns.push_back({labels.at(i) + u", кГ"_s, keys.at(i), 12});
    t.columns.insert(t.columns.end(),
        {{u"Всего, кГ"_s, u"total_kg"_s, 11}, {u"Задание, кГ"_s, u"target_kg"_s, 12},
            {u"Откл., кГ"_s, u"deviation_kg"_s, 10}, {u"Откл., %"_s, u"deviation_percent"_s, 9},
            {u"Отметка"_s, u"split"_s, 26}});
    t.groupColumns = 1;
    t.whenEmpty = u"Замесов нет"_s;
    t.forEachRow = [&figures](const RowVisitor &visit) {
        // Batches are numbered 1, 2, … in the order figures.batches visits them, counting across
        // the whole period.
        qint64 number = 0;
        figures.batches.forEach([&](const BatchTicket &b) {
            double target = 0;
            // The target is the full recipe doses times the batch's loads. A recipe load of 100,
            // 50 and 300 kg with 2 loads gives 900 kg; a batch weighing 910 kg then deviates by 10
            // kg, about 1.11 %.
            for (const double kg : loadedRecipeLoad())
                target += kg * static_cast<double>(b.loads);
            const double deviation = b.totalKg() - target;
            Row row{Cell::text(loadedRecipe()), Cell::integer(++number), Cell::moment(b.began),
                Cell::moment(b.shipped), Cell::integer(b.loads)};
            for (const double kg : b.kg)
                row.push_back(Cell::kilograms(kg));
            // No percentage without a target, so there is no division by zero when the recipe load
            // sums to 0 or the batch has no loads.
            row.insert(row.end(),
                {Cell::kilograms(b.totalKg()), Cell::kilograms(target), Cell::kilograms(deviation),
                    target > 0 ? Cell::percent(deviation / target * 100) : Cell::empty(NoValue),
                    Cell::text(splitText(b.split))});
            visit(row);
        });
    };
    QString note = u"Начало — первая выгрузка дозы в смеситель, выпуск — закрытие задвижки"
                   " смесителя. Задание — загрузки замеса полными дозами рецепта."_s;
    // The sentence about batches that straddle the period's edges applies only when the period has
    // bounds.
    if (period.bounded())
        note += u" Замес, начатый до периода, входит в выпущенные за период; выпущенный после"
                " периода — нет."_s;
    // The batch total comes from figures.total, not from counting the table's rows.
    return {Report::Batches, heading(Report::Batches),
        {t, Totals{{u"Выпущено замесов"_s, Cell::integer(figures.total.batches)}}, Note{note}}};
}

Section consumption(const Figures &figures)
{
    // Uses the same components table as the summary, but with the channel column.
    return {Report::Consumption, heading(Report::Consumption),
        {componentsTable(figures.total, true),
            Totals{{u"Загрузок смесителя"_s, Cell::integer(figures.total.loads)},
                {u"Выпущено замесов"_s, Cell::integer(figures.total.batches)}}}};
}

// Per batch over the finished batches only; what went into no finished
// batch (loads in the mixer at the end, a gate closed on one load) apart.
Section recipes(const Figures &figures)
{
    // The four group columns repeat each recipe's counts on every dispenser row for programs,
    // while paper states them once above the group.
    Table t;
    t.columns = {{u"Рецепт"_s, u"recipe"_s}, {u"Выпущено замесов"_s, u"batches"_s},
        {u"Загрузок в выпущенных замесах"_s, u"loads_in_batches"_s},
        {u"Загрузок вне выпущенных замесов"_s, u"loads_apart"_s},
        {u"Канал"_s, u"channel"_s, 0.09, true, true}, {u"Компонент"_s, u"component"_s, 0.3},
        {u"Доз"_s, u"doses"_s, 0.09}, {u"кГ"_s, u"kg"_s, 0.13},
        {u"кГ на замес"_s, u"kg_per_batch"_s, 0.13},
        {u"Задание на замес, кГ"_s, u"target_kg_per_batch"_s, 0.13},
        {u"Вне замесов, кГ"_s, u"kg_apart"_s, 0.13}};
    t.groupColumns = 4;
    t.whenEmpty = u"Дозирования не было"_s;
    t.forEachRow = [&figures](const RowVisitor &visit) {
        // Each recipe yields DispenserCount rows, in the order figures.recipes iterates.
        for (const auto &[recipe, r] : figures.recipes) {
            const PlantFigures &p = r.plant;
            const auto batches = static_cast<double>(p.batches);
            for (std::size_t i = 0; i < DispenserCount; ++i) {
                const DispenserFigures &d = p.dispensers.at(i);
                // Per-batch values divide by the recipe's finished batch count; with no finished
                // batches they print the dash instead of dividing by zero.
                const auto perBatch = [batches](double kg) {
                    return batches > 0 ? Cell::kilograms(kg / batches) : Cell::empty(NoValue);
                };
                // Loads apart are the recipe's loads minus those of its finished batches that fell
                // in the period. The target per batch is the recipe load times the finished loads
                // over the batches: 100 kg × 6 loads / 3 batches = 200 kg. Kilograms apart
                // subtract the finished in-period kilograms from the dispenser's total: 1200 kg
                // dosed with 1000 kg in finished batches leaves 200 kg.
                visit({Cell::text(recipe), Cell::integer(p.batches),
                    Cell::integer(r.finished.loads),
                    Cell::integer(p.loads - r.finished.loadsInPeriod),
                    Cell::integer(static_cast<qint64>(i) + 1), Cell::text(dispenserLabel(i)),
                    Cell::integer(d.doses), Cell::kilograms(d.kg), perBatch(r.finished.kg.at(i)),
                    perBatch(loadedRecipeLoad().at(i) * static_cast<double>(r.finished.loads)),
                    Cell::kilograms(d.kg - r.finished.kgInPeriod.at(i))});
            }
        }
    };
    return {Report::Recipes, heading(Report::Recipes), {t}};
}

Section alarms(const Figures &figures, const Period &period)
{
    // The open column has share 0 and is kept off paper: programs read the flag, while paper reads
    // the ended cell's text.
    Table t;
    t.columns = {{u"Авария"_s, u"alarm"_s, 0.2}, {u"Бункер"_s, u"bunker"_s, 0.1},
        {u"Начало"_s, u"began"_s, 0.25}, {u"Конец"_s, u"ended"_s, 0.25},
        {u"Длительность"_s, u"seconds"_s, 0.2}, {u"Открыта"_s, u"open"_s, 0, false}};
    t.whenEmpty = u"Аварий нет"_s;
    // period is copied into the closure but figures is referenced, so figures must outlive the
    // table.
    t.forEachRow = [&figures, period](const RowVisitor &visit) {
        forEachAlarmIn(figures.alarms, period, [&visit](const Alarm &a) {
            // Every alarm listed is of one kind, so its name is a fixed text. An alarm without an
            // end gets an empty cell with its own paper text and the open flag set.
            visit({Cell::text(u"Нет цемента"_s), Cell::integer(a.bunker), Cell::moment(a.began),
                a.ended ? Cell::moment(*a.ended) : Cell::empty(u"не закрыта"_s),
                Cell::duration(a.seconds()), Cell::flag(!a.ended)});
        });
    };
    const AlarmTotals totals = alarmTotals(figures, period);
    return {Report::Alarms, heading(Report::Alarms),
        {t,
            Totals{{u"Аварий"_s, Cell::integer(totals.count)},
                {u"Простой в авариях"_s, Cell::duration(totals.seconds)}},
            Note{u"Авария длится от \u00abНЕТ ЦЕМЕНТА\u00bb до пуска цемента оператором на бункере"
                 " с цементом; длительность — по монотонным часам пульта."_s}}};
}

// The rows come from the caller; this table supplies only the columns and the empty text.
Section journal(const Figures &figures, const std::function<void(const RowVisitor &)> &rows)
{
    Table t;
    t.columns = journalColumns();
    t.forEachRow = rows;
    t.whenEmpty = u"Записей в журнале нет"_s;
    Section s{Report::Journal, heading(Report::Journal), {t}};
    // The note explaining the marked times appears only when some journal line was recorded before
    // the first tick.
    if (figures.linesBeforeFirstTick)
        s.parts.emplace_back(Note{u"* записано до первого такта: дата и время начала записи"
                                  " (в журнале пульта такая строка помечена 00:00:00)"_s});
    return s;
}

} // namespace

bool ReportScope::wants(Report report) const
{
    // A linear search over the requested reports; a duplicate in the list does not change the
    // answer.
    return std::find(reports.begin(), reports.end(), report) != reports.end();
}

std::vector<Column> journalColumns()
{
    // The flag column has share 0 and is for programs only; on paper the mark travels with the
    // time cell instead.
    return {{u"Время"_s, u"time"_s, 0.2}, {u"Сообщение"_s, u"message"_s, 0.8},
        {u"До первого такта"_s, u"before_first_tick"_s, 0, false}};
}

Row journalRow(const JournalEntry &entry)
{
    // The same flag sets both the moment's mark for paper and the separate flag cell for programs.
    return {Cell::moment(entry.when, entry.beforeFirstTick), Cell::text(entry.message.toString()),
        Cell::flag(entry.beforeFirstTick)};
}

Section reportSection(Report report, const Figures &figures, const ReportScope &scope,
    const std::function<void(const RowVisitor &)> &journalRows)
{
    switch (report) {
    case Report::Summary:
        return summary(figures, scope);
    case Report::Batches:
        return batches(figures, scope.period);
    case Report::Alarms:
        return alarms(figures, scope.period);
    case Report::Consumption:
        return consumption(figures);
    case Report::Recipes:
        return recipes(figures);
    case Report::Journal:
        return journal(figures, journalRows);
    }
    // An empty section is returned only for a value outside the enum.
    return {};
}

QString documentTitle() { return u"Отчёт пульта РБУ"_s; }

QString runningHeader(const ReportScope &scope, const ReplayResult &replay)
{
    QString recordings;
    // One recording is named by its file name alone; any other count, zero included, is given as a
    // number.
    if (replay.spans.size() == 1)
        recordings = QFileInfo(replay.spans.front().path).fileName();
    else
        recordings = u"записей: %1"_s.arg(replay.spans.size());
    return u"Пульт РБУ · "_s + periodWithZone(scope, replay) + u" · "_s + recordings;
}

} // namespace rbu::report
