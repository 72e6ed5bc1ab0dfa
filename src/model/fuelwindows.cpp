/*
 * Works out the laps by which a car must stop to reach the finish, counting back from the last
 * lap. CalcFuelWindows chooses that last lap from the live session or the car, and
 * SetFuelWindowLaps does the arithmetic and fills car.FuelWindows. Cars are handled independently
 * of each other.
 */
#include "model/fuelwindows.h"

#include "platform/checked.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

void CalcFuelWindows(const SessionModel &model, TCompetitorInfo &car)
{
    const TSessionInfo &session = model.LiveSessionInfo;
    if (!(session.TrackLength > 0 && car.FuelCapacity > 0 && car.FuelGreen > 0))
        return;

    int64_t lastLap = 0;
    if (model.UseIndividualMaxLaps) {
        lastLap = int64_t(car.Laps) + car.LapsToGo;
    } else {
        lastLap = session.RaceLaps;
        if (lastLap < 1)
            lastLap = int64_t(session.LeaderCurrentLap) + session.LeaderLapsToGo - 1;
    }

    SetFuelWindowLaps(car, lastLap, session.PaceLaps, session.TrackLength);
}

void SetFuelWindowLaps(TCompetitorInfo &car, int64_t lastLap, int32_t paceLaps, double trackLength)
{
    const double range = car.FuelCapacity * car.FuelGreen / trackLength;
    const double windows
        = double(lastLap + paceLaps) / (car.FuelCapacity / (trackLength / car.FuelGreen));
    // Capping before the cast keeps huge ratios in range. With 18 gallons, 3.25 mpg, 2.5 miles,
    // last lap 100 and 2 pace laps, 102 / 23.4 gives 4 windows: 8, 31, 54 and 77.
    const int64_t count
        = windows >= 1 ? int64_t(std::min(std::trunc(windows), double(MaxFuelWindows))) : 0;
    car.FuelWindows.setLength(count);
    if (count == 0)
        return;

    // With at least one window the range is at most the laps to run, so the
    // steps fit 32 bits.
    const int64_t step = int64_t(std::trunc(range));
    int64_t lap = lastLap - step;
    for (int64_t k = count - 1; k >= 0; --k) {
        car.FuelWindows[k] = checkedNarrow<int32_t>(lap);
        lap -= step;
    }
}

void CalcAllFuelWindows(SessionModel &model)
{
    for (TCompetitorInfo &car : model.LiveCompetitors)
        CalcFuelWindows(model, car);
}

} // namespace vantrel
