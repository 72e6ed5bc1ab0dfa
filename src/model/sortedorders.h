#pragma once

#include "model/sessionmodel.h"

namespace vantrel {

// The further orders of the field beside the standings. Each reads the cars of
// ViewCompetitors and the header ViewSessionInfo, writes one of the live
// scoreboards (whose entries then index ViewCompetitors) and stores each
// car's place in its record; a car with an empty DisplayNumber is in none of
// them and keeps its earlier place. Orders are built by insertion in array
// order, so cars that compare equal keep their array order. Callers hold the
// model lock (InputLock) and have applied the view switch.

// BestTimeScoreboard by OverallBestTime; cars without a best time (but with an
// elapsed time) after them by laps, then elapsed time. Writes OverallRank and
// the entries' Value (laps).
void UpdateBestTimeOrder(SessionModel &model);

// BestValidLapScoreboard like the best-time order, by NonTowFastTime. Writes
// NonTowRank, and BestValidLapCar / BestValidLapTime of ViewSessionInfo (-1 and
// 0 with nobody placed).
void UpdateBestValidLapOrder(SessionModel &model);

// LastLapScoreboard: "Active" cars that completed a lap within the last two of
// their lap times (at the session clock ElapsedSeconds) by last lap time;
// other cars placed by Rank against the car ahead of them. Writes LastLapRank.
void UpdateLastLapOrder(SessionModel &model);

// LineOrderScoreboard: in a race (run type "R") by lap in progress, then
// timing line reached, then the earlier crossing; otherwise by
// ProjectedBestTime. Writes LiveProjectedRank, and ProjectedPosition in races.
// Does nothing while the track status is empty or begins with "C" or "U".
void UpdateLineOrder(SessionModel &model);

} // namespace vantrel
