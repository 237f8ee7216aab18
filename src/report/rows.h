// Each report as rows, built once and only rendered by the writers (text,
// CSV, PDF, workbook): a heading, then parts in order: tables with a header
// row and data rows of typed cells, lines of totals, notes. A cell says what
// it holds (a text, a count, kilograms, a moment, a length of time); each
// writer decides how such a value is written on paper or for a program.
#pragma once

#include "moment.h"
#include "reportnames.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace rbu::report
{

enum class CellKind : std::uint8_t {
    Empty,
    Text,
    Integer,
    Kilograms,
    Percent,
    Flag,
    Moment,
    Duration,
};

class Cell
{
public:
    // Nothing: a program reads an empty field; paper shows `onPaper` ("-").
    static Cell empty(QString onPaper = {}) { return {CellKind::Empty, std::move(onPaper)}; }
    static Cell text(QString text) { return {CellKind::Text, std::move(text)}; }
    static Cell integer(qint64 n) { return {CellKind::Integer, static_cast<double>(n)}; }
    static Cell kilograms(double kg) { return {CellKind::Kilograms, kg}; }
    static Cell percent(double percent) { return {CellKind::Percent, percent}; }
    static Cell flag(bool set) { return {CellKind::Flag, set ? 1.0 : 0.0}; }
    // `marked`: dated by the recording's start, before the console's first tick.
    static Cell moment(const Moment &m, bool marked = false) { return {m, marked}; }
    static Cell duration(qint64 seconds)
    {
        return {CellKind::Duration, static_cast<double>(seconds)};
    }

    CellKind kind() const { return what; }
    const QString &text() const { return words; }
    double number() const { return value; }
    qint64 integer() const { return static_cast<qint64>(value); }
    const Moment &moment() const { return when; }
    bool marked() const { return mark; }
    bool set() const { return value != 0; }

private:
    Cell(CellKind kind, QString text) : what(kind), words(std::move(text)) { }
    Cell(CellKind kind, double number) : what(kind), value(number) { }
    Cell(const Moment &m, bool marked) : what(CellKind::Moment), when(m), mark(marked) { }

    CellKind what = CellKind::Empty;
    QString words;
    double value = 0;
    Moment when;
    bool mark = false;
};

using Row = std::vector<Cell>;
using RowVisitor = std::function<void(const Row &)>;

struct Column {
    QString label; // on paper
    QString key; // for programs: the CSV header
    double share = 1; // of a printed page's width, against the other columns
    bool onPaper = true; // false: for programs only (a flag paper shows otherwise)
    bool names = false; // its numbers name things (a channel): paper sets them to the left
};

struct Table {
    QString caption; // paper's line above the table ("Записи"); may be empty
    std::vector<Column> columns;
    // Visits the rows in order: a month's tables are read from temporary
    // files as they are written out, not held in memory.
    std::function<void(const RowVisitor &)> forEachRow;
    // What paper says instead of a table without rows; a program still gets
    // the header row.
    QString whenEmpty;
    // The leading columns that name a group of rows (a recipe): paper shows
    // them as a line above each group, programs on every row.
    std::size_t groupColumns = 0;
};

// "Загрузок смесителя: 4": a label and its value, one a line.
struct Total {
    QString label;
    Cell value;
};
using Totals = std::vector<Total>;

// A remark below a report, on paper only.
struct Note {
    QString text;
};

// Where the people who answer for the period sign it, each on a line with
// their name, signature and the date: paper and the workbook only.
struct Signatures {
    std::vector<QString> roles; // "Смену сдал", ...
    std::vector<QString> fields; // under each line: "фамилия, инициалы", ...
};

using Part = std::variant<Table, Totals, Note, Signatures>;

struct Section {
    Report report;
    QString heading;
    std::vector<Part> parts;
    // The first table: what a program reads of the report.
    const Table *table() const;
};

} // namespace rbu::report
