// Pages of the PDF as they fill: where the next line goes, a new page when
// the current one is full, the running header and "Стр. N из M" on every
// page, and a table's header row again at the top of each page it runs on.
// A document is laid out twice: once without painting, to count its pages,
// then painted with the count known.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QPdfWriter;

namespace rbu::report
{

class PageFlow
{
public:
    // `painter` null: the dry run that only counts pages.
    PageFlow(QPainter *painter, QPdfWriter *pdf, QString runningHeader, int count);

    bool painting() const { return paint != nullptr; }
    QPainter &painter() { return *paint; }
    int pages() const { return page; }
    int width() const { return contentWidth; }
    int y = 0;

    QFont font(double points, bool bold = false) const;
    int lineHeight(double points) const;
    // Room for `height` more on this page, or a new page.
    void room(int height);
    void pageBreak();
    void text(const QString &line, double points, bool bold = false);
    void space(double points) { y += lineHeight(points) / 2; }

    // A table: its header row now (with room for its first row), again at the
    // top of every page its rows run onto.
    void tableStarts(
        const QStringList &header, std::vector<int> lefts, std::vector<bool> right, double points);
    void tableRow(const QStringList &cells);
    void tableEnds() { inTable = false; }

private:
    void startPage();
    void drawRow(const QStringList &cells, bool header);
    int cellPadding() const;

    QPainter *paint;
    QPdfWriter *writer;
    QString header;
    int pageCount;
    int page = 0;
    int contentWidth = 0;
    int top = 0;
    int bottom = 0;
    int pageHeight = 0;

    bool inTable = false;
    QStringList tableHeader;
    std::vector<int> lefts;
    std::vector<bool> right;
    double tablePoints = 8;
    int headerLines = 1; // a header's labels wrap where a column is narrow
    int rowsOnPage = 0;
};

} // namespace rbu::report
