#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;

// A lap that came without its number (Lap below 1) takes its index in the car's LapList, so a
// writer that places laps by their number puts it on its own row and counts it as written.
// Returns the lap's number afterwards; -1 when the car or the lap does not exist. The caller
// holds InputLock.
int32_t NumberLapByIndex(SessionModel &model, int32_t carIndex, int32_t lapIndex);

} // namespace vantrel
