// The reports as one workbook for a spreadsheet: a sheet a report (the
// summary first), numbers as numbers, moments as dates and times in the
// window's form, lengths as times, the header row frozen and the columns
// sized. Written with libxlsxwriter, which keeps each sheet's rows in a
// temporary file (a month's journal is a million rows); the finished workbook
// is then put in its place whole.
#include "celltext.h"
#include "output.h"
#include "reportrows.h"
#include "writers.h"

#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// A spreadsheet counts days since 1899-12-30.
constexpr double SpreadsheetEpochDays = 25569.0;
// A double, so dividing localMs by it keeps the fraction of the day that becomes the time of day.
constexpr double MsPerDayHere = 86'400'000.0;
constexpr double SecondsPerDay = 86'400.0;
constexpr lxw_row_t MostRows = LXW_ROW_MAX;
// Column widths in characters: measured on the first rows, within bounds.
constexpr std::size_t RowsMeasured = 200;
constexpr double NarrowestColumn = 6;
constexpr double WidestColumn = 70;
// Under the sheet's heading and a blank row.
constexpr lxw_row_t FirstTableRow = 2;

// These pointers belong to the workbook, which frees them when it closes. makeFormats makes them
// once per workbook, and every Sheet shares them by reference.
struct Formats {
    lxw_format *heading = nullptr;
    lxw_format *header = nullptr;
    lxw_format *label = nullptr;
    lxw_format *integer = nullptr;
    lxw_format *kilograms = nullptr;
    lxw_format *percent = nullptr;
    lxw_format *moment = nullptr;
    lxw_format *duration = nullptr;
    lxw_format *note = nullptr;
    lxw_format *signLine = nullptr;
    lxw_format *signField = nullptr;
};

// Integer and kilograms share the whole-number form "0", and percent keeps one decimal. Moment and
// duration are number forms over day fractions, and "[h]" lets the hours run past 24.
Formats makeFormats(lxw_workbook *book)
{
    const auto numeric = [book](const char *form) {
        lxw_format *f = workbook_add_format(book);
        format_set_num_format(f, form);
        return f;
    };
    Formats f;
    f.heading = workbook_add_format(book);
    format_set_bold(f.heading);
    format_set_font_size(f.heading, 13);
    f.header = workbook_add_format(book);
    format_set_bold(f.header);
    format_set_bg_color(f.header, 0xE0E0E0);
    format_set_bottom(f.header, LXW_BORDER_THIN);
    format_set_text_wrap(f.header);
    f.label = workbook_add_format(book);
    format_set_bold(f.label);
    f.integer = numeric("0");
    f.kilograms = numeric("0");
    f.percent = numeric("0.0");
    f.moment = numeric("dd.mm.yy hh:mm:ss");
    f.duration = numeric("[h]:mm:ss");
    f.note = workbook_add_format(book);
    format_set_italic(f.note);
    f.signLine = workbook_add_format(book);
    format_set_bottom(f.signLine, LXW_BORDER_THIN);
    f.signField = workbook_add_format(book);
    format_set_font_size(f.signField, 8);
    format_set_align(f.signField, LXW_ALIGN_CENTER);
    return f;
}

// One sheet as it fills from the top: rows in order, as the temporary file
// of a sheet of constant memory takes them.
class Sheet
{
public:
    // Each write's result goes through check into firstError, which every sheet of the workbook
    // shares.
    Sheet(lxw_worksheet *worksheet, const Formats &formats, lxw_error &firstError)
        : sheet(worksheet), f(formats), error(firstError)
    {
    }

    // The next row to fill. Callers advance it and set it, but only forward, because a sheet in
    // constant-memory mode cannot go back to rows it has passed.
    lxw_row_t row = 0;

    void text(lxw_col_t col, const QString &text, lxw_format *format = nullptr)
    {
        // The library takes UTF-8. The width is measured in QString units, which is close enough
        // for column sizing.
        check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format));
        measure(col, text.size());
    }

    // An Empty cell writes nothing, so it neither shows nor widens its column.
    void cell(lxw_col_t col, const Cell &c)
    {
        switch (c.kind()) {
        case CellKind::Empty:
            return;
        case CellKind::Text:
            text(col, c.text());
            return;
        case CellKind::Integer:
            number(col, c.number(), f.integer);
            return;
        case CellKind::Kilograms:
            number(col, c.number(), f.kilograms);
            return;
        case CellKind::Percent:
            number(col, c.number(), f.percent);
            return;
        case CellKind::Flag:
            check(worksheet_write_boolean(sheet, row, col, c.set() ? 1 : 0, nullptr));
            return;
        // The local milliseconds become a day serial. For example, localMs 43,200,000 gives 0.5 +
        // 25569 = 25569.5. The 17 is the length of the form "dd.mm.yy hh:mm:ss".
        case CellKind::Moment:
            number(col,
                static_cast<double>(c.moment().localMs()) / MsPerDayHere + SpreadsheetEpochDays,
                f.moment, 17);
            return;
        // The number is in seconds. For example, 5400 gives 0.0625 of a day, which the "[h]:mm:ss"
        // form shows as 1:30:00.
        case CellKind::Duration:
            number(col, c.number() / SecondsPerDay, f.duration, 9);
            return;
        }
    }

    void blank(lxw_col_t col, lxw_format *format)
    {
        check(worksheet_write_blank(sheet, row, col, format));
    }

    // A sheet that is one table under its heading keeps the table's header
    // row in view.
    void freezeBelow(lxw_row_t headerRow)
    {
        // Only a header sitting on FirstTableRow freezes. Headers further down the sheet scroll
        // with it.
        if (headerRow == FirstTableRow)
            worksheet_freeze_panes(sheet, headerRow + 1, 0);
    }

    // Rows count from zero, so this stops the journal with its last allowed row, MostRows - 1,
    // still free; finish writes the cut-off note there.
    bool full() const { return row >= MostRows - 1; }

    // The columns as wide as what they hold, within bounds.
    void sizeColumns()
    {
        // Adds two characters of margin, then clamps. For example, a widest value of 3 gives 6,
        // and one of 100 gives 70.
        for (const auto &[col, width] : widths)
            check(worksheet_set_column(sheet, col, col,
                std::clamp(static_cast<double>(width) + 2, NarrowestColumn, WidestColumn),
                nullptr));
    }

    // Only the first failure is kept, and later results are ignored, so the reason given names
    // where writing first went wrong.
    void check(lxw_error result)
    {
        if (error == LXW_NO_ERROR)
            error = result;
    }

private:
    // Numbers count as 8 characters wide unless the caller passes the width of their shown form.
    void number(lxw_col_t col, double value, lxw_format *format, qsizetype shownWidth = 8)
    {
        check(worksheet_write_number(sheet, row, col, value, format));
        measure(col, shownWidth);
    }

    void measure(lxw_col_t col, qsizetype width)
    {
        // Every write to the column counts, heading and header included. Only the first 200 can
        // widen it, so a long text deep in a long journal leaves the width alone.
        if (measured[col]++ < RowsMeasured)
            widths[col] = std::max(widths[col], width);
    }

    lxw_worksheet *sheet;
    const Formats &f;
    lxw_error &error;
    std::map<lxw_col_t, qsizetype> widths;
    std::map<lxw_col_t, std::size_t> measured;
};

// Streams the journal into its sheet as lines arrive, writes every other sheet in finish, then
// copies the workbook from the temporary file to the target. If the constructor fails, book stays
// null, so every later call does nothing and fine() reports the failure.
class XlsxReport final : public ReportWriter
{
public:
    // scope is kept by reference, so the caller's ReportScope must outlive the writer.
    XlsxReport(QString path, const ReportScope &reportScope)
        : target(std::move(path)), scope(reportScope)
    {
        // libxlsxwriter writes a file by its name: a temporary one first.
        if (!built.open()) {
            failure = u"cannot make a temporary file for the workbook: "_s + built.errorString();
            return;
        }
        // The file is closed so the library can write it by its name. QTemporaryFile still removes
        // it when the writer is destroyed.
        built.close();
        lxw_workbook_options options{};
        // In constant-memory mode each sheet's rows go to a temporary file in row order, which is
        // why every Sheet only moves its row forward.
        options.constant_memory = LXW_TRUE;
        book = workbook_new_opt(QFile::encodeName(built.fileName()).constData(), &options);
        if (!book) {
            failure = target + u": cannot start the workbook"_s;
            return;
        }
        // The formats must exist before any sheet is written, since each Sheet keeps a reference
        // to this member.
        formats = makeFormats(book);
        // The sheets in the document's order, made before any is written.
        for (const Report report : scope.reports)
            sheets.emplace(report,
                Sheet(workbook_add_worksheet(book, sheetName(report).toUtf8().constData()), formats,
                    error));
        // The journal's heading and header are written now, because its rows arrive during the
        // replay, before finish.
        if (scope.wants(Report::Journal))
            startTable(sheets.at(Report::Journal), heading(Report::Journal), journalColumns());
    }

    ~XlsxReport() override
    {
        // A writer destroyed without finish still closes the workbook, which also frees it. finish
        // sets book to null, so the workbook is never closed twice.
        if (book)
            workbook_close(book);
    }
    // Sheets refer to formats and error, and the destructor closes book, so a copy would leave
    // dangling references or close the workbook twice.
    XlsxReport(const XlsxReport &) = delete;
    XlsxReport &operator=(const XlsxReport &) = delete;

    void journal(const JournalEntry &entry) override
    {
        if (!book || !scope.wants(Report::Journal))
            return;
        Sheet &sheet = sheets.at(Report::Journal);
        // Once the sheet is full, the remaining journal lines are dropped, and only the flag
        // records that any were.
        if (sheet.full()) {
            journalCut = true;
            return;
        }
        writeRow(sheet, journalRow(entry));
    }

    // Must come once, after the replay. The journal sheet already holds its rows, and every other
    // sheet is filled here in the scope's order.
    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        if (!book)
            return;
        for (const Report report : scope.reports) {
            Sheet &sheet = sheets.at(report);
            const Section section = reportSection(report, figures, scope, {});
            if (report == Report::Journal) {
                if (journalCut)
                    sheet.text(0, u"… дальше строк больше, чем вмещает лист"_s, formats.note);
                // Only the notes of the journal's section are added; its table rows are already in
                // the sheet.
                writeNotes(sheet, section);
            } else {
                writeSection(sheet, section,
                    report == Report::Summary ? documentHead(scope, replay) : std::vector<Part>{});
            }
            sheet.sizeColumns();
        }
        // Closing writes the workbook file. Its result counts only if no cell write failed first.
        const lxw_error closed = workbook_close(book);
        book = nullptr;
        if (error == LXW_NO_ERROR)
            error = closed;
        if (error != LXW_NO_ERROR) {
            failure = target + u": "_s + QString::fromUtf8(lxw_strerror(error));
            return;
        }
        // Reached only when every write and the close succeeded, so the target is touched only for
        // a whole workbook.
        putInPlace();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    void startTable(Sheet &sheet, const QString &title, const std::vector<Column> &columns)
    {
        sheet.text(0, title, formats.heading);
        // Row 1 stays blank, and the header goes on FirstTableRow, which is the row freezeBelow
        // looks for.
        sheet.row = FirstTableRow;
        writeHeader(sheet, columns);
    }

    void writeHeader(Sheet &sheet, const std::vector<Column> &columns) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            sheet.text(static_cast<lxw_col_t>(i), columns[i].label, formats.header);
        // The header's own row is passed to freezeBelow, so the pane freezes just under it.
        sheet.freezeBelow(sheet.row);
        ++sheet.row;
    }

    void writeRow(Sheet &sheet, const Row &row)
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            sheet.cell(static_cast<lxw_col_t>(i), row[i]);
        ++sheet.row;
    }

    // A section under its heading; the summary's sheet begins with the
    // document's head.
    void writeSection(Sheet &sheet, const Section &section, const std::vector<Part> &head)
    {
        // The heading takes row 0, and the parts start at FirstTableRow.
        sheet.text(0, section.heading, formats.heading);
        sheet.row = FirstTableRow;
        // The head parts come first; they are empty on every sheet but the summary. The section's
        // own parts follow, and the increment after each part leaves a blank row between parts.
        for (const std::vector<Part> *parts : {&head, &section.parts})
            for (const Part &part : *parts) {
                // Dispatches on the alternative the Part holds to the matching writePart overload.
                std::visit([this, &sheet](const auto &p) { writePart(sheet, p); }, part);
                ++sheet.row;
            }
    }

    void writeNotes(Sheet &sheet, const Section &section) const
    {
        for (const Part &part : section.parts)
            if (const auto *note = std::get_if<Note>(&part)) {
                // Each note is preceded by a blank row, just below whatever the journal already
                // holds.
                ++sheet.row;
                sheet.text(0, note->text, formats.note);
            }
    }

    void writePart(Sheet &sheet, const Table &table)
    {
        if (!table.caption.isEmpty()) {
            sheet.text(0, table.caption, formats.label);
            ++sheet.row;
        }
        writeHeader(sheet, table.columns);
        bool any = false;
        // Rows past a full sheet are skipped but still set any, so a table cut off by the row
        // limit never shows its whenEmpty text.
        table.forEachRow([&](const Row &row) {
            if (!sheet.full())
                writeRow(sheet, row);
            any = true;
        });
        // The whenEmpty text is written only when the table had no rows at all and a text for that
        // case is given.
        if (!any && !table.whenEmpty.isEmpty()) {
            sheet.text(0, table.whenEmpty);
            ++sheet.row;
        }
    }

    // Each total takes one row: its label in bold in column A and its value, formatted by kind, in
    // column B.
    void writePart(Sheet &sheet, const Totals &totals) const
    {
        for (const Total &t : totals) {
            sheet.text(0, t.label, formats.label);
            sheet.cell(1, t.value);
            ++sheet.row;
        }
    }

    void writePart(Sheet &sheet, const Note &note) const
    {
        sheet.text(0, note.text, formats.note);
        ++sheet.row;
    }

    // Lines to sign on, the fields' names under them.
    void writePart(Sheet &sheet, const Signatures &signatures) const
    {
        // Each role takes three rows: a blank one, then the role with an underlined blank cell per
        // field to its right, then the field names centred under those lines.
        for (const QString &role : signatures.roles) {
            ++sheet.row;
            sheet.text(0, role, formats.label);
            for (std::size_t i = 0; i < signatures.fields.size(); ++i)
                sheet.blank(static_cast<lxw_col_t>(i + 1), formats.signLine);
            ++sheet.row;
            for (std::size_t i = 0; i < signatures.fields.size(); ++i)
                sheet.text(static_cast<lxw_col_t>(i + 1), signatures.fields[i], formats.signField);
            ++sheet.row;
        }
    }

    // The finished workbook copied into the target's place whole (output.h):
    // on any failure the old file stays.
    void putInPlace()
    {
        // Read back from the name the library wrote to. The temporary file is removed only when
        // the writer is destroyed.
        QFile from(built.fileName());
        if (!from.open(QIODevice::ReadOnly)) {
            failure = built.fileName() + u": "_s + from.errorString();
            return;
        }
        ReportFile to(target);
        if (!to.create()) {
            failure = to.failure();
            return;
        }
        while (!from.atEnd() && !to.failed()) {
            // The file is copied in blocks of 1,048,576 bytes, so a large workbook never sits
            // whole in memory.
            const QByteArray block = from.read(qint64{1} << 20);
            // An empty read ends the loop. The check below then tells a read error, where atEnd is
            // still false, from the true end.
            if (block.isEmpty())
                break;
            to.write(block);
        }
        if (!from.atEnd())
            failure = built.fileName() + u": "_s + from.errorString();
        else if (!to.commit())
            failure = to.failure();
    }

    QString target;
    const ReportScope &scope;
    QTemporaryFile built;
    lxw_workbook *book = nullptr;
    Formats formats;
    std::map<Report, Sheet> sheets;
    // The first failure from any sheet or from closing the workbook. Every Sheet writes into it by
    // reference.
    lxw_error error = LXW_NO_ERROR;
    // Set when journal lines were dropped because the sheet was full; finish then adds the note
    // saying so.
    bool journalCut = false;
    // Empty while all is well. It holds the first reason given, from the constructor or from
    // finish.
    QString failure;
};

} // namespace

// The writer is always made. A failure to start is reported through fine() and why(), not by a
// null pointer.
std::unique_ptr<ReportWriter> xlsxWriter(const QString &file, const ReportScope &scope)
{
    return std::make_unique<XlsxReport>(file, scope);
}

} // namespace rbu::report
