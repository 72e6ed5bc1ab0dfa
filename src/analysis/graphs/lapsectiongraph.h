#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// "Lap Analysis (Section)": each listed car's compare lap against the common base lap section by
// section, the time lost or the difference of section speeds, at each section's end distance.
// Under InputLock; reads only.
void DrawLapSectionAnalysis(
    const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

// Whether the section at index of the track is charted: its name begins with "S" and is not
// "STOPTIME", and it has three characters or no section is named (any case) or aliased (exactly)
// as its name with "B", so a combined section gives way to its parts.
bool IsChartedSection(const SessionModel &model, int64_t index);

} // namespace vantrel
