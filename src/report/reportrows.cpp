#include "reportrows.h"

#include "celltext.h"

#include <algorithm>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

Table componentTable(const PlantFigures &figures)
{
    Table t;
    t.columns = {{u"Канал"_s, u"channel"_s, 0.08}, {u"Компонент"_s, u"component"_s, 0.42},
        {u"Доз"_s, u"doses"_s, 0.2}, {u"кГ"_s, u"kg"_s, 0.3}};
    t.forEachRow = [figures](const RowVisitor &visit) {
        for (std::size_t i = 0; i < DispenserCount; ++i) {
            const DispenserFigures &d = figures.dispensers.at(i);
            visit({Cell::integer(static_cast<qint64>(i + 1)), Cell::text(dispenserLabel(i)),
                Cell::integer(d.doses), Cell::kilograms(d.kg)});
        }
    };
    return t;
}

Section consumption(const Figures &figures)
{
    return {Report::Consumption, heading(Report::Consumption),
        {componentTable(figures.total),
            Totals{{u"Загрузок смесителя"_s, Cell::integer(figures.total.loads)},
                {u"Выпущено замесов"_s, Cell::integer(figures.total.batches)}}}};
}

Section recipes(const Figures &figures)
{
    Table t;
    t.columns = {{u"Рецепт"_s, u"recipe"_s}, {u"Выпущено замесов"_s, u"batches"_s},
        {u"Загрузок смесителя"_s, u"loads"_s}, {u"Канал"_s, u"channel"_s, 0.08},
        {u"Компонент"_s, u"component"_s, 0.37}, {u"Доз"_s, u"doses"_s, 0.15},
        {u"кГ"_s, u"kg"_s, 0.2}, {u"кГ на замес"_s, u"kg_per_batch"_s, 0.2}};
    t.groupColumns = 3;
    t.whenEmpty = u"Дозирования не было"_s;
    t.forEachRow = [&figures](const RowVisitor &visit) {
        for (const auto &[recipe, f] : figures.recipes)
            for (std::size_t i = 0; i < DispenserCount; ++i) {
                const DispenserFigures &d = f.dispensers.at(i);
                visit({Cell::text(recipe), Cell::integer(f.batches), Cell::integer(f.loads),
                    Cell::integer(static_cast<qint64>(i + 1)), Cell::text(dispenserLabel(i)),
                    Cell::integer(d.doses), Cell::kilograms(d.kg),
                    f.batches > 0 ? Cell::kilograms(d.kg / static_cast<double>(f.batches))
                                  : Cell::empty(u"-"_s)});
            }
    };
    return {Report::Recipes, heading(Report::Recipes), {t}};
}

Section alarms(const Figures &figures, const Period &period)
{
    Table t;
    t.columns = {{u"Авария"_s, u"alarm"_s, 0.2}, {u"Бункер"_s, u"bunker"_s, 0.1},
        {u"Начало"_s, u"began"_s, 0.25}, {u"Конец"_s, u"ended"_s, 0.25},
        {u"Длительность"_s, u"seconds"_s, 0.2}, {u"Открыта"_s, u"open"_s, 0, false}};
    t.whenEmpty = u"Аварий нет"_s;
    t.forEachRow = [&figures, period](const RowVisitor &visit) {
        forEachAlarmIn(figures.alarms, period, [&visit](const Alarm &a) {
            visit({Cell::text(u"Нет цемента"_s), Cell::integer(a.bunker), Cell::moment(a.began),
                a.ended ? Cell::moment(*a.ended) : Cell::empty(u"не закрыта"_s),
                Cell::duration(a.seconds()), Cell::text(a.ended ? u"false"_s : u"true"_s)});
        });
    };
    return {Report::Alarms, heading(Report::Alarms), {t}};
}

Section journal(const Figures &figures, const std::function<void(const RowVisitor &)> &rows)
{
    Table t;
    t.columns = journalColumns();
    t.forEachRow = rows;
    Section s{Report::Journal, heading(Report::Journal), {t}};
    if (figures.linesBeforeFirstTick)
        s.parts.emplace_back(Note{u"* записано до первого такта: дата и время начала записи"
                                  " (в журнале пульта такая строка помечена 00:00:00)"_s});
    return s;
}

} // namespace

bool ReportScope::wants(Report report) const
{
    return std::find(reports.begin(), reports.end(), report) != reports.end();
}

std::vector<Column> journalColumns()
{
    return {{u"Время"_s, u"time"_s, 0.2}, {u"Сообщение"_s, u"message"_s, 0.8},
        {u"До первого такта"_s, u"before_first_tick"_s, 0, false}};
}

Row journalRow(const JournalEntry &entry)
{
    return {Cell::moment(entry.when, entry.beforeFirstTick), Cell::text(entry.message.toString()),
        Cell::text(entry.beforeFirstTick ? u"true"_s : u"false"_s)};
}

Section headSection(const ReportScope &scope, const ReplayResult &replay)
{
    Table recordings;
    recordings.caption = u"Записи"_s;
    recordings.columns = {{u"Начало"_s, u"start"_s, 0.25}, {u"Конец"_s, u"end"_s, 0.25},
        {u"Запись"_s, u"path"_s, 0.5}};
    recordings.whenEmpty = u"Записи: нет"_s;
    recordings.forEachRow = [&replay](const RowVisitor &visit) {
        for (const ReplayResult::Span &s : replay.spans)
            visit({Cell::moment(s.start), Cell::moment(s.end), Cell::text(s.path)});
    };
    Table notes;
    notes.caption = u"Замечания"_s;
    notes.columns = {{u"Запись"_s, u"path"_s, 0.4}, {u"Замечание"_s, u"note"_s, 0.6}};
    notes.forEachRow = [&replay](const RowVisitor &visit) {
        for (const RecordingNote &note : replay.notes)
            visit({Cell::text(note.path), Cell::text(note.what)});
    };
    return {std::nullopt, u"Отчеты пульта РБУ"_s,
        {Totals{{u"Период"_s, Cell::text(periodText(scope.period))}}, recordings, notes}};
}

Section reportSection(Report report, const Figures &figures, const ReportScope &scope,
    const std::function<void(const RowVisitor &)> &journalRows)
{
    switch (report) {
    case Report::Journal:
        return journal(figures, journalRows);
    case Report::Alarms:
        return alarms(figures, scope.period);
    case Report::Consumption:
        return consumption(figures);
    case Report::Recipes:
        return recipes(figures);
    }
    return {};
}

} // namespace rbu::report
