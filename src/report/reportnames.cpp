#include "reportnames.h"

#include <algorithm>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

struct Named {
    Report report;
    QStringView heading;
    QStringView word;
};

constexpr std::array<Named, 4> Names{{
    {Report::Journal, u"1. Оперативный журнал", u"journal"},
    {Report::Alarms, u"2. Журнал аварий", u"alarms"},
    {Report::Consumption, u"3. Список и количество асходованных компонетов", u"consumption"},
    {Report::Recipes, u"4. Список и количество компонентов по рецептам", u"recipes"},
}};

const Named &named(Report report)
{
    return *std::find_if(
        Names.begin(), Names.end(), [report](const Named &n) { return n.report == report; });
}

} // namespace

QString heading(Report report) { return named(report).heading.toString(); }

QString reportWord(Report report) { return named(report).word.toString(); }

} // namespace rbu::report
