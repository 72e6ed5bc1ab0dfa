#pragma once

#include "model/replayview.h"
#include "model/sessionmodel.h"

namespace vantrel {

// Laps to go: each car's rolling average of recent green laps and the laps it
// will still complete, and for the leader the leader's laps to go and the
// elapsed time at which the session is projected to end. Callers hold the
// model lock (InputLock).

// Updates car, an element of source's field: RollingAverage (the last
// LapsToAverage laps that, like the lap before them, are green ("G…") laps on
// track ("T"), rounded half to even) and LapsToGo (in a timed session of more
// than 60 s the time left after the car's last lap divided by its average,
// best or last lap, capped by the session's laps to go; else the session's
// laps to go, or the laps left to RaceLaps; 0 for no lap limit (99999) or,
// with an average, after the chequered flag). The team car (by TeamCarInfo's
// number) uses its OverrideAverageLapTime when set. When the car is the
// leader (rank 1) with laps to go, LeaderLapTime, the header's LeaderLapsToGo
// (only under "G", "R", "U" or "Y") and ProjectedFinishTime are set and every
// other car of source's overall order projected to that finish; other cars are
// projected to the finish already set.
//
// The header written is source's own (LiveSessionInfo or the replay's
// SessionInfo); the view switch is applied afterwards, so the view shows the
// new projections. The feed passes ViewSource::Live, the replay remote
// ViewSource::Replay. Throws OverflowError when the leader's projection or the
// rolling-average sum leaves 32 bits.
void UpdateLapsToGo(SessionModel &model, TCompetitorInfo &car, ViewSource source);

} // namespace vantrel
