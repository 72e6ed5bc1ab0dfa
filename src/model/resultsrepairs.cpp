/*
 * Fills gaps in the orders on view, scanning for the matching rank first and sorting afresh only
 * when none is found.
 */
#include "model/resultsrepairs.h"

#include "model/replayview.h"
#include "model/standings.h"

namespace vantrel {

void AssignQualifyingPosition(SessionModel &model, int32_t index, int32_t position)
{
    TCompetitorInfo &car = model.ViewCompetitors[index];
    if (car.QualifyingPosition == 0)
        car.QualifyingPosition = position;
}

bool RepairScoreboardEntry(SessionModel &model, int32_t position, bool sortScoreboard)
{
    TScoreboard &entry = model.ViewScoreboard[position];
    const ArrayOfCompetitors &field = model.ViewCompetitors;
    for (int64_t i = 0; i < field.length(); ++i) {
        if (field[i].Rank == position) {
            // Only the index changes; the entry's Value stays as it was.
            entry.CompetitorIndex = int32_t(i);
            return true;
        }
    }
    if (sortScoreboard) {
        UpdateStandings(model);
        ApplyViewSwitch(model);
    }
    // Also returned after a sort, which may have filled the entry.
    return false;
}

} // namespace vantrel
