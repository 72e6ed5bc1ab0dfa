/*
 * Gives a lap record without a number its own index, after checking both indexes, and leaves
 * numbers from 1 up alone.
 */
#include "model/lapnumbering.h"

#include "model/sessionmodel.h"

namespace vantrel {

int32_t NumberLapByIndex(SessionModel &model, int32_t carIndex, int32_t lapIndex)
{
    if (carIndex < 0 || carIndex >= model.LiveCompetitors.length())
        return -1;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    if (lapIndex < 0 || lapIndex >= car.LapList.length())
        return -1;
    TLapTimes &lap = car.LapList[lapIndex];
    // The record at index 0 gets number 0, so 0 is a valid result.
    if (lap.Lap < 1)
        lap.Lap = lapIndex;
    return lap.Lap;
}

} // namespace vantrel
