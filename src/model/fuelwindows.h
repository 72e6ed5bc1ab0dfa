#pragma once

#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// Fuel windows: the latest laps by which a car must make each of its remaining
// fuel stops for a full tank, used at its green-flag economy, to reach the
// finish; counted back from the last lap in steps of one tank's range. The
// pit-window display draws them. Callers hold the model lock (InputLock).

// Recomputes car.FuelWindows (lap numbers, ascending; the first can be 0 or
// negative) from the live session's track length, the finish lap (the car's
// own Laps + LapsToGo under UseIndividualMaxLaps, else RaceLaps, else the
// leader's lap + laps to go - 1) and PaceLaps. A car without a fuel capacity
// or economy, or a session without a track length, keeps its windows. At
// most MaxFuelWindows are kept.
void CalcFuelWindows(const SessionModel &model, TCompetitorInfo &car);

// The window arithmetic both callers share: laps per tank K = capacity x green / trackLength cut
// to a whole number, (lastLap + paceLaps) / (capacity / (trackLength / green)) windows cut to a
// whole number (at most MaxFuelWindows), the last at lastLap - K and each earlier one K laps
// before the next. The car's capacity and green economy and trackLength must be above 0.
void SetFuelWindowLaps(TCompetitorInfo &car, int64_t lastLap, int32_t paceLaps, double trackLength);

// CalcFuelWindows for every car of LiveCompetitors.
void CalcAllFuelWindows(SessionModel &model);

// More stops than laps in the longest race would mean a tank that lasts less
// than a lap: such economy or capacity values are faults in the settings.
inline constexpr int32_t MaxFuelWindows = 9999;

} // namespace vantrel
