#pragma once

#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The lap axis of the pit-window picture: one horizontal axis per table row, the same for every
// row. Pure functions of the session figures and the picture's width; any thread.

// What the axis is worked out from: the displayed session, its leader and the own car.
struct PitAxisInputs
{
    bool Race = false; // run type "R"
    int32_t LeaderCurrentLap = 0;
    int32_t RaceLaps = 0;
    int32_t LeaderLapsToGo = 0;
    bool LeaderExists = false;
    int32_t LeaderLaps = 0;
    int32_t OwnLaps = 0; // the own (first team) car
    double LapsPerTank = 0; // the own car's green economy x default capacity / length; 0 none
    bool ZoomIn = false;
    bool DrawAllPitStops = true;
    bool DrawTireType = true;
};

struct PitWindowAxis
{
    int32_t First = 0;
    int32_t Last = 20;
    double PixelsPerLap = 0;
    int32_t LabelStep = 5; // laps between two labelled ticks (background only)

    // The left edge of lap n, before each element's own offset.
    int32_t x(double lap) const;
};

// A picture narrower than this draws nothing: its laps would have no width.
inline constexpr int32_t MinimumPictureWidth = 21;

// The axis of the bars and markers; none for a picture under MinimumPictureWidth.
std::optional<PitWindowAxis> BarAxis(const PitAxisInputs &in, int32_t width);
// The axis of the background: in a race without stint bars it starts five laps before the own
// car, and its labels come every lap on a 20-lap axis, else every 5 laps, widened in steps of
// 5 until labelWidth (the width of "000") fits between two labels.
std::optional<PitWindowAxis> BackgroundAxis(
    const PitAxisInputs &in, int32_t width, int32_t labelWidth);

// Where a window bar's lap labels go: inside the bar when both fit with two spaces, else the
// start lap left of the bar and the end lap right of it.
struct WindowBarLabels
{
    bool Inside = false;
    int32_t StartX = 0;
    int32_t EndX = 0;
};
// x1, x2: the bar's edges; startWidth, endWidth: the widths of the two lap texts; bothWidth: of
// the start lap, the end lap and two spaces.
WindowBarLabels PlaceWindowBarLabels(
    int32_t x1, int32_t x2, int32_t startWidth, int32_t endWidth, int32_t bothWidth);

// The text of a pit-stop marker: red when the stop refuelled, white when it did not.
TColor StopMarkerTextColor(bool refuel);

// A position marker's brush by the car's status ("" silver, "Active" green, "In Pit" red,
// anything else black) and its label's colour on that brush.
TColor PositionMarkerColor(const QString &status);
TColor PositionMarkerTextColor(TColor brush);
// The label in a car's position marker: its number, none for the pace car "PPS".
QString PositionMarkerLabel(const QString &number);

} // namespace vantrel
