#pragma once

#include "model/sessionmodel.h"

#include <cstdint>
#include <vector>

namespace vantrel {

// What the live feed would have supplied to a session rebuilt from imported reports: best splits
// and ideal laps, gaps on track, pit laps, the running and the race rank per lap and laps led.
// The import totals call these while they walk the session's logs; lap and line numbers come
// from those tables, so every routine checks them against the car's lists. The caller holds
// InputLock.

// A session rebuilt from reports after the fact has been run: while it still shows the waiting
// state (track status "U", state text "W...") and a car has completed a lap, its state text
// becomes "FINISHED", so that the standings order the field by laps and time and not as the grid.
// Returns whether the state changed.
bool EndImportedWaitingState(SessionModel &model);

// A session rebuilt from reports is over: its clock stands at the end of the last lap they hold
// (the field's lap with the latest elapsed time). The elapsed time and the time of day become
// that lap's, the time to go what the scheduled duration leaves after it, and in a race the
// laps to go what the race distance leaves after the leader's laps (the leader's laps being the
// distance when none is known). Texts as a heartbeat writes them. Returns false, changing
// nothing, when no lap has an elapsed time.
bool SetImportedSessionClock(SessionModel &model);

// The ideal lap of a best-sections record over the sections whose kind holds "S" (the pit lane
// included when its kind holds "S"): the sum of their times in track order, 0 as soon as one of
// them has no positive time.
int64_t ImportedIdealLapTime(const SessionModel &model, const TLapTimes &bestSections);

// Step over every lap of the car (lap 0 included): a section time becomes the car's best in
// OptimalLap when the car has none yet or it is positive and faster, and only then is it offered
// to SessionBestSections on the same terms. Best entries take the time, the lap, the section's
// name, the elapsed and start/end times, the time of day and the track status. With a known
// session start (StartTime above 0), every crossing's ElapsedTime becomes its TOD less the start.
// Bests only improve: entries already there are not cleared first.
void MergeImportedBestSplits(SessionModel &model, TCompetitorInfo &car);

// For a car whose Laps is positive and below the length of its lap list: the driver of its last
// lap names the car (FirstName and LastName, parted at its first blank, and Driver), its optimal
// lap's time is summed, SortedLaps becomes its laps by time, and FastLap/FastTime/BestLap and
// SecondBestLap/SecondBestTime the first two of them (a lap without a time sorts last, so a single
// timed lap has lap 0 second). Other cars keep these.
void SetImportedLapFields(SessionModel &model, TCompetitorInfo &car);

// SessionBestSections' lap time becomes the session's ideal lap.
void UpdateSessionIdealLap(SessionModel &model);

// The lap entry of a log row: lap must be a lap of the car, or with mayGrow the one after its
// last (the list then grows to hold it). nullptr for any other lap number.
TLapTimes *ImportedLapEntry(TCompetitorInfo &car, int64_t lap, bool mayGrow);

// The gap on track at timing line index (the crossing list grows to lineCount entries where it
// is shorter) and at the end of section index (likewise), each lowering the lap's MinimumGap.
void SetCrossingGap(TLapTimes &lap, int64_t index, int64_t lineCount, int64_t gap);
void SetSectionGap(TLapTimes &lap, int64_t index, int64_t sectionCount, int64_t gap);
// A positive gap becomes MinimumGap when the lap has none yet or a larger one.
void LowerMinimumGap(TLapTimes &lap, int64_t gap);

// The pit lap of a passage through the pit lane on lap: the lap itself, or the lap before when
// the track has a separate pit finish line (the passage then belongs to the lap that ended in
// the pit lane).
int64_t ImportedPitLap(const SessionModel &model, int64_t lap);

// A pit stop on pitLap: a lap of the car (above 0) is marked "P" with no fuel used, and the
// passage is appended to PitLanePassages with that lap, unless an entry of that lap exists (a
// second passage on the same lap adds nothing). Returns whether an entry was added.
bool RecordImportedPitStop(TCompetitorInfo &car, int64_t pitLap, TSectionTimes passage);

// Before the lap walk: every car's pit count, last pit lap, laps, lap and elapsed time and best
// and second-best lap are cleared, so the walk builds them again lap by lap.
void ClearImportedLapFields(SessionModel &model);

// The car completes lap (a lap of its list): a pit lap counts a stop, the car's lap fields
// follow the lap, and the lap becomes its best when it is not faster than PracticeTime and it
// beats FastTime (the previous best moves to second). Returns whether the lap was a pit lap.
bool TakeImportedLap(TCompetitorInfo &car, int64_t lap);

// After the field was ranked for the car's lap: the lap keeps the car's Rank and its gap on
// track. Returns the lap's smallest gap (MinimumGap when it has one, else the gap on track).
int32_t SetLapRunningRank(TCompetitorInfo &car, int64_t lap, int64_t gap);

// Every car's LapsLed becomes 0, before the laps are ranked again.
void ClearLapsLed(SessionModel &model);

// The car is rank-th to complete lap: a lap of its list keeps the rank; a car of a known class
// (an index of classCounters) takes the next place of its class, kept in the lap's ClassRank; the
// first car to complete the lap leads it (LapsLed). Returns the class place, or 0 without a class.
int32_t SetLapRaceRank(TCompetitorInfo &car, int64_t lap, int32_t rank, std::vector<int32_t> &classCounters);

} // namespace vantrel
