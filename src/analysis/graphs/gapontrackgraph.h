#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// The gap-on-track graphs of a race, one line per listed car. Both run under InputLock and read
// only; outside a race they set their title and draw nothing.

// "Gap On Track Analysis": each lap's gap to the car ahead at the line that ended it, or, with
// "Gap At Each Line" on a track of four timing lines or more, the gap at every line crossed.
void DrawGapOnTrack(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

// "Gap (on track) To Leader Analysis" and its class-leader twin: each lap's elapsed time behind
// the leader (or the team car's class leader) at the end of the leader's lap the car's lap
// ended on.
void DrawGapToLeader(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
