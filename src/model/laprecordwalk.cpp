/*
 * Gives code that edits tables inside car records one way to reach them: forEachCompetitorRecord
 * hands out the cars, and singleLapRecords lists the lap records within one car.
 */
#include "model/laprecordwalk.h"

#include "model/sessionmodel.h"

#include <unordered_set>

namespace vantrel {

void forEachCompetitorRecord(
    SessionModel &model, const std::function<void(TCompetitorInfo &)> &visit)
{
    // Two handles to one buffer hold the same cars; walking both would treat
    // every car twice.
    std::unordered_set<const void *> walked;
    for (ArrayOfCompetitors *field :
        {&model.LiveCompetitors, &model.ViewCompetitors, &model.ReplayState.Competitors}) {
        // The address of the underlying vector identifies a buffer; insert reports false for one
        // already walked.
        if (field->isEmpty() || !walked.insert(&field->vector()).second)
            continue;
        for (TCompetitorInfo &car : *field)
            visit(car);
    }
    visit(model.TeamCarInfo);
}

std::vector<TLapTimes *> singleLapRecords(TCompetitorInfo &car)
{
    // The pointers lead into car itself and dangle once its array is resized or car is destroyed.
    return {&car.BestLap, &car.BestLapDelta, &car.OptimalLap, &car.OptimalLapDelta,
        &car.OptimalToSessionBest, &car.BestRollingLap, &car.BestRollingLapDelta, &car.RollingLap,
        &car.LapRecord3262, &car.LapRecord3580, &car.NonTowFastLapRecord, &car.LapRecord5694,
        &car.LapRecord6012, &car.LapRecord6330, &car.LapRecord6648};
}

} // namespace vantrel
