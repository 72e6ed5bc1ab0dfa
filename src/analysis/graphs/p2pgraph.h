#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// The push-to-pass graphs, one series per listed car: the seconds left at the end of each lap
// ("P2P Remaining", lines), the seconds used in each lap ("P2P Used", bars) and the seconds used
// in each section of type "S" over all laps ("P2P Used Per Section", bars). Under InputLock;
// read only.
void DrawP2PRemaining(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);
void DrawP2PUsed(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);
void DrawP2PUsedPerSection(
    const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
