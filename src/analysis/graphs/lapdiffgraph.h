#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// "Lap Analysis (Accumulative)": each listed car's compare lap against the common base lap at
// every timing line, the time lost or the difference of average speeds since the lap's start,
// against the line's distance into the lap, and a last point for the whole lap. Under
// InputLock; reads only.
void DrawLapDiffAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
