/*
 * Turns a position in a sorted order into the live car it names. The position and the entry's
 * index are both checked, so an outdated order gives null, not an access outside the field.
 */
#include "analysis/results/referencecars.h"

#include "model/sessionmodel.h"

namespace vantrel {

const TCompetitorInfo *ScoreboardCar(
    const SessionModel &model, const TArrayOfScoreboard &order, int64_t position)
{
    if (position < 0 || position >= order.length())
        return nullptr;
    const int32_t index = order[position].CompetitorIndex;
    if (index < 0 || index >= model.LiveCompetitors.length())
        return nullptr;
    return &model.LiveCompetitors[index];
}

const TCompetitorInfo *OverallLeader(const SessionModel &model)
{
    return ScoreboardCar(model, model.OverallScoreboard, 1);
}

} // namespace vantrel
