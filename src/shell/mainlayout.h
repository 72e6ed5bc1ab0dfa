#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace vantrel {

class SessionModel;

// The rules of the main window's layout that do not need a window: which rows of the fastest
// splits show, the recomputation behind Refresh and the once-a-second status tick. The window
// applies what they return. Main thread.

// The fastest-splits grid's eight rows: 2, 3, 5 and 6 hold the team car and its delta ranks, 3
// and 6 the delta ranks, 7 the live team row.
inline constexpr int FastestSplitsRows = 8;

struct FastestSplitsRowOptions
{
    bool HideTeamCar = false;
    bool HideDeltaRank = false;
    bool HideLiveTeam = false;
    bool noTeamCars = false; // the team car list is empty
    bool oval = false; // the track model's oval flag
    QString runType; // the session's run type
};

// True for each row that gets height 0.
std::array<bool, FastestSplitsRows> FastestSplitsHiddenRows(const FastestSplitsRowOptions &o);

// Refresh: the orders and derived values recomputed, each step on its own so that one failing
// step does not stop the others. Returns how many steps failed. The caller holds InputLock.
int RecomputeForRefresh(SessionModel &model);

// What the status timer found in one tick.
struct StatusTick
{
    int32_t TeamCarIndex = -1;
    QString teamCarNumber; // the team car's number when found
    qsizetype inputLength = 0; // characters waiting in the feed input buffer
};

// One status tick: the first team car looked up again without adding a car (TeamCarIndex and,
// when found, TeamCarInfo follow it; not found clears TeamCarInfo's number), and the input
// buffer's length. A blank team car list leaves the team car alone. The caller holds InputLock,
// which also guards the input buffer.
StatusTick RunStatusTick(SessionModel &model, const QString &teamCarNumbers, qsizetype inputLength);

} // namespace vantrel
