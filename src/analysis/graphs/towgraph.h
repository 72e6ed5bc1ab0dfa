#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// "Tow Analysis": each listed car's green, ordinary laps as points only, the minimum gap to the
// car ahead during the lap against the lap time or speed; with a section chosen in "Select
// Section", the gap at the section's entry against that section's time or speed. Under
// InputLock; reads only.
void DrawTowAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
