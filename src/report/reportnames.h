// The reports rbu-report makes: their headings and the words that name them
// in the options and the CSV files.
#pragma once

#include <QString>

#include <array>

namespace rbu::report
{

// The reports in the order a document gives them: the summary a supervisor
// signs first, then the batch tickets, the four reports of the window's
// "Отчеты" memo with the journal last, as it grows with the shift.
enum class Report { Summary, Batches, Alarms, Consumption, Recipes, Journal };
inline constexpr std::array<Report, 6> AllReports{Report::Summary, Report::Batches, Report::Alarms,
    Report::Consumption, Report::Recipes, Report::Journal};
// The heading on paper and in files: the memo's reports keep their numbers.
QString heading(Report report);
// summary, batches, journal, ...: the option's words and the CSV names.
QString reportWord(Report report);
// The workbook's sheet name: short, as a sheet's tab holds it.
QString sheetName(Report report);

} // namespace rbu::report
