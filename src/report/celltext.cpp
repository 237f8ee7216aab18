/*
 * Turns report cells into text in two forms: `paperText` uses the window's Russian-locale formats,
 * and `programText` uses points and ISO moments. `walkOnPaper` drives a PaperWalk's callbacks for
 * one table. It emits the caption before the first group, emits group lines and a header whenever
 * the group columns' texts change, then emits each row's shown cells. When the table has no rows,
 * it emits the empty-table line instead.
 */
#include "celltext.h"

#include "formats.h"
#include "period.h"

#include <cmath>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

const Formats &windowFormats()
{
    // Built once on first use and shared by every later call.
    static const Formats formats(QLocale(QLocale::Russian, QLocale::Russia));
    return formats;
}

// Scales step by ten kilograms: no fraction of one is worth printing.
QString wholeKg(double kg)
{
    const double whole = std::round(kg);
    // Rounding -0.3 gives -0.0; comparing with zero maps it to plain 0, so paper never shows "-0".
    return windowFormats().general(whole == 0 ? 0.0 : whole);
}

} // namespace

QString paperText(const Cell &cell)
{
    switch (cell.kind()) {
    case CellKind::Empty:
    case CellKind::Text:
        // On paper an empty cell prints its own text, while `programText` returns an empty string
        // for it.
        return cell.text();
    case CellKind::Integer:
        return QString::number(cell.integer());
    case CellKind::Kilograms:
        return wholeKg(cell.number());
    case CellKind::Percent:
        return windowFormats().fixed1(cell.number(), 0);
    case CellKind::Flag:
        return cell.set() ? u"да"_s : u"нет"_s;
    case CellKind::Moment:
        // A marked moment gets an asterisk after its stamp.
        return cell.moment().text() + (cell.marked() ? u"*"_s : QString());
    case CellKind::Duration:
        return durationText(cell.integer());
    }
    // Reached only when the kind holds a value outside the enum.
    return {};
}

QString programText(const Cell &cell)
{
    switch (cell.kind()) {
    case CellKind::Empty:
        return {};
    case CellKind::Text:
        return cell.text();
    case CellKind::Integer:
    case CellKind::Duration:
        return QString::number(cell.integer());
    case CellKind::Kilograms:
    case CellKind::Percent:
        return pointText(cell.number());
    case CellKind::Flag:
        return cell.set() ? u"true"_s : u"false"_s;
    case CellKind::Moment:
        return cell.moment().isoText();
    }
    return {};
}

QString paperNumber(double value) { return windowFormats().general(value); }

bool alignsRight(const Cell &cell)
{
    switch (cell.kind()) {
    case CellKind::Integer:
    case CellKind::Kilograms:
    case CellKind::Percent:
    case CellKind::Duration:
        return true;
    case CellKind::Empty:
    case CellKind::Text:
    case CellKind::Flag:
    case CellKind::Moment:
        return false;
    }
    return false;
}

std::vector<const Column *> paperColumns(const Table &table)
{
    std::vector<const Column *> shown;
    // Group columns are skipped: `walkOnPaper` prints them as lines above each group, never as
    // columns.
    for (std::size_t i = table.groupColumns; i < table.columns.size(); ++i)
        if (table.columns[i].onPaper)
            shown.push_back(&table.columns[i]);
    return shown;
}

void walkOnPaper(const Table &table, const PaperWalk &walk)
{
    QStringList header;
    std::vector<std::size_t> shown;
    for (const Column *c : paperColumns(table)) {
        header << c->label;
        // Recovers each shown column's index from its address inside `table.columns`.
        shown.push_back(static_cast<std::size_t>(c - table.columns.data()));
    }
    QStringList group;
    std::vector<bool> right(shown.size(), false);
    bool any = false;
    table.forEachRow([&](const Row &row) {
        QStringList groupCells;
        for (std::size_t i = 0; i < table.groupColumns; ++i)
            groupCells << paperText(row.at(i));
        // A group starts at the first row and whenever the group cells' texts differ from the
        // previous row's. Rows with equal group texts that are not adjacent therefore open
        // separate groups, each with its own header.
        if (!any || groupCells != group) {
            if (!any && !table.caption.isEmpty())
                walk.line(PaperWalk::Line::Caption, table.caption);
            for (std::size_t i = 0; i < table.groupColumns; ++i)
                walk.line(PaperWalk::Line::Group,
                    table.columns[i].label + u": "_s + groupCells[static_cast<qsizetype>(i)]);
            group = groupCells;
            for (std::size_t i = 0; i < shown.size(); ++i)
                right[i] = alignsRight(row.at(shown[i])) && !table.columns[shown[i]].names;
            walk.groupStarts(header, right);
        }
        any = true;
        QStringList cells;
        for (const std::size_t i : shown)
            cells << paperText(row.at(i));
        walk.row(cells, right);
    });
    if (!any && !table.whenEmpty.isEmpty())
        walk.line(PaperWalk::Line::NoRows, table.whenEmpty);
}

QString durationText(qint64 seconds)
{
    // Hours are not wrapped at a day: 90061 s prints as "25:01:01".
    return u"%1:%2:%3"_s.arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString pointText(double value)
{
    // Three decimals, then trailing zeros and a bare point are trimmed: 2.5 gives "2.500", then
    // "2.5"; 3 gives "3.", then "3"; -0.0004 gives "-0.000", then "-0".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // That last "-0" is mapped to "0".
    return text == u"-0" ? u"0"_s : text;
}

QString periodText(const Period &period)
{
    if (!period.from && !period.to)
        return u"все записи"_s;
    QString text;
    if (period.from)
        text += u"с "_s + boundText(*period.from);
    if (period.to)
        text += (text.isEmpty() ? QString() : u" "_s) + u"до "_s + boundText(*period.to);
    // When `readsLocalTimes` holds, the text adds that the bounds are read by the recordings'
    // clocks.
    if (readsLocalTimes(period))
        text += u" по часам записей"_s;
    return text;
}

} // namespace rbu::report
