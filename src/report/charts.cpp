/*
 * Draws the PDF's charts onto a PageFlow. It draws one bar chart of kilograms per dispenser, then
 * either an events strip (for spans up to two hours) or bar charts of batches and alarm minutes.
 * Each chart asks the flow for room, writes its title, draws its scale and bars, then labels the
 * bars below, moving `flow.y` down as it goes. Painting is skipped while `flow.painting()` is
 * false, but `flow.y` advances the same way, so a pass without painting lays out the same heights.
 */
#include "charts.h"

#include "calendar.h"
#include "celltext.h"

#include <QPainter>

#include <cmath>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

constexpr double LabelPoints = 6.5;
constexpr double TitlePoints = 8;
constexpr int ScaleTicks = 4;
constexpr qint64 MsPerMinute = 60'000;
// An hour in milliseconds, for the two-hour limit on the events strip.
constexpr qint64 MsPerHourHere = 3'600'000;
// Dark, middle and light: apart in grey as in colour.
const std::array<QColor, DispenserCount> ComponentColors{
    QColor(0x37, 0x47, 0x4f), QColor(0x1e, 0x88, 0xe5), QColor(0xf9, 0xa8, 0x25)};
const QColor BatchColor(0x1b, 0x5e, 0x20);
const QColor AlarmColor(0xef, 0x53, 0x50);
const QColor GridColor(0xd0, 0xd0, 0xd0);

// "за 10 мин", "за 1 ч", "за сутки".
QString perBar(qint64 widthMs)
{
    // A 600 000 ms width gives "за 10 мин", 7 200 000 ms gives "за 2 ч", and a week gives "за 7
    // сут".
    const qint64 minutes = widthMs / MsPerMinute;
    if (minutes < 60)
        return u"за %1 мин"_s.arg(minutes);
    if (minutes < 1440)
        return u"за %1 ч"_s.arg(minutes / 60);
    if (minutes == 1440)
        return u"за сутки"_s;
    return u"за %1 сут"_s.arg(minutes / 1440);
}

// A bar's time of day, or its date where bars are days.
QString barLabel(qint64 localMs, qint64 widthMs)
{
    const QString text = Moment{localMs, 0}.text(); // dd.mm.yy HH:MM:SS of local time
    // The stamp reads "dd.mm.yy HH:MM:SS", so `first(5)` is the date "dd.mm" and `sliced(9, 5)` is
    // "HH:MM".
    return widthMs >= MsPerDay ? text.first(5) : text.sliced(9, 5);
}

// The plot's frame: a scale on the left, the bars' labels below.
struct Plot {
    QRect area;
    Scale scale;
};

Plot plotArea(PageFlow &flow, const QString &title, double most, int height)
{
    // Asks for room for the title, the plot and two label lines before anything is drawn.
    flow.room(flow.lineHeight(TitlePoints) + height + flow.lineHeight(LabelPoints) * 2);
    flow.text(title, TitlePoints, true);
    // The left tenth of the width is kept for the scale's numbers.
    const int labelWidth = flow.width() / 10;
    const QRect area(
        labelWidth, flow.y + flow.lineHeight(LabelPoints) / 2, flow.width() - labelWidth, height);
    const Plot plot{area, roundScale(most, ScaleTicks)};
    if (flow.painting()) {
        QPainter &p = flow.painter();
        p.setFont(flow.font(LabelPoints));
        const int h = flow.lineHeight(LabelPoints);
        // The number of ticks is rounded, so floating error in top/step (800/200) cannot lose the
        // last grid line.
        const auto ticks = static_cast<int>(std::lround(plot.scale.top / plot.scale.step));
        for (int tick = 0; tick <= ticks; ++tick) {
            const double v = tick * plot.scale.step;
            // Values are measured up from the plot's bottom in proportion to the scale's top.
            const int y = area.bottom() - static_cast<int>(v / plot.scale.top * area.height());
            // The zero line is black and thicker than the grey grid lines.
            p.setPen(QPen(v == 0 ? QColor(Qt::black) : GridColor, v == 0 ? 3 : 2));
            p.drawLine(area.left(), y, area.right(), y);
            p.setPen(Qt::black);
            p.drawText(QRect(0, y - h / 2, labelWidth - h / 2, h),
                Qt::AlignRight | Qt::AlignVCenter, paperNumber(v));
        }
    }
    // `flow.y` ends half a label line below the plot, where `drawBarLabels` writes.
    flow.y = area.bottom() + flow.lineHeight(LabelPoints) / 2;
    return plot;
}

// The bars' times, centred under them, as many as fit without touching;
// over several days a second line dates the first bar and each bar a day
// begins with.
void drawBarLabels(PageFlow &flow, const ChartData &c, const QRect &area)
{
    const int h = flow.lineHeight(LabelPoints);
    // A second line of dates appears only when bars are shorter than a day but the chart spans
    // more than one.
    const bool dated = c.widthMs < MsPerDay && c.toMs - c.fromMs > MsPerDay;
    if (flow.painting()) {
        QPainter &p = flow.painter();
        p.setFont(flow.font(LabelPoints));
        p.setPen(Qt::black);
        const double slot
            = static_cast<double>(area.width()) / static_cast<double>(c.starts.size());
        const int widest = p.fontMetrics().horizontalAdvance(u"00.00 "_s);
        // Only every n-th bar is labelled, n being how many slots one "00.00 " label needs. For
        // example, a 30 px label over 12 px slots labels every third bar.
        const auto every
            = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(widest / slot)), 1);
        const auto box = [&](std::size_t i, int y) {
            const int centre
                = area.left() + static_cast<int>((static_cast<double>(i) + 0.5) * slot);
            // A label's box is twice the widest label, centred on its bar's slot, so the text is
            // centred under the bar.
            return QRect(centre - widest, y, widest * 2, h);
        };
        for (std::size_t i = 0; i < c.starts.size(); i += every)
            p.drawText(box(i, flow.y), Qt::AlignCenter, barLabel(c.starts[i], c.widthMs));
        for (std::size_t i = 0; dated && i < c.starts.size(); ++i)
            if (i == 0 || floorDiv(c.starts[i], MsPerDay) != floorDiv(c.starts[i - 1], MsPerDay))
                p.drawText(
                    box(i, flow.y + h), Qt::AlignCenter, Moment{c.starts[i], 0}.text().first(5));
    }
    // The advance does not depend on painting, keeping both passes' layouts equal.
    flow.y += dated ? h * 2 : h;
}

void drawBars(PageFlow &flow, const ChartData &c, const QString &title,
    const std::vector<double> &values, const QColor &color, int height)
{
    // With no values, `most` is 0 and the scale falls back to 0 to 1.
    const double most = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    const Plot plot = plotArea(flow, title, most, height);
    if (flow.painting()) {
        QPainter &p = flow.painter();
        const double slot
            = static_cast<double>(plot.area.width()) / static_cast<double>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int barHeight = static_cast<int>(values[i] / plot.scale.top * plot.area.height());
            // Each bar fills the middle 70% of its slot, starting 15% in, and is at least 2 px
            // wide.
            const int left
                = plot.area.left() + static_cast<int>((static_cast<double>(i) + 0.15) * slot);
            const int width = std::max(2, static_cast<int>(slot * 0.7));
            p.fillRect(QRect(left, plot.area.bottom() - barHeight, width, barHeight), color);
        }
    }
    drawBarLabels(flow, c, plot.area);
    flow.space(LabelPoints);
}

// A short period: each batch as a stroke where it left the mixer, each alarm
// as a span, on the bars' time axis.
void drawEvents(PageFlow &flow, const ChartData &c, int height)
{
    flow.room(flow.lineHeight(TitlePoints) + height + flow.lineHeight(LabelPoints) * 2);
    flow.text(u"Замесы (выпуск) и аварии по времени"_s, TitlePoints, true);
    const int labelWidth = flow.width() / 10;
    const QRect area(labelWidth, flow.y, flow.width() - labelWidth, height);
    if (flow.painting()) {
        QPainter &p = flow.painter();
        const auto xOf = [&](qint64 localMs) {
            // Times are clamped to the full bars' extent (which may end after `toMs`), so an alarm
            // starting before the chart is drawn from its left edge.
            const qint64 clipped = std::clamp(
                localMs, c.fromMs, c.fromMs + c.widthMs * static_cast<qint64>(c.starts.size()));
            return area.left()
                + static_cast<int>(static_cast<double>(clipped - c.fromMs)
                    / static_cast<double>(c.widthMs * static_cast<qint64>(c.starts.size()))
                    * area.width());
        };
        const int middle = area.top() + area.height() / 2;
        p.setPen(QPen(GridColor.lighter(110), 2));
        for (const qint64 start : c.starts)
            p.drawLine(xOf(start), area.top(), xOf(start), area.bottom());
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(area.left(), middle, area.right(), middle);
        p.setFont(flow.font(LabelPoints));
        const int h = flow.lineHeight(LabelPoints);
        p.drawText(QRect(0, area.top(), labelWidth - h / 2, area.height() / 2),
            Qt::AlignRight | Qt::AlignVCenter, u"замесы"_s);
        p.drawText(QRect(0, middle, labelWidth - h / 2, area.height() / 2),
            Qt::AlignRight | Qt::AlignVCenter, u"аварии"_s);
        p.setPen(QPen(BatchColor, 10));
        // Batches outside the chart's span are not drawn.
        for (const qint64 at : c.batchMoments)
            if (at >= c.fromMs && at < c.toMs)
                p.drawLine(xOf(at), area.top() + h / 2, xOf(at), middle);
        for (const auto &[from, to] : c.alarmSpans) {
            const int x0 = xOf(from);
            // An alarm is drawn at least 5 px wide, so a short one stays visible.
            const int x1 = std::max(x0 + 5, xOf(to));
            p.fillRect(QRect(x0, middle + h / 2, x1 - x0, area.height() / 2 - h), AlarmColor);
        }
    }
    // The bar labels start a quarter line below the strip.
    flow.y = area.bottom() + flow.lineHeight(LabelPoints) / 4;
    drawBarLabels(flow, c, area);
    flow.space(LabelPoints);
}

} // namespace

void drawCharts(PageFlow &flow, const ChartData &c)
{
    // Each chart is a seventh of the page's width tall; the events strip is two thirds of that.
    const int height = flow.width() / 7;
    const QString bar = perBar(c.widthMs);
    for (std::size_t i = 0; i < DispenserCount; ++i)
        drawBars(flow, c, dispenserLabel(i) + u", кГ "_s + bar, c.kg.at(i), ComponentColors.at(i),
            height);
    // Up to two hours the events themselves are read at a glance; over a
    // longer period they are counted per bar.
    if (c.toMs - c.fromMs <= 2 * MsPerHourHere) {
        drawEvents(flow, c, height * 2 / 3);
        return;
    }
    drawBars(flow, c, u"Выпущено замесов "_s + bar, c.batches, BatchColor, height);
    drawBars(flow, c, u"Простой в авариях, мин "_s + bar, c.alarmMinutes, AlarmColor, height);
}

} // namespace rbu::report
