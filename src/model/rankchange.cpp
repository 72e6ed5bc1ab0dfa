/*
 * Picks a rank from the lap list, where index Laps is the last counted lap, and falls back when it
 * is below 1.
 */
#include "model/rankchange.h"

#include "model/competitor.h"

namespace vantrel {

int32_t RankBeforeLap(const TCompetitorInfo &car, int32_t rankBefore)
{
    const int64_t i = car.Laps;
    if (i < 0 || i >= car.LapList.length())
        return rankBefore;
    if (car.LapList[i].Rank >= 1)
        return car.LapList[i].Rank;
    if (i > 0 && car.LapList[i - 1].Rank > 0)
        return car.LapList[i - 1].Rank;
    return rankBefore;
}

} // namespace vantrel
