#pragma once

#include <QString>

#include <cstdint>
#include <type_traits>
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

// The names of TrackData.TimeLines in their order, to hand to RemapTimeLineTablesByName after a
// step that rebuilds or reorders the line list.
std::vector<QString> TimeLineNames(const SessionModel &model);

// Moves the line-indexed tables (as RemapTimeLineTables) from the line order namesBefore gives to
// the order TrackData.TimeLines has now, each line followed by its name: the crossings a car made
// at a line stay that line's when a rebuild files the line under another index. A line that is
// gone keeps its crossings beyond every line of the new list, where no line reads them; a new
// line starts empty. Nothing moves when every line kept its place.
void RemapTimeLineTablesByName(SessionModel &model, const std::vector<QString> &namesBefore);

// Runs rebuild, a step that may file the timing lines anew, and then moves the line tables after
// their lines by name, also when the step throws (the model then stands as far as it got).
template<typename Rebuild> auto KeepingLineTablesByName(SessionModel &model, Rebuild &&rebuild)
{
    const std::vector<QString> namesBefore = TimeLineNames(model);
    try {
        if constexpr (std::is_void_v<decltype(rebuild())>) {
            rebuild();
            RemapTimeLineTablesByName(model, namesBefore);
        } else {
            auto result = rebuild();
            RemapTimeLineTablesByName(model, namesBefore);
            return result;
        }
    } catch (...) {
        RemapTimeLineTablesByName(model, namesBefore);
        throw;
    }
}

} // namespace vantrel
