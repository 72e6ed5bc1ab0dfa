#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// The "Average Laptimes" graph: running averages of lap times or lap speeds, one line per
// listed car from the session model in lap order (each stint on its own) or fastest lap first;
// with "By Driver" one line per driver of a car from the session log. Under InputLock on the
// main thread; reads the model and the session database, writes neither.
void DrawAverageLaptimes(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
