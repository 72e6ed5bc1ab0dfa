#pragma once

#include "analysis/exchange/cellops.h"
#include "analysis/exchange/rankingreports.h"

namespace vantrel {

class SessionModel;

// The stint lap times report of the export window's Reports page: every car of the live
// overall order, one row per stint (the laps between two pit-lane passages), its lap times
// laid out to the right so that stints compare lap by lap. Reads the live model (the caller
// holds InputLock) and appends its writes to a run of cell operations.
//
// A car whose stint would start on a lap its LapList does not hold (no completed lap, or a
// passage recorded beyond its laps) is skipped with a line in the model's diagnostic log.
RankingReportBuild StintReport(
    const SessionModel &model, const RankingReportOptions &options, CellOperations &out);

} // namespace vantrel
