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
    // Pit columns: laps per "Outing Laps" bar ([SessionResults] LapFactor; a
    // value below 1 counts as 1) and the least pit-lane time of a full stop
    // ([PitStops] MinimumRequiredTime, time units; 0 none).
    int32_t LapFactor = 5;
    int32_t MinimumRequiredPitTime = 0;
    // How long after a start/finish crossing "Proj." keeps showing the lap
    // just completed, in time units ([SessionResults] HoldTime); 0 or less
    // shows the projection at once.
    double HoldTime = 50000.0;
    // Diagnostic switch: "P+" in oval qualifying also lists the line rank and
    // the projected position. The program never sets it.
    bool DebugMode = false;
    // mnuExcludeOtherClasses (checked at start): "LapsDown" counts the laps down within the
    // class, and the section deltas compare with the class leader, not P1.
    bool ExcludeOtherClasses = true;

    friend bool operator==(const ResultsColumnOptions &, const ResultsColumnOptions &) = default;
};

} // namespace vantrel
