#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// "Laptime Analysis" against "vs LSP": each listed car's lap times, or lap speeds, as points at
// their number of laps since the car's last pit lap, so that its stints lie on top of each
// other. Under InputLock; reads only.
void DrawLapTimeVsLSP(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
