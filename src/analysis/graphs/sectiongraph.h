#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// "Section Analysis": each listed car's time through the chosen section on every lap, or its
// average speed there, one line per car; with "By Driver" one line per driver of a car from
// the session's section log. Under InputLock; reads only. Without a chosen section it sets its
// title and draws nothing.
void DrawSectionAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
