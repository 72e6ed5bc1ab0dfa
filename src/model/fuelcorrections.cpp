/*
 * Rewrites the running fuel totals in LapList[].FuelUsed of the live cars. Each lap's total builds
 * on the lap before, so a correction picks a starting lap and counts forward from it. The
 * stop-based corrections find that lap in PitLanePassages, searching back from the newest stop,
 * and hand it to stepFrom, which runs StepLapFuel lap by lap. RecalculatePitWindows restarts at
 * LastPitLap with its own flag rule, and SetFuelInCar writes a single lap.
 */
#include "model/fuelcorrections.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool fuelLapExists(const TCompetitorInfo &car, int64_t lap)
{
    return lap >= 0 && lap < car.LapList.length();
}

void stepFrom(const SessionModel &model, TCompetitorInfo &car, int64_t first)
{
    // Laps go in ascending order because each step reads the total the previous one wrote. The run
    // ends with LapList, not at car.Laps.
    for (int64_t j = std::max<int64_t>(first, 1); j < car.LapList.length(); ++j)
        StepLapFuel(model, car, j);
}

// Steps back from the newest stop while the stop reached did not refuel: the index reached.
int64_t walkBackOverUnfuelled(const TCompetitorInfo &car)
{
    int64_t i = car.PitLanePassages.high();
    while (i > 0) {
        const int32_t lap = car.PitLanePassages[i].Lap;
        // A total above 0 on the stop's own lap means the tank was not emptied there. Index 0 is
        // returned unexamined, and the caller must rule out an empty list.
        if (!(lap > 0 && fuelLapExists(car, lap) && car.LapList[lap].FuelUsed > 0))
            break;
        --i;
    }
    return i;
}

} // namespace

void StepLapFuel(const SessionModel &model, TCompetitorInfo &car, int64_t lap)
{
    if (lap < 1 || !fuelLapExists(car, lap))
        return;
    const double length = model.LiveSessionInfo.TrackLength;
    const double before = car.LapList[lap - 1].FuelUsed;
    // A green lap without a green economy falls through to the caution step.
    if (car.LapList[lap - 1].TrackStatus == u"G"_s && car.FuelGreen > 0)
        car.LapList[lap].FuelUsed = before + length / car.FuelGreen;
    else if (car.Laps > 0 && car.FuelYellow > 0)
        car.LapList[lap].FuelUsed = before + length / car.FuelYellow;
}

void RecalculatePitWindows(SessionModel &model)
{
    const TSessionInfo &session = model.LiveSessionInfo;
    const double length = session.TrackLength;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        // Both economies divide below; every index is checked before anything is written.
        if (!(car.FuelGreen > 0) || !(car.FuelYellow > 0) || car.Laps < 0 || car.LastPitLap < 0
            || car.LastPitLap > car.Laps)
            continue;
        if (car.LapList.length() < int64_t(car.Laps) + 1)
            car.LapList.setLength(int64_t(car.Laps) + 1);
        // Pace-lap fuel opens the first stint: 3.5 miles at 7 mpg over 2 pace laps gives 1 gallon.
        if (car.LastPitLap == 0)
            car.LapList[0].FuelUsed = length / car.FuelYellow * session.PaceLaps;
        else
            car.LapList[car.LastPitLap].FuelUsed = 0;
        for (int64_t j = car.LastPitLap + 1; j <= car.Laps; ++j) {
            // An empty status on the lap itself still counts as green after a green lap;
            // StepLapFuel looks at the lap before alone.
            const QString own = car.LapList[j].TrackStatus;
            const bool green
                = (own.isEmpty() || own == u"G"_s) && car.LapList[j - 1].TrackStatus == u"G"_s;
            car.LapList[j].FuelUsed
                = car.LapList[j - 1].FuelUsed + length / (green ? car.FuelGreen : car.FuelYellow);
        }
    }
}

std::vector<SkippedPitStop> RecountAfterShortStops(SessionModel &model, int32_t minimumPitTime)
{
    std::vector<SkippedPitStop> skipped;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        const DynArray<TSectionTimes> &stops = car.PitLanePassages;
        if (stops.isEmpty())
            continue;
        const int64_t newest = stops.high();
        int64_t i = newest;
        while (i > 0) {
            const TSectionTimes &stop = stops[i];
            // Tested before LapList is indexed below. A stop naming lap 0 or less passes through
            // and is judged by its time alone.
            if (stop.Lap > 0 && !fuelLapExists(car, stop.Lap)) {
                skipped.push_back({car.Number, i, stop.Lap});
                --i;
                continue;
            }
            const bool unfuelled = stop.Lap > 0 && car.LapList[stop.Lap].FuelUsed > 0;
            if (!unfuelled && stop.SectionTime >= minimumPitTime)
                break;
            --i;
        }
        // With stops on laps 10, 20 and 30, the last two too short, i ends at 0 and counting
        // starts at lap 20 on top of lap 19's total.
        int64_t start = 0;
        if (i < newest)
            start = stops[i + 1].Lap;
        else
            start = stops[newest].SectionTime < minimumPitTime ? stops[newest].Lap
                                                               : int64_t(stops[newest].Lap) + 1;
        stepFrom(model, car, start);
    }
    return skipped;
}

int32_t LastRefuellingLap(const TCompetitorInfo &car)
{
    if (car.PitLanePassages.isEmpty())
        return -1;
    return car.PitLanePassages[walkBackOverUnfuelled(car)].Lap;
}

void UndoRefuelling(const SessionModel &model, TCompetitorInfo &car, int32_t lap)
{
    stepFrom(model, car, lap);
}

int32_t UndoLastCautionRefuelling(SessionModel &model)
{
    int32_t changed = 0;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        if (car.PitLanePassages.isEmpty()
            || !(car.Status == u"Active"_s || car.Status == u"In Pit"_s))
            continue;
        const int32_t lap = LastRefuellingLap(car);
        if (lap < 1 || !fuelLapExists(car, lap) || car.LapList[lap].TrackStatus == u"G"_s)
            continue;
        // Starting at the stop's own lap replaces its total with the lap before plus one step, so
        // the stint runs on through the stop.
        stepFrom(model, car, lap);
        ++changed;
    }
    return changed;
}

bool SetFuelInCar(TCompetitorInfo &car, double gallons)
{
    if (!fuelLapExists(car, car.Laps))
        return false;
    // std::clamp needs a lower bound not above the upper one, so a negative capacity becomes 0.
    // With 18 gallons of capacity, 5 typed gives 13 used and 25 typed gives 0.
    const double capacity = std::max(0.0, car.FuelCapacity);
    car.LapList[car.Laps].FuelUsed = capacity - std::clamp(gallons, 0.0, capacity);
    return true;
}

} // namespace vantrel
