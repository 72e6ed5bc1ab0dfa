#pragma once

#include "analysis/graphs/graphrefresh.h"

namespace vantrel {

// The "Laptime Analysis" graph: each listed car's latest laps as lap times or lap speeds, one
// line per car, against the lap, the time of day or the elapsed time; with "By Driver" one line
// per driver of a car from the session log. Under InputLock; reads only.
void DrawLapTimeAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

// The lap speed of a lap time in time units: miles per hour, kilometres per hour when metric.
double LapSpeed(double trackLengthMiles, double lapTime, int32_t timeUnit, bool metric);

} // namespace vantrel
