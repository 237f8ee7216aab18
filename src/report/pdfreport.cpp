#include "pdfreport.h"

#include "calendar.h"
#include "output.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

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

std::vector<int> columns(const Flow &flow, std::initializer_list<double> shares)
{
    std::vector<int> lefts;
    double at = 0;
    for (const double share : shares) {
        lefts.push_back(static_cast<int>(at * flow.width));
        at += share;
    }
    return lefts;
}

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
        const QString name = componentName(i);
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
    if (const auto &from = scope.period.from; first && from && from->isAfter(*first))
        first = from->at(first->offsetSeconds);
    if (const auto &to = scope.period.to; last && to && !to->isAfter(*last))
        last = to->at(last->offsetSeconds);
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
    forEachAlarmIn(figures, scope.period, [&](const Alarm &a) {
        const int x0 = xOf(a.began.localMs());
        const int x1 = std::max(x0 + 4, xOf((a.ended ? *a.ended : a.lastSeen).localMs()));
        p.fillRect(QRect(x0, middle + 10, x1 - x0, area.height() / 4), AlarmColor);
    });
    p.setPen(Qt::black);
    const QRect labels(area.left(), area.bottom(), area.width(), flow.lineHeight(BodyPoints));
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, first->text());
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, last->text());
}

void drawFigures(Flow &flow, const PlantFigures &f, bool perBatch)
{
    const auto lefts = perBatch ? columns(flow, {0.08, 0.37, 0.15, 0.2, 0.2})
                                : columns(flow, {0.08, 0.42, 0.2, 0.3});
    QStringList header{u"Канал"_s, u"Компонент"_s, u"Доз"_s, u"кГ"_s};
    if (perBatch)
        header << u"кГ на замес"_s;
    flow.row(header, lefts, true);
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        const DispenserFigures &d = f.dispensers.at(i);
        QStringList cells{
            QString::number(i + 1), componentName(i), QString::number(d.doses), kgText(d.kg)};
        if (perBatch)
            cells << (f.batches > 0 ? kgText(d.kg / static_cast<double>(f.batches)) : u"-"_s);
        flow.row(cells, lefts);
    }
}

class PdfReport final : public ReportWriter
{
public:
    PdfReport(QString path, const ReportScope &reportScope)
        : file(std::move(path)), scope(reportScope)
    {
        if (!spool.open())
            failure = u"cannot make a temporary file for the journal"_s;
    }

    void journal(const JournalEntry &entry) override
    {
        if (!scope.wants(Report::Journal) || !spool.isOpen())
            return;
        const QString line = entry.when.text() + (entry.beforeFirstTick ? u"*"_s : QString())
            + u'\t' + entry.message.toString() + u'\n';
        if (spool.write(line.toUtf8()) < 0 && failure.isEmpty())
            failure = u"the journal's temporary file: "_s + spool.errorString();
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        ReportFile out(file);
        if (!out.create()) {
            failure = out.failure();
            return;
        }
        QPdfWriter pdf(&out);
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
        drawHeader(flow, replay);
        drawConsumptionChart(flow, figures);
        drawTimeline(flow, figures, scope, replay);
        for (const Report report : scope.reports) {
            flow.space(HeadingPoints);
            // A heading stays with its table (the journal: with its first lines).
            constexpr int RowsKeptWithHeading = 7;
            flow.room(
                flow.lineHeight(HeadingPoints) + flow.lineHeight(BodyPoints) * RowsKeptWithHeading);
            flow.text(heading(report), HeadingPoints, true);
            switch (report) {
            case Report::Journal:
                drawJournal(flow, figures);
                break;
            case Report::Alarms:
                drawAlarms(flow, figures);
                break;
            case Report::Consumption:
                drawFigures(flow, figures.total, false);
                flow.text(u"Загрузок смесителя: "_s + QString::number(figures.total.loads)
                        + u"    Выпущено замесов: "_s + QString::number(figures.total.batches),
                    BodyPoints);
                break;
            case Report::Recipes:
                for (const auto &[recipe, f] : figures.recipes) {
                    flow.text(u"Рецепт: "_s + recipe + u"    выпущено замесов: "_s
                            + QString::number(f.batches) + u", загрузок смесителя: "_s
                            + QString::number(f.loads),
                        BodyPoints);
                    drawFigures(flow, f, true);
                }
                if (figures.recipes.empty())
                    flow.text(u"Дозирования не было"_s, BodyPoints);
                break;
            }
        }
        if (!painter.end() && failure.isEmpty())
            failure = file + u": cannot be written"_s;
        if (failure.isEmpty() && !out.commit())
            failure = out.failure();
    }

    bool fine() const override { return failure.isEmpty(); }
    QString why() const override { return failure; }

private:
    void drawHeader(Flow &flow, const ReplayResult &replay) const
    {
        flow.text(u"Отчеты пульта РБУ"_s, TitlePoints, true);
        flow.text(u"Период: "_s + periodText(scope.period), BodyPoints + 1);
        flow.text(u"Записи:"_s, BodyPoints + 1);
        for (const ReplayResult::Span &s : replay.spans)
            flow.text(u"    "_s + s.start.text() + u" – "_s + s.end.text() + u"   "_s + s.path,
                BodyPoints);
        if (!replay.notes.empty()) {
            flow.text(u"Замечания:"_s, BodyPoints + 1);
            for (const RecordingNote &note : replay.notes)
                flow.text(u"    "_s + note.path + u": "_s + note.what, BodyPoints);
        }
        flow.space(BodyPoints);
    }

    void drawJournal(Flow &flow, const Figures &figures)
    {
        const auto lefts = columns(flow, {0.2, 0.8});
        spool.seek(0);
        while (!spool.atEnd()) {
            const QString line = QString::fromUtf8(spool.readLine()).chopped(1);
            const qsizetype tab = line.indexOf(u'\t');
            flow.row({line.first(tab), line.sliced(tab + 1)}, lefts);
        }
        if (figures.linesBeforeFirstTick)
            flow.text(u"* записано до первого такта: дата и время начала записи"
                      " (в журнале пульта такая строка помечена 00:00:00)"_s,
                BodyPoints - 1);
    }

    void drawAlarms(Flow &flow, const Figures &figures) const
    {
        const auto lefts = columns(flow, {0.2, 0.1, 0.25, 0.25, 0.2});
        bool any = false;
        forEachAlarmIn(figures, scope.period, [&](const Alarm &a) {
            if (!any)
                flow.row({u"Авария"_s, u"Бункер"_s, u"Начало"_s, u"Конец"_s, u"Длительность"_s},
                    lefts, true);
            any = true;
            flow.row({u"НЕТ ЦЕМЕНТА"_s, QString::number(a.bunker), a.began.text(),
                         a.ended ? a.ended->text() : u"не закрыта"_s, durationText(a.seconds())},
                lefts);
        });
        if (!any)
            flow.text(u"Аварий нет"_s, BodyPoints);
    }

    GuiSide gui;
    QString file;
    const ReportScope &scope;
    QTemporaryFile spool;
    QString failure;
};

} // namespace

std::unique_ptr<ReportWriter> pdfWriter(const QString &file, const ReportScope &scope)
{
    return std::make_unique<PdfReport>(file, scope);
}

} // namespace rbu::report
