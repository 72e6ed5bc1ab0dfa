#pragma once

#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The graph types of a graphing window, one checked at a time.
enum class GraphType {
    AverageLaptimes,
    GapAnalysis,
    GapOnTrack,
    GapToLeader,
    GapToClassLeader,
    LapTime,
    LapDiff, // "Lap Analysis (Accumulative)"
    LapSection, // "Lap Analysis (Section)"
    Section,
    Tow,
    PassesPerSection,
    PassesPerLap,
    P2PUsed,
    P2PUsedPerSection,
    P2PRemaining,
    Telemetry,
    Weather,
};

enum class GraphXAxis { Lap, TimeOfDay, ElapsedTime, LSP, LapDistance };

enum class GraphCarRule { Synchronize, Custom, AllCars, CarsOnTrack, MyClass };

// What a redraw reads of a graphing window: its menu marks and its fields. The window builds it
// from its menu before each pass; builders take it by value, so a pass never touches a widget.
struct GraphOptions
{
    GraphType type = GraphType::LapTime;
    GraphXAxis xAxis = GraphXAxis::Lap;
    GraphCarRule carRule = GraphCarRule::Synchronize;

    bool GraphSpeed = false;
    bool ExcludeTow = false;
    bool SortByTimes = false;
    bool MaxLaps = false;
    bool YellowLaps = false;
    bool PitStops = false;
    bool TireType = false;
    bool P2PLaps = false;
    bool DriverName = false;
    bool Make = false;
    bool IncludeOutOfRange = false;
    bool LockScale = false;
    bool ByDriver = false;
    bool UseCarNumberImages = false;
    bool Pause = false;
    bool CurrentLap = false;

    int32_t MaxLapsToGraph = 0;
    double TimeRangeMin = 0; // seconds of the day; 0 = automatic
    double TimeRangeMax = 0;
    int32_t GraphLineWidth = 1;
    int32_t GraphPointSize = 3;
    TColor AlternateTireColor = 0x0000FF;

    // The left axis as the window has it: a fixed range drops points outside it.
    bool leftAxisAutomatic = true;
    double leftAxisMin = 0;
    double leftAxisMax = 0;

    // The "Weather Channels" marks: curves laid over a graph against the time of day.
    bool AmbientTemp = false;
    bool TrackTemp = false;
    bool Pressure = false;
    bool Humidity = false;
    bool WindSpeed = false;
    bool WindDirection = false; // no curve of its own
};

} // namespace vantrel
