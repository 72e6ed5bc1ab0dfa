#pragma once

#include "platform/tcolor.h"

#include <QString>
#include <QStringList>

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

// The checked item of "Select Base Lap"; None when no item is checked.
enum class GraphBaseLap {
    None,
    P1Best,
    P1Optimal,
    P1Rolling,
    Specific, // "Specific Car+Lap"
    TeamBest,
    TeamOptimal,
    TeamRolling,
    Zero,
};

// The checked item of "Select Lap"; None when no item is checked.
enum class GraphCompareLap { None, Best, Optimal, Rolling, Current, Specific };
// The checked "vs" item of the gap analysis; None: no item checked (the average-lap pace).
enum class GapReference { None, LapLeader, CurrentLeader, SpecificCar, AverageLap };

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

    // The caption of the checked "Select Section" item (a section alias); empty: whole laps.
    QString SelectedSection;
    // The lap analyses' base lap and compare lap, and the numbers their "Specific" items ask for.
    GraphBaseLap BaseLap = GraphBaseLap::Zero;
    GraphCompareLap CompareLap = GraphCompareLap::None;
    QString BaseLapCar;
    int32_t BaseLapNumber = 0;
    int32_t CompareLapNumber = 0;
    // The gap analysis: its reference, the corrections and the extra lines after the cars.
    GapReference gapReference = GapReference::None;
    bool CautionOffset = false;
    bool LeaderOnTop = false;
    bool LapStatus = false; // "Lap Status" visible and checked
    bool ExtrapolateLapsChecked = false; // the item; the count alone extends the lines
    int32_t ExtrapolateLaps = 0;
    QString CompareCar;
    int32_t AverageLaptimeOverride = 0; // time units; 0 or less: automatic
    QStringList VirtualCarList;
    bool blackChart = false; // the chart's background is black: extra lines are drawn silver
    bool GapAtEachLine = false;
    // The "Weather Channels" marks: curves laid over a graph against the time of day.
    bool AmbientTemp = false;
    bool TrackTemp = false;
    bool Pressure = false;
    bool Humidity = false;
    bool WindSpeed = false;
    bool WindDirection = false; // no curve of its own
};

} // namespace vantrel
