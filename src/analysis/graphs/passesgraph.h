#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// The passes graphs, one bar series per listed car: the passes made in each track section over
// all laps ("Passes Per Section", every section in track order) and in each lap ("Passes Per
// Lap"). Under InputLock; read only.
void DrawPassesPerSection(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);
void DrawPassesPerLap(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
