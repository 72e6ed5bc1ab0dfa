#pragma once

#include "model/sessionmodel.h"

#include <QStringList>

#include <cstdint>

namespace vantrel {

// What one rebuild of the replay copy found worth telling.
struct ReplayRebuildResult
{
    // Numbers of the cars that were out on a lap at the target without a usable crossing in
    // it; they keep the values of their last finished lap.
    QStringList carsWithoutCrossing;
};

// Rebuilds the replay copy (ReplayState) as the session stood at the elapsed time target (time
// units) from the live lap histories, and shows it: the header with the flag period, lap counts
// and clocks of that moment, the class list, every car with its laps, bests and position at
// the target, and the overall order; the view then points at the copy. A target below 0 goes
// back to the live data instead. The replay cars share the live lap histories for reading;
// whatever the rebuild computes goes into the replay copy only, and the live model (field,
// header, orders, bests) is exactly as it was afterwards. Callers hold InputLock.
ReplayRebuildResult RebuildReplayState(SessionModel &model, int32_t target);

// Back to the live data: the replay flag is cleared and the view follows the live copy.
void ShowLiveData(SessionModel &model);

} // namespace vantrel
