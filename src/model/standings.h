#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The standings: the overall order of the field on view (live or replay) with
// each car's rank, laps down and gaps to the leader and to the car ahead.
// Callers hold the model lock (InputLock) and have applied the view switch
// (ViewCompetitors, ViewScoreboard and ViewSessionInfo set for live or replay).

// Orders ViewCompetitors into ViewScoreboard and writes each car's Rank,
// LapsDown, GapLaps, DiffTime, GapTime, Diff and Gap, then stores the order
// as OverallScoreboard (live) or the replay's overall scoreboard.
// - Before a race start (run type "R", track status "U…", state text "W…")
//   the order is the grid: cars by start position, then array index, filling
//   every position; a car without a start position gets its array place + 1.
//   Only ViewScoreboard changes then.
// - In a race whose first car has not completed a lap, nothing changes.
// - Races order by laps, then the earlier crossing; other sessions by best
//   time, then second-best time, then laps and elapsed time.
// - A car whose number begins with "P" is listed where it was inserted and
//   again after the placed cars; its Rank is the later position.
// Throws RangeError when a scoreboard entry names no car of the view.
void UpdateStandings(SessionModel &model);

// Index in LiveCompetitors of the car that gained most places from its start
// position (ties to the better rank; the first car is always a candidate),
// -1 for an empty field.
int32_t FindMostPositionsGained(const SessionModel &model);
// MostPositionsGainedCar becomes FindMostPositionsGained's car.
void UpdateMostPositionsGained(SessionModel &model);

// Puts the car at index into position of order, as a record of that car reports it. The feed
// reports a car's place only in that car's own records, so a car it passed still holds its old
// place until its own record comes, which in the pit lane takes a while: a car that moved up
// pushes the cars from its new place to its old one one place down, and one that moved down lets
// the cars between move up, each keeping the field named by place (when given) equal to its place
// when it had. Whatever the records say, every car stands in the order once and no place is
// blank: a place past the end of the order becomes the place after its last car. value is the
// entry's Value; without it the car keeps the value its entry had. A position below 1 changes
// nothing. Callers hold the model lock.
void PlaceInOrder(TArrayOfScoreboard &order, ArrayOfCompetitors &field,
    int32_t TCompetitorInfo::*place, int32_t index, int32_t position,
    std::optional<int32_t> value);

// PlaceInOrder for OverallScoreboard and Rank, laps as the entry's Value.
void PlaceInOverallOrder(SessionModel &model, int32_t index, int32_t rank, int32_t laps);

// The text of a time difference in time units: m:ss form (compact) when
// showMinutes is set, else fixed-point seconds, each with `decimals` digits
// after the locale's decimal separator.
QString GapTimeText(int64_t value, int32_t timeUnit, int32_t decimals, bool showMinutes);

} // namespace vantrel
