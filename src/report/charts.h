// The PDF's charts: each component's kilograms on a scale of its own (small
// multiples, so that 110 kg of cement shows beside 2,600 kg of aggregates),
// the batches and the minutes in alarm over the same time; round ticks and
// grid lines, each bar's time under it. Colours differ in lightness too, so
// that a grey print keeps them apart.
#pragma once

#include "chartdata.h"
#include "pageflow.h"

namespace rbu::report
{

void drawCharts(PageFlow &flow, const ChartData &chart);

} // namespace rbu::report
