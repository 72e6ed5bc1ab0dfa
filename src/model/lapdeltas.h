#pragma once

#include "model/sessionmodel.h"

namespace vantrel {

// Difference laps: section by section, how much time one lap loses to another
// and which sections lose most. Each car keeps four of them (against the
// session's best sections and against the reference car's best, optimal and
// best rolling laps). Callers hold the model lock (InputLock).

// Builds in result the difference a - b over the track's sections: entry i
// gets the name of track section i and a's minus b's SectionTime (a missing
// time counts as 0), the LapTime becomes a's minus b's when both are above 0
// (else it keeps its value), and the entries are ranked with
// RankSectionDifferences. The section lists of result, a and b are first cut
// or grown to the track's section count. Returns result.
TLapTimes &LapDifference(
    const SessionModel &model, TLapTimes &result, TLapTimes &a, TLapTimes &b, bool byPercent);

// Ranks the entries of a difference lap into their Rank field: split sections
// (kind contains "S") first, by time lost (byPercent: by time lost as a share
// of lap a's section time), most lost first, then the other sections in track
// order; composite splits (a two-letter split with an "A" or "B" part) stay
// in track order. Custom sections (kind contains "C") are then ranked among
// themselves. source holds lap a's sections.
void RankSectionDifferences(const SessionModel &model, DynArray<TSectionTimes> &diff,
    const DynArray<TSectionTimes> &source, bool byPercent);

// Renews car's OptimalToSessionBest and, when there is a reference car (the
// best-time leader in a race, the standings leader otherwise; none while the
// run type is empty), its BestLapDelta, OptimalLapDelta and
// BestRollingLapDelta. Ranks by share of time when SectionRankByPercent is set.
void UpdateLapDeltas(SessionModel &model, TCompetitorInfo &car);

// RankBestSections, then UpdateLapDeltas for every car of LiveCompetitors.
void UpdateAllLapDeltas(SessionModel &model);

} // namespace vantrel
