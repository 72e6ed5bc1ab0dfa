/*
 * Checks lap and rank numbers before they can size a list. FindOrAddLap tests the fixed bound and
 * grows the list itself, while RequireSessionLap and RequireSessionRank measure against the live
 * field as it stands and return the number unchanged, leaving any growth to the caller.
 */
#include "model/laplist.h"

#include "model/competitorregistry.h"
#include "model/sessionlaprecords.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <string>

namespace vantrel {

namespace {

SessionReachError sessionReachError(const char *what, int64_t value, int64_t reach)
{
    return SessionReachError(std::string(what) + ' ' + std::to_string(value)
        + " beyond the session's " + what + "s, 0.." + std::to_string(reach));
}

} // namespace

TLapTimes &FindOrAddLap(TLapTimesArray &laps, int64_t lap)
{
    if (lap < 0 || lap > MaxFeedLaps)
        throw RangeError(
            "lap " + std::to_string(lap) + " outside 0.." + std::to_string(MaxFeedLaps));
    // Lap n needs n + 1 elements: lap 7 on a list of 5 grows it to 8. References into the list
    // taken before the growth may dangle after it.
    if (laps.length() <= lap)
        laps.setLength(lap + 1);
    return laps[lap];
}

int32_t SessionLapReach(const SessionModel &model)
{
    // Starting at 0 covers an empty field and empty lists, whose length - 1 is -1: the reach is
    // then 250.
    int64_t longest = 0;
    for (const TCompetitorInfo &car : model.LiveCompetitors.vector())
        longest = std::max(longest, car.LapList.length() - 1);
    return int32_t(std::min<int64_t>(longest + MaxLapsPastSession, MaxFeedLaps));
}

int64_t SessionLapRecords(const SessionModel &model)
{
    int64_t records = 0;
    for (const TCompetitorInfo &car : model.LiveCompetitors.vector())
        records += car.LapList.length() + car.QLapTimes.length();
    return records;
}

int32_t RequireSessionLap(const SessionModel &model, const TLapTimesArray &laps, int64_t lap)
{
    // A lap already held passes without the limits, so its record can still be updated when the
    // field is full.
    if (lap >= 0 && lap < laps.length())
        return int32_t(lap);
    const int32_t reach = SessionLapReach(model);
    if (lap < 0 || lap > reach)
        throw sessionReachError("lap", lap, reach);
    return RequireSessionLapRecords(model, laps, lap);
}

int32_t RequireSessionRank(const SessionModel &model, int64_t rank)
{
    const int64_t reach
        = std::min<int64_t>(model.LiveCompetitors.length() + MaxRanksPastField, MaxFieldCars);
    if (rank < 0 || rank > reach)
        throw sessionReachError("rank", rank, reach);
    return int32_t(rank);
}

} // namespace vantrel
