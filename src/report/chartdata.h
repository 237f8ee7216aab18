// What the PDF's charts draw, worked out from the figures: the period's time
// cut into bars of a round width (a minute up to a week, so that a chart has
// at most a few dozen bars), the kilograms of each component, the batches and
// the minutes in alarm of each bar, and the scales they are drawn on.
#pragma once

#include "writers.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace rbu::report
{

struct ChartData {
    qint64 fromMs = 0; // local time, the first bar's start
    qint64 toMs = 0; // local time, the period's end
    qint64 widthMs = 0; // of a bar
    std::vector<qint64> starts; // of each bar, local time
    std::array<std::vector<double>, DispenserCount> kg;
    std::vector<double> batches;
    std::vector<double> alarmMinutes;
    // For a short period, the events themselves (local times).
    std::vector<qint64> batchMoments;
    std::vector<std::pair<qint64, qint64>> alarmSpans;
};

// None when the recordings cover no time.
std::optional<ChartData> chartData(
    const Figures &figures, const ReportScope &scope, const ReplayResult &replay, int mostBars);

// The narrowest round bar width (1, 2, 5, 10, 15, 30 minutes, 1, 2, 3, 6,
// 12 hours, 1, 2 days, a week) that is a whole number of `binMs` and cuts
// `spanMs` into at most `mostBars` bars.
qint64 barWidthMs(qint64 binMs, qint64 spanMs, int mostBars);

// A scale from 0 to `top` in steps of 1, 2, 2.5 or 5 times a power of ten,
// at most `ticks` steps, holding `most`.
struct Scale {
    double top = 1;
    double step = 1;
};
Scale roundScale(double most, int ticks);

} // namespace rbu::report
