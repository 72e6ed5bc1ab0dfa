#pragma once

#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct TLapTimes;

// Walks over the records of a session model that hold per-section or
// per-timing-line tables, for the code that must keep those tables aligned
// when a section is inserted or the timing lines change order. Callers hold
// InputLock.

// Calls visit once for every distinct competitor record: each car of the live
// field, then of the view and replay arrays when they are buffers of their
// own (an array that shares its buffer with one already walked is skipped),
// then the team-car copy.
void forEachCompetitorRecord(
    SessionModel &model, const std::function<void(TCompetitorInfo &)> &visit);

// A car's single lap records, in record order: best lap and its delta,
// optimal lap and its two deltas, best rolling lap and its delta, rolling
// lap, last out-lap, last in-lap, best non-tow lap and the four lap records
// at the end of the car record. The lap list and the qualifying and sorted
// laps are arrays and not part of this list.
std::vector<TLapTimes *> singleLapRecords(TCompetitorInfo &car);

} // namespace vantrel
