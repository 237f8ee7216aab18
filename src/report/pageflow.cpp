/*
 * Lays out a report as lines of text and tables on PDF pages. A y position moves down the page,
 * and a new page starts when the next item would pass the bottom margin. Every page gets a running
 * header and a page number. A table's header row is drawn again on each page the table continues
 * on. With a null painter nothing is drawn, but pages are broken and counted the same way.
 */
#include "pageflow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

// Sizes are given in points and turned into device pixels by the writer's resolution: at 1200 dpi,
// 7 pt is about 117 px.
constexpr double PointsPerInch = 72.0;
constexpr double HeaderPoints = 7;
const QString FontFamily = u"DejaVu Sans"_s;
const QColor RuleColor(0x90, 0x90, 0x90);
const QColor HeaderFill(0xe0, 0xe0, 0xe0);
const QColor StripeFill(0xf3, 0xf3, 0xf3);
const QColor MutedText(0x50, 0x50, 0x50);

} // namespace

PageFlow::PageFlow(QPainter *painter, QPdfWriter *pdf, QString runningHeader, int count)
    : paint(painter), writer(pdf), header(std::move(runningHeader)), pageCount(count)
{
    // Width and height of the page's paintable area in device pixels; y runs from 0 at its top.
    const QRect paintable = pdf->pageLayout().paintRectPixels(pdf->resolution());
    contentWidth = paintable.width();
    pageHeight = paintable.height();
    startPage();
}

QFont PageFlow::font(double points, bool bold) const
{
    QFont f(FontFamily);
    f.setPixelSize(static_cast<int>(std::lround(points * writer->resolution() / PointsPerInch)));
    f.setBold(bold);
    return f;
}

int PageFlow::lineHeight(double points) const
{
    // A line is 1.35 times the font size: 10 pt at 72 dpi gives 13.5, rounded to 14 px.
    return static_cast<int>(std::lround(points * writer->resolution() / PointsPerInch * 1.35));
}

// The running header above a rule, "Стр. N из M" below the last line.
void PageFlow::startPage()
{
    ++page;
    // The margins above and below are two header lines high: the header and its rule above, the
    // page number below.
    top = lineHeight(HeaderPoints) * 2;
    bottom = pageHeight - lineHeight(HeaderPoints) * 2;
    y = top;
    rowsOnPage = 0;
    // Without a painter the page is still counted and its margins set, but nothing is drawn.
    if (!paint)
        return;
    QPainter &p = *paint;
    p.setFont(font(HeaderPoints));
    p.setPen(MutedText);
    const int h = lineHeight(HeaderPoints);
    p.drawText(QRect(0, 0, contentWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
        p.fontMetrics().elidedText(header, Qt::ElideMiddle, contentWidth));
    p.setPen(QPen(RuleColor, 2));
    // The rule sits a quarter line below the header line.
    p.drawLine(0, h + h / 4, contentWidth, h + h / 4);
    p.setPen(MutedText);
    p.drawText(QRect(0, pageHeight - h, contentWidth, h), Qt::AlignRight | Qt::AlignVCenter,
        u"Стр. %1 из %2"_s.arg(page).arg(pageCount));
}

void PageFlow::pageBreak()
{
    // A break at the top of a page does nothing, so two breaks in a row give one new page.
    if (y == top)
        return;
    // writer->newPage is called only when painting; the page is counted either way.
    if (paint)
        writer->newPage();
    startPage();
    // Inside a table, the header row opens the new page.
    if (inTable)
        drawRow(tableHeader, true);
}

void PageFlow::room(int height)
{
    if (y + height > bottom)
        pageBreak();
}

void PageFlow::text(const QString &line, double points, bool bold)
{
    const int h = lineHeight(points);
    room(h);
    if (paint) {
        paint->setFont(font(points, bold));
        paint->setPen(Qt::black);
        paint->drawText(QRect(0, y, contentWidth, h), Qt::AlignLeft | Qt::AlignVCenter, line);
    }
    y += h;
}

void PageFlow::tableStarts(const QStringList &headerCells, std::vector<int> columnLefts,
    std::vector<bool> alignRight, double points)
{
    tableHeader = headerCells;
    lefts = std::move(columnLefts);
    right = std::move(alignRight);
    tablePoints = points;
    headerLines = 1;
    const QFontMetrics metrics(font(points, true));
    for (qsizetype i = 0; i < tableHeader.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // A column runs from its left edge to the next column's, or to the content width for the
        // last column, less padding on both sides.
        const int width = (at + 1 < lefts.size() ? lefts.at(at + 1) : contentWidth) - lefts.at(at)
            - 2 * cellPadding();
        // Each header cell is wrapped at its column's width; the tallest cell, in lines, sets
        // headerLines.
        const QRect needed = metrics.boundingRect(
            QRect(0, 0, width, lineHeight(points) * 4), Qt::TextWordWrap, tableHeader[i]);
        headerLines = std::max(headerLines,
            static_cast<int>(
                std::ceil(static_cast<double>(needed.height()) / metrics.lineSpacing())));
    }
    // Off during this room check, so that a break here does not draw the header on the new page as
    // well as the drawRow below.
    inTable = false;
    // Never a header alone at the foot of a page.
    room(lineHeight(points) * (headerLines + 1));
    inTable = true;
    drawRow(tableHeader, true);
}

void PageFlow::tableRow(const QStringList &cells)
{
    // A row that does not fit breaks the page first, and the new page starts with the header
    // again.
    room(lineHeight(tablePoints));
    drawRow(cells, false);
}

int PageFlow::cellPadding() const { return lineHeight(tablePoints) / 5; }

void PageFlow::drawRow(const QStringList &cells, bool isHeader)
{
    // A header row is as tall as its wrapped lines. A body row is one line, and its text is cut
    // off with an ellipsis rather than wrapped.
    const int h = lineHeight(tablePoints) * (isHeader ? headerLines : 1);
    if (paint) {
        QPainter &p = *paint;
        if (isHeader)
            p.fillRect(QRect(0, y, contentWidth, h), HeaderFill);
        else if (rowsOnPage % 2 == 1)
            p.fillRect(QRect(0, y, contentWidth, h), StripeFill);
        p.setFont(font(tablePoints, isHeader));
        p.setPen(Qt::black);
        const int pad = cellPadding();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            const int left = lefts.at(at);
            const int next = at + 1 < lefts.size() ? lefts.at(at + 1) : contentWidth;
            const QRect box(left + pad, y, next - left - 2 * pad, h);
            // Columns beyond the alignRight list are left-aligned.
            const bool toRight = at < right.size() && right[at];
            const Qt::Alignment align
                = (toRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            if (isHeader)
                p.drawText(box, static_cast<int>(align.toInt()) | Qt::TextWordWrap, cells[i]);
            else
                p.drawText(box, static_cast<int>(align.toInt()),
                    p.fontMetrics().elidedText(cells[i], Qt::ElideRight, box.width()));
        }
    }
    y += h;
    if (!isHeader)
        ++rowsOnPage;
}

} // namespace rbu::report
