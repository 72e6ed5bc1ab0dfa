#pragma once

#include "model/competitor.h"
#include "model/orders.h"

#include <cstdint>

namespace vantrel {

class SessionModel;

// The cars the results columns compare a car with, taken from a sorted order.
// Called under the model lock (InputLock); the pointers are valid while it is
// held and the field is not resized.

// The car of LiveCompetitors at `position` of `order`, or null when the order
// has no such position or its entry names no car of the field.
const TCompetitorInfo *ScoreboardCar(
    const SessionModel &model, const TArrayOfScoreboard &order, int64_t position);

// P1 of the overall order (position 1 of OverallScoreboard), or null.
const TCompetitorInfo *OverallLeader(const SessionModel &model);

} // namespace vantrel
