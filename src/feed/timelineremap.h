#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// Keeps the tables indexed by timing-line position in step with a reorder of
// TrackData.TimeLines. Runs under InputLock on the thread that reordered.

// newIndexOf[i] is the new position of the line that stood at position i
// (a permutation of 0 .. TimeLines.length() - 1). Moves, by that map, the
// crossings of every lap record the model holds (laps, best and reference
// laps of every car, of the team-car, view and replay copies, of the classes,
// the leader laps and the session's section records), LineCrossingList, the
// lines of every LapDetailList row and the cars' last-line and track-line
// indexes. A table shorter than the line list grows where a moved entry needs
// room; entries beyond the line list keep their places. Lists shared by
// several records are moved once and stay shared.
void RemapTimeLineTables(SessionModel &model, const std::vector<int32_t> &newIndexOf);

} // namespace vantrel
