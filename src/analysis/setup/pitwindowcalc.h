#pragma once

#include "model/laplist.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The pre-race pit-window calculator of the Pit Stops tab: from the race length (laps, time or
// both), the green lap time, the cost of a stop and the expected yellow laps it works out the
// race laps, the stops the fuel requires and the finishing times with and without the yellows.
// The window asks for the missing figures first and writes the results; this is the arithmetic
// alone. Pure; any thread.

struct PitWindowCalcInput
{
    double Capacity = 0; // US gallons
    double Green = 0; // mpg
    double Yellow = 0; // mpg
    double TrackLength = 0; // miles
    int32_t PaceLaps = 0;
    int32_t RaceLaps = 0; // 0: a timed race
    // Time units.
    int32_t Duration = 0; // 0: a race by laps
    int32_t GreenLapTime = 0;
    int32_t YellowLapTime = 0;
    int32_t PitTime = 0;
    int32_t YellowLaps = 0;
    int32_t TimeUnit = 1; // 1 = ms, 10 = 0.1 ms
};

struct PitWindowCalcResult
{
    // The message to show when nothing could be worked out; the fields below are then empty.
    QString Error;
    // The all-green race.
    int32_t TotalLaps = 0;
    double Stops = 0; // fuel stops, a real number: "3.5" means 4 stops, the last one short
    int64_t GreenFinish = 0; // time units
    // The race laps the session takes (timed races only).
    std::optional<int32_t> SessionRaceLaps;
    // The race with the yellow laps.
    int32_t YellowRaceLaps = 0;
    double YellowStops = 0;
    int64_t YellowFinish = 0;
    // As the tab shows them: "4.0 stops", "2:15:25.000", "2:21:40.000", "200L (3.7 PS)".
    QString StopsText;
    QString GreenFinishText;
    QString YellowFinishText;
    QString YellowLapsText;
};

// The most laps a race, its pace laps or its yellow laps can have: no more than a session holds.
inline constexpr int32_t MaxCalculatorLaps = MaxFeedLaps;
// The message for a lap count no race can have ("Race Laps must be from 0 to 10000."), none for
// one it can; what is the box's name as the message starts.
std::optional<QString> CalculatorLapsRefusal(const QString &what, int64_t laps);

// Throws OverflowError when the time arithmetic leaves 32 bits (the all-green finish of a race
// limited by both laps and time: 64 bits). A capacity, economy or track length of 0 or less, a
// race with neither laps nor time, a timed race without a lap time and a lap count no race can
// have give an Error.
PitWindowCalcResult CalculatePitWindows(const PitWindowCalcInput &in);

} // namespace vantrel
