#pragma once

#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// The writes the results grid's refresh makes to the orders it shows. Both
// work on the view (ViewCompetitors, ViewScoreboard), which shares its arrays
// with the live or replay field, so the change reaches the field itself.
// Callers hold the model lock (InputLock) and have applied the view switch.

// Gives the car at `index` of ViewCompetitors the qualifying position
// `position` when it has none yet (0); a car with a position keeps it. The
// next refresh then shows the car at that position of the qualifying order.
// Throws RangeError for an index outside the field.
void AssignQualifyingPosition(SessionModel &model, int32_t index, int32_t position);

// Re-points entry `position` of ViewScoreboard at the first car of
// ViewCompetitors whose Rank is `position`. When no car holds that rank and
// `sortScoreboard` is set, the standings are worked out afresh instead
// (UpdateStandings) and the view switch is applied again, since sorting may
// give the order a buffer of its own. Returns whether an entry was re-pointed.
// Throws RangeError for a position outside ViewScoreboard.
bool RepairScoreboardEntry(SessionModel &model, int32_t position, bool sortScoreboard);

} // namespace vantrel
