// The reports rbu-report makes: their headings and the words that name them
// in the options and the CSV files.
#pragma once

#include <QString>

#include <array>

namespace rbu::report
{

// The four reports of the window's "Отчеты" memo, in its order.
enum class Report { Journal, Alarms, Consumption, Recipes };
inline constexpr std::array<Report, 4> AllReports{
    Report::Journal, Report::Alarms, Report::Consumption, Report::Recipes};
QString heading(Report report);
// journal, alarms, consumption, recipes: the option's words and the CSV names.
QString reportWord(Report report);

} // namespace rbu::report
