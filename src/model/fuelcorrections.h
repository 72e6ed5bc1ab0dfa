#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

// Corrections of the fuel each live car has used since its last refuelling (its laps'
// FuelUsed), for stops the feed could not tell apart: a stop too short to refuel, a refuelling
// that did not happen, or the fuel typed in for a car. They work on the live field, never the
// replay view, and run with InputLock held; the pit windows show the result at their next
// refresh.

// The fuel of lap j (from 1) counted on from lap j - 1: a green step after a green lap, else a
// caution step; a missing economy leaves the lap as it is.
void StepLapFuel(const SessionModel &model, TCompetitorInfo &car, int64_t lap);

// Recounts every car's current stint from its last stop (from lap 0 with the pace-lap fuel
// when it has not stopped). A car without both economies is left as it is.
void RecalculatePitWindows(SessionModel &model);

// A stop the minimum pit time walk could not read: its car, its index among the car's stops
// and the lap it names.
struct SkippedPitStop
{
    QString number;
    int64_t index = 0;
    int32_t lap = 0;
};

// Recounts the fuel after the stops shorter than minimumPitTime (time units): stepping back
// from each car's newest stop over the stops that did not refuel or were too short, the laps
// from the stop after the one reached are counted on. Stops whose lap is outside the car's laps
// are stepped over and returned, in the order met.
std::vector<SkippedPitStop> RecountAfterShortStops(SessionModel &model, int32_t minimumPitTime);

// The lap of a car's last refuelling stop (the first stop when none refuelled); -1 without
// stops.
int32_t LastRefuellingLap(const TCompetitorInfo &car);
// Undoes the refuelling on lap: its lap and every later lap counted on.
void UndoRefuelling(const SessionModel &model, TCompetitorInfo &car, int32_t lap);
// Undoes the last refuelling of every "Active" or "In Pit" car whose refuelling lap was not
// green. Returns the cars changed.
int32_t UndoLastCautionRefuelling(SessionModel &model);

// The fuel now in a car (gallons, clamped to 0 .. its capacity) written as the fuel used on its
// current lap. False when the car has no such lap.
bool SetFuelInCar(TCompetitorInfo &car, double gallons);

} // namespace vantrel
