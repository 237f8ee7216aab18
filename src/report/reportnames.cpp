/*
 * Maps each Report to its paper heading, its option and CSV word, and its workbook sheet name
 * through one constant table searched by value. The three public functions differ only in which
 * field they copy into a QString.
 */
#include "reportnames.h"

#include <algorithm>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// One row of the table: the three spellings of one report, kept as views of string literals so
// that the table can be constexpr.
struct Named {
    Report report;
    QStringView heading;
    QStringView word;
    QStringView sheet;
};

// The memo's own lines carry two misprints ("асходованных компонетов"); on
// paper and in files the heading is spelt right.
constexpr std::array<Named, AllReports.size()> Names{{
    {Report::Summary, u"Сводка", u"summary", u"Сводка"},
    {Report::Batches, u"Замесы", u"batches", u"Замесы"},
    {Report::Alarms, u"2. Журнал аварий", u"alarms", u"Аварии"},
    {Report::Consumption, u"3. Список и количество израсходованных компонентов", u"consumption",
        u"Расход"},
    {Report::Recipes, u"4. Список и количество компонентов по рецептам", u"recipes",
        u"По рецептам"},
    {Report::Journal, u"1. Оперативный журнал", u"journal", u"Журнал"},
}};

// Each of the six Report values has a row in Names, so find_if always finds one before the end and
// the dereference is defined.
const Named &named(Report report)
{
    return *std::find_if(
        Names.begin(), Names.end(), [report](const Named &n) { return n.report == report; });
}

} // namespace

QString heading(Report report) { return named(report).heading.toString(); }

QString reportWord(Report report) { return named(report).word.toString(); }

QString sheetName(Report report) { return named(report).sheet.toString(); }

} // namespace rbu::report
