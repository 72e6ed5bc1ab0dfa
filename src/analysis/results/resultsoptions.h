#pragma once

#include <cstdint>

namespace vantrel {

// The checks and settings of the main window that steer the results grid's
// cells, read by the caller at each refresh and handed over as plain values,
// so the results logic never reads a menu.

// How the "LTR" column picks its base lap: the first checked item of "Lap Time
// Remaining" in menu order, the average lap when none is checked.
enum class LapTimeRemainingMode : uint8_t {
    AverageLap = 0,
    BestLap = 1,
    LastLap = 2,
    LeaderAverageLap = 3,
    LeaderBestLap = 4,
    LeaderLastLap = 5,
};

struct ResultsColumnOptions
{
    bool ShowAsSpeed = false; // mnuResultsShowAsSpeed
    bool FullName = true; // mnuFullName, checked at start
    bool LiveGapOnTrack = false; // mnuLiveGapOnTrack
    bool IncludeTowCar = false; // mnuIncludeTowCar
    LapTimeRemainingMode LtrMode = LapTimeRemainingMode::AverageLap;
    double LTRThreshold = 0.1; // [SessionResults] LTRThreshold
    // Decimals of the grid's times ([SessionResults] Digits); 3 until the
    // settings are read.
    int32_t ResultsDigits = 4;
    // mnuExcludeOtherClasses: section deltas against the class leader, not P1.
    bool ExcludeOtherClasses = true;

    friend bool operator==(const ResultsColumnOptions &, const ResultsColumnOptions &) = default;
};

} // namespace vantrel
