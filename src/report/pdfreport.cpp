#include "pdfreport.h"

#include "calendar.h"
#include "celltext.h"
#include "journalspool.h"
#include "reportrows.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

constexpr int Dpi = 300;
constexpr double PointsPerInch = 72.0;
constexpr int MarginMm = 15;
constexpr int BodyPoints = 8;
constexpr int HeadingPoints = 11;
constexpr int TitlePoints = 15;
const QString FontFamily = u"DejaVu Sans"_s;
const std::array<QColor, DispenserCount> ComponentColors{
    QColor(0x70, 0x70, 0x70), QColor(0x2a, 0x6f, 0xdb), QColor(0xc8, 0x9b, 0x3c)};
const QColor AlarmColor(0xd0, 0x20, 0x20);
const QColor BatchColor(0x20, 0x80, 0x40);

// Qt's GUI side, on the offscreen platform unless another is asked for: the
// PDF writer needs it for its fonts, and no display may be there.
class GuiSide
{
public:
    GuiSide()
    {
        if (!QGuiApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv.data());
        }
    }

private:
    int argc = 1;
    std::array<char, 11> name{"rbu-report"}; // before argv, which points into it
    std::array<char *, 2> argv{name.data(), nullptr};
    std::unique_ptr<QGuiApplication> app;
};

// Where the next line goes; a new page when the current one is full.
class Flow
{
public:
    Flow(QPdfWriter &pdf, QPainter &p) : writer(pdf), painter(p)
    {
        top = 0;
        bottom = painter.viewport().height();
        width = painter.viewport().width();
        y = top;
    }

    QFont font(int points, bool bold = false) const
    {
        QFont f(FontFamily);
        f.setPixelSize(static_cast<int>(std::lround(points * Dpi / PointsPerInch)));
        f.setBold(bold);
        return f;
    }

    int lineHeight(int points) const
    {
        return static_cast<int>(std::lround(points * Dpi / PointsPerInch * 1.35));
    }

    void room(int height)
    {
        if (y + height <= bottom)
            return;
        writer.newPage();
        y = top;
    }

    void text(const QString &line, int points, bool bold = false)
    {
        const int h = lineHeight(points);
        room(h);
        painter.setFont(font(points, bold));
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, y, width, h), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += h;
    }

    // A row of cells at the given left edges.
    void row(const QStringList &cells, const std::vector<int> &lefts, bool bold = false)
    {
        const int h = lineHeight(BodyPoints);
        room(h);
        painter.setFont(font(BodyPoints, bold));
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const int left = lefts.at(static_cast<std::size_t>(i));
            const int right = std::cmp_less(i + 1, lefts.size())
                ? lefts.at(static_cast<std::size_t>(i + 1))
                : width;
            painter.drawText(
                QRect(left, y, right - left, h), Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
        }
        y += h;
    }

    void space(int points) { y += lineHeight(points) / 2; }

    QPdfWriter &writer;
    QPainter &painter;
    int top;
    int bottom;
    int width;
    int y;
};

QString hourLabel(qint64 localHour)
{
    const Moment m{localHour * MsPerHour, 0};
    return m.text().sliced(0, 5) + u' ' + m.text().sliced(9, 2) + u'ч';
}

// Kilograms of each component per hour, stacked.
void drawConsumptionChart(Flow &flow, const Figures &figures)
{
    const int height = flow.width / 3;
    flow.text(u"Расход компонентов по часам, кГ"_s, HeadingPoints, true);
    flow.room(height + flow.lineHeight(BodyPoints) * 4);
    // The scale's top label sits half a line above the bars: room for it
    // below the heading.
    flow.y += flow.lineHeight(BodyPoints) / 2;
    QPainter &p = flow.painter;
    const QRect area(flow.width / 10, flow.y, flow.width * 9 / 10, height);
    double most = 0;
    for (const auto &[hour, f] : figures.hours)
        most = std::max(most, f.kg[0] + f.kg[1] + f.kg[2]);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    p.setFont(flow.font(BodyPoints - 1));
    p.drawText(QRect(0, area.top() - flow.lineHeight(BodyPoints) / 2, area.left() - 10,
                   flow.lineHeight(BodyPoints)),
        Qt::AlignRight | Qt::AlignVCenter, kgText(most));
    p.drawText(QRect(0, area.bottom() - flow.lineHeight(BodyPoints) / 2, area.left() - 10,
                   flow.lineHeight(BodyPoints)),
        Qt::AlignRight | Qt::AlignVCenter, u"0"_s);
    if (!figures.hours.empty() && most > 0) {
        const qint64 first = figures.hours.begin()->first;
        const qint64 last = figures.hours.rbegin()->first;
        const auto count = static_cast<int>(last - first + 1);
        const double slot = static_cast<double>(area.width()) / count;
        const int labelEvery = std::max(1, count / 8);
        for (const auto &[hour, f] : figures.hours) {
            const auto index = static_cast<int>(hour - first);
            const int left = area.left() + static_cast<int>(index * slot + slot * 0.15);
            const int barWidth = std::max(1, static_cast<int>(slot * 0.7));
            double base = 0;
            for (std::size_t i = 0; i < DispenserCount; ++i) {
                const int y0 = area.bottom() - static_cast<int>(base / most * area.height());
                base += f.kg.at(i);
                const int y1 = area.bottom() - static_cast<int>(base / most * area.height());
                p.fillRect(QRect(left, y1, barWidth, y0 - y1), ComponentColors.at(i));
            }
        }
        p.setPen(Qt::black);
        for (int i = 0; i < count; i += labelEvery)
            p.drawText(QRect(area.left() + static_cast<int>(i * slot), area.bottom() + 5,
                           static_cast<int>(slot * labelEvery), flow.lineHeight(BodyPoints)),
                Qt::AlignLeft | Qt::AlignVCenter, hourLabel(first + i));
    }
    flow.y = area.bottom() + flow.lineHeight(BodyPoints) + 10;
    int x = area.left();
    p.setFont(flow.font(BodyPoints));
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        const int box = flow.lineHeight(BodyPoints) / 2;
        p.fillRect(QRect(x, flow.y + box / 2, box, box), ComponentColors.at(i));
        const QString name = dispenserLabel(i);
        p.setPen(Qt::black);
        p.drawText(QPoint(x + box * 2, flow.y + box + box / 2), name);
        x += box * 3 + p.fontMetrics().horizontalAdvance(name) + box * 2;
    }
    flow.y += flow.lineHeight(BodyPoints);
    flow.space(BodyPoints);
}

// The batches above the line (each as a tick, or per hour as bars when there
// are too many to keep), the alarms as red spans below it, over the time the
// recordings cover.
void drawTimeline(
    Flow &flow, const Figures &figures, const ReportScope &scope, const ReplayResult &replay)
{
    flow.text(u"Замесы и аварии на оси времени"_s, HeadingPoints, true);
    const int height = flow.width / 6;
    flow.room(height + flow.lineHeight(BodyPoints) * 4);
    // The scale's top label sits half a line above the bars: room for it
    // below the heading.
    flow.y += flow.lineHeight(BodyPoints) / 2;
    QPainter &p = flow.painter;
    const QRect area(flow.width / 10, flow.y, flow.width * 9 / 10, height);
    std::optional<Moment> first;
    std::optional<Moment> last;
    for (const ReplayResult::Span &s : replay.spans) {
        if (!first || s.start.utcMs < first->utcMs)
            first = s.start;
        if (!last || s.end.utcMs > last->utcMs)
            last = s.end;
    }
    if (first && scope.period.fromMs && *scope.period.fromMs > first->utcMs)
        first = Moment{*scope.period.fromMs, first->offsetSeconds};
    if (last && scope.period.toMs && *scope.period.toMs < last->utcMs)
        last = Moment{*scope.period.toMs, last->offsetSeconds};
    const int middle = area.top() + area.height() / 2;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(area.left(), middle, area.right(), middle);
    p.setFont(flow.font(BodyPoints - 1));
    p.drawText(QRect(0, area.top(), area.left() - 10, area.height() / 2),
        Qt::AlignRight | Qt::AlignVCenter, u"замесы"_s);
    p.drawText(QRect(0, middle, area.left() - 10, area.height() / 2),
        Qt::AlignRight | Qt::AlignVCenter, u"аварии"_s);
    flow.y = area.bottom() + flow.lineHeight(BodyPoints) * 2;
    if (!first || !last || last->localMs() <= first->localMs())
        return;
    const qint64 from = first->localMs();
    const qint64 to = last->localMs();
    const auto xOf = [&](qint64 localMs) {
        const qint64 clipped = std::clamp(localMs, from, to);
        return area.left()
            + static_cast<int>(static_cast<double>(clipped - from) / static_cast<double>(to - from)
                * area.width());
    };
    const int tall = area.height() / 2 - 10;
    if (!figures.batchMomentsFull) {
        p.setPen(QPen(BatchColor, 4));
        for (const qint64 moment : figures.batchMoments)
            p.drawLine(xOf(moment), middle - tall, xOf(moment), middle);
    } else {
        qint64 most = 1;
        for (const auto &[hour, f] : figures.hours)
            most = std::max(most, f.batches);
        for (const auto &[hour, f] : figures.hours) {
            const int h = static_cast<int>(
                static_cast<double>(f.batches) / static_cast<double>(most) * tall);
            const int x0 = xOf(hour * MsPerHour);
            const int x1 = std::max(x0 + 2, xOf((hour + 1) * MsPerHour) - 2);
            p.fillRect(QRect(x0, middle - h, x1 - x0, h), BatchColor);
        }
    }
    forEachAlarmIn(figures.alarms, scope.period, [&](const Alarm &a) {
        const int x0 = xOf(a.began.localMs());
        const int x1 = std::max(x0 + 4, xOf((a.ended ? *a.ended : a.lastSeen).localMs()));
        p.fillRect(QRect(x0, middle + 10, x1 - x0, area.height() / 4), AlarmColor);
    });
    p.setPen(Qt::black);
    const QRect labels(area.left(), area.bottom(), area.width(), flow.lineHeight(BodyPoints));
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, first->text());
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, last->text());
}

// Columns at the shares of the page's width the table gives them.
std::vector<int> columnLefts(const Flow &flow, const Table &table)
{
    const std::vector<const Column *> shown = paperColumns(table);
    double whole = 0;
    for (const Column *c : shown)
        whole += c->share;
    std::vector<int> lefts;
    double at = 0;
    for (const Column *c : shown) {
        lefts.push_back(static_cast<int>(at / whole * flow.width));
        at += c->share;
    }
    return lefts;
}

void drawPart(Flow &flow, const Totals &totals)
{
    for (const Total &t : totals)
        flow.text(t.label + u": "_s + paperText(t.value), BodyPoints);
}

void drawPart(Flow &flow, const Note &note) { flow.text(note.text, BodyPoints - 1); }

void drawPart(Flow &flow, const Table &table)
{
    const std::vector<int> lefts = columnLefts(flow, table);
    walkOnPaper(table,
        {[&flow](PaperWalk::Line kind, const QString &text) {
             flow.text(text, kind == PaperWalk::Line::Caption ? BodyPoints + 1 : BodyPoints);
         },
            [&flow, &lefts](const QStringList &header) { flow.row(header, lefts, true); },
            [&flow, &lefts](const QStringList &cells) { flow.row(cells, lefts); }});
}

void drawSection(Flow &flow, const Section &section)
{
    if (section.report) {
        flow.space(HeadingPoints);
        // A heading stays with its table (the journal: with its first lines).
        constexpr int RowsKeptWithHeading = 7;
        flow.room(
            flow.lineHeight(HeadingPoints) + flow.lineHeight(BodyPoints) * RowsKeptWithHeading);
        flow.text(section.heading, HeadingPoints, true);
    } else {
        flow.text(section.heading, TitlePoints, true);
    }
    for (const Part &part : section.parts)
        std::visit([&flow](const auto &p) { drawPart(flow, p); }, part);
    if (!section.report)
        flow.space(BodyPoints);
}

class PdfReport final : public ReportWriter
{
public:
    PdfReport(QString path, const ReportScope &reportScope)
        : file(std::move(path)), scope(reportScope)
    {
    }

    void journal(const JournalEntry &entry) override
    {
        if (scope.wants(Report::Journal))
            spool.append(entry);
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(
            QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
        pdf.setResolution(Dpi);
        pdf.setTitle(u"Отчеты пульта РБУ"_s);
        pdf.setCreator(u"rbu-report"_s);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            failure = file + u": cannot be written"_s;
            return;
        }
        Flow flow(pdf, painter);
        drawSection(flow, headSection(scope, replay));
        drawConsumptionChart(flow, figures);
        drawTimeline(flow, figures, scope, replay);
        for (const Report report : scope.reports)
            drawSection(flow, reportSection(report, figures, scope, [this](const RowVisitor &v) {
                spool.forEachRow(v);
            }));
        if (!painter.end() && failure.isEmpty())
            failure = file + u": cannot be written"_s;
        if (!spool.fine() && failure.isEmpty())
            failure = spool.why();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    GuiSide gui;
    QString file;
    const ReportScope &scope;
    JournalSpool spool;
    QString failure;
};

} // namespace

std::unique_ptr<ReportWriter> pdfWriter(const QString &file, const ReportScope &scope)
{
    return std::make_unique<PdfReport>(file, scope);
}

} // namespace rbu::report
