/*
 * Works out the charts' numbers from the figures. `span` picks the local-time range: the recorded
 * range, narrowed to the period. `barWidthMs` picks a round bar width, and bars are laid from a
 * start aligned to that width. Each time bin's kilograms and batches go to the bar holding the
 * bin's start, and each alarm in the period is spread over the bars it overlaps. `roundScale` is
 * used separately by the drawing code to choose each chart's axis.
 */
#include "chartdata.h"

#include "calendar.h"
#include "reportrows.h"

#include <algorithm>
#include <cmath>

namespace rbu::report
{

namespace
{

constexpr qint64 MsPerMinute = 60'000;

// The local-time span of the chart: the period, or what the recordings cover.
std::optional<std::pair<qint64, qint64>> span(const ReportScope &scope, const ReplayResult &replay)
{
    const auto recorded = coveredSpan(replay);
    // With no recorded moment there is nothing to chart.
    if (!recorded)
        return std::nullopt;
    auto [first, last] = *recorded;
    // The bound replaces a recorded end only when the period cuts inside the recordings, so the
    // span narrows to the period and never widens past what was recorded; each bound is read at
    // its neighbour's offset.
    if (const auto start = scope.period.startAt(first.offsetSeconds);
        start && scope.period.beforeStart(first))
        first = *start;
    if (const auto end = scope.period.endAt(last.offsetSeconds);
        end && scope.period.atOrAfterEnd(last))
        last = *end;
    // A span that is empty or inverted after clipping gives no chart.
    if (last.localMs() <= first.localMs())
        return std::nullopt;
    return std::pair{first.localMs(), last.localMs()};
}

} // namespace

qint64 barWidthMs(qint64 binMs, qint64 spanMs, int mostBars)
{
    constexpr std::array<qint64, 14> RoundMinutes{
        1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440, 2880, 10080};
    for (const qint64 minutes : RoundMinutes) {
        const qint64 width = minutes * MsPerMinute;
        // The width must hold a whole number of bins so that no bin straddles two bars. For
        // example, with 1-minute bins, a 3-hour span and 30 bars at most: 1, 2 and 5 minutes give
        // 180, 90 and 36 bars, so 10 minutes (18 bars) is chosen.
        if (width % binMs == 0 && (spanMs + width - 1) / width <= mostBars)
            return width;
    }
    // When no width fits, a week is used even if it breaks the bin or bar limit.
    return RoundMinutes.back() * MsPerMinute;
}

Scale roundScale(double most, int ticks)
{
    // Zero or negative data gets a 0 to 1 scale, which also keeps the log below defined.
    if (most <= 0)
        return {1, 1};
    const double rough = most / ticks;
    // The step is the largest power of ten not above `rough`, stepped up through 1, 2, 2.5, 5 and
    // 10 times. For example, with `most` 730 and 4 ticks, `rough` is 182.5, the step is 200 and
    // the top is 4 × 200 = 800.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    return {std::ceil(most / step) * step, step};
}

std::optional<ChartData> chartData(
    const Figures &figures, const ReportScope &scope, const ReplayResult &replay, int mostBars)
{
    const auto covered = span(scope, replay);
    if (!covered)
        return std::nullopt;
    ChartData c;
    c.widthMs = barWidthMs(figures.time.widthMs(), covered->second - covered->first, mostBars);
    // `fromMs` is aligned down to a multiple of the width, so 10-minute bars over a span from
    // 08:07 start at 08:00; the last bar may run past `toMs`.
    c.fromMs = floorDiv(covered->first, c.widthMs) * c.widthMs;
    c.toMs = covered->second;
    for (qint64 at = c.fromMs; at < c.toMs; at += c.widthMs)
        c.starts.push_back(at);
    const std::size_t bars = c.starts.size();
    for (auto &series : c.kg)
        series.assign(bars, 0);
    c.batches.assign(bars, 0);
    c.alarmMinutes.assign(bars, 0);
    const auto barOf = [&c, bars](qint64 localMs) -> std::optional<std::size_t> {
        const qint64 index = floorDiv(localMs - c.fromMs, c.widthMs);
        // Bins before the first bar or past the last bar's end are dropped.
        if (index < 0 || std::cmp_greater_equal(index, bars))
            return std::nullopt;
        return static_cast<std::size_t>(index);
    };
    for (const auto &[start, bin] : figures.time.bins())
        if (const auto bar = barOf(start)) {
            for (std::size_t i = 0; i < DispenserCount; ++i)
                c.kg.at(i)[*bar] += bin.kg.at(i);
            c.batches[*bar] += static_cast<double>(bin.batches);
        }
    c.batchMoments = figures.batchMoments;
    // An alarm spread over the bars it stood in, its length the monotonic
    // clock's from its local start.
    forEachAlarmIn(figures.alarms, scope.period, [&](const Alarm &a) {
        const qint64 from = a.began.localMs();
        // The end is the local start plus the monotonic length, so a wall clock set back or
        // forward during the alarm does not stretch or shrink it.
        const qint64 to = from + a.seconds() * 1000;
        c.alarmSpans.emplace_back(from, to);
        // The alarm is clipped to the chart and credited bar by bar. With 10-minute bars, an alarm
        // from 08:55 to 09:12 adds 5, 10 and 2 minutes to the bars of 08:50, 09:00 and 09:10.
        for (qint64 at = std::max(from, c.fromMs); at < std::min(to, c.toMs);) {
            const auto bar = barOf(at);
            if (!bar)
                break;
            const qint64 barEnd = c.starts[*bar] + c.widthMs;
            const qint64 until = std::min(to, barEnd);
            c.alarmMinutes[*bar] += static_cast<double>(until - at) / MsPerMinute;
            at = until;
        }
    });
    return c;
}

} // namespace rbu::report
