#pragma once

#include "model/laplist.h" // MaxFeedLaps: lap lists keep that bound whatever fills them

#include <QtGlobal>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

// Bounds on what a feed record may ask for. Every count, lap number, rank or
// index read from a record is checked here before it sizes an array or drives
// a loop, so a damaged or hostile line costs one failed record instead of
// memory or time. Stateless; any thread.

// The longest partial record (no CR LF yet) kept while waiting for the rest of
// the line; a longer one is dropped and the buffer restarts at the next "$".
inline constexpr qsizetype MaxPartialRecordBytes = 1024 * 1024;

// Telemetry records are no longer decoded while this many characters or more
// are still waiting behind the current record.
inline constexpr qsizetype TelemetryBacklogLimit = 100000;

inline constexpr int32_t MaxFeedPositions = 1000; // ranks, positions, field size
inline constexpr int32_t MaxFeedSections = 512; // sections of a track
inline constexpr int32_t MaxFeedTimingLines = 256; // timing lines of a track
inline constexpr int32_t MaxFeedEntryFields = 255; // extra fields of an entry record
inline constexpr int32_t MaxFeedAnnouncementNumber = 9999; // race-control announcement numbers
inline constexpr int32_t MaxFeedValuePairs = 1000; // named values of the session header
// Classes are bounded by MaxClasses (model/classes.h): restores and peer
// snapshots add classes too, so the class list keeps its own bound.

// A record that cannot be applied: a value out of bounds, a missing car or a
// field that does not fit. The dispatcher turns it into result -1 and logs the
// message; the rest of the feed goes on.
class FeedRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Returns value when low <= value <= high, else throws FeedRecordError naming
// what was read ("lap 10001 outside 0..10000").
inline int64_t RequireFeedRange(int64_t value, int64_t low, int64_t high, const char *what)
{
    if (value < low || value > high)
        throw FeedRecordError(std::string(what) + ' ' + std::to_string(value) + " outside "
            + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

// The usual checks, from 0 up to the limit.
inline int32_t RequireFeedLap(int64_t lap)
{
    return static_cast<int32_t>(RequireFeedRange(lap, 0, MaxFeedLaps, "lap"));
}
inline int32_t RequireFeedPosition(int64_t position)
{
    return static_cast<int32_t>(RequireFeedRange(position, 0, MaxFeedPositions, "position"));
}
inline int32_t RequireFeedSectionCount(int64_t count)
{
    return static_cast<int32_t>(RequireFeedRange(count, 0, MaxFeedSections, "section count"));
}
inline int32_t RequireFeedTimingLineCount(int64_t count)
{
    return static_cast<int32_t>(
        RequireFeedRange(count, 0, MaxFeedTimingLines, "timing line count"));
}

} // namespace vantrel
