#pragma once

#include <vector>

#include "accessibility/ChartItems.h"

class QLocale;

namespace spiketrace {

struct RunRecord;

// What each panel shows after a run, as its chart's items, from left to
// right, at their places in the panel's user coordinates (x = t in ms;
// y = 50 - v, y = 25 - I). On the potential panel each spike, from 30 mV
// down to its reset: "spike 3 of 7, at 92.1 ms, 19.4 ms after the last,
// 52 Hz"; where there was none, the lowest and highest v: "lowest v
// -86.1 mV, at 54.0 ms". Nothing where nothing was drawn.
std::vector<ChartItem> PotentialItems(const RunRecord& record, const QLocale& locale);

// On the current panel each part of the current drawn, as CurrentPieces
// finds them: "part 2 of 2, 10 from 50.5 to 300 ms", "part 1 of 1, rising
// from 0 at 0 ms to 30 at 300 ms".
std::vector<ChartItem> CurrentItems(const RunRecord& record, const QLocale& locale);

}  // namespace spiketrace
