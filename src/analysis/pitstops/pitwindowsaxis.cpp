/*
 * Turns lap figures into a horizontal scale and settles the colours and label places used on it.
 * BarAxis and BackgroundAxis both start from span, widen the result to at least 20 laps and then
 * call scale, which relies on that minimum to avoid dividing by zero. The two can end on different
 * laps for the same inputs, because span treats the background separately.
 */
#include "analysis/pitstops/pitwindowsaxis.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

int32_t roundLaps(double laps)
{
    return int32_t(std::nearbyint(laps));
}

// First and last lap before the 20-lap minimum span is applied.
PitWindowAxis span(const PitAxisInputs &in, bool background)
{
    PitWindowAxis axis;
    // With 100 own laps and 37 laps per tank, the view runs from 100 - 56 = 44 to 174, or to the
    // leader's projected last lap if that comes sooner.
    if (in.ZoomIn && in.LapsPerTank > 0) {
        axis.First = std::max(0, in.OwnLaps - roundLaps(1.5 * in.LapsPerTank));
        axis.Last = std::max(20,
            std::min(in.LeaderCurrentLap + in.LeaderLapsToGo - 1,
                roundLaps(in.OwnLaps + 2 * in.LapsPerTank)));
        return axis;
    }
    axis.First = 0;
    if (in.Race) {
        if (background && !in.DrawAllPitStops && !in.DrawTireType)
            axis.First = std::max(0, in.OwnLaps - 5);
        // The background counts the leader one lap further on, so it turns to the leader's
        // projected finish a lap before the bars do.
        const int32_t current = background ? in.LeaderCurrentLap + 1 : in.LeaderCurrentLap;
        if (current >= in.RaceLaps && in.LeaderExists)
            axis.Last = std::max(20, in.LeaderLapsToGo + in.LeaderLaps);
        else
            axis.Last = std::max(20, in.RaceLaps);
    } else {
        axis.Last = std::max(20, in.LeaderCurrentLap + 2);
    }
    return axis;
}

void scale(PitWindowAxis &axis, int32_t width)
{
    // Leaves 20 pixels of the width unused: 820 pixels over 200 laps give 4 per lap.
    axis.PixelsPerLap = double(width - 20) / double(axis.Last - axis.First);
}

} // namespace

int32_t PitWindowAxis::x(double lap) const
{
    return int32_t(std::nearbyint((lap - First) * PixelsPerLap));
}

std::optional<PitWindowAxis> BarAxis(const PitAxisInputs &in, int32_t width)
{
    if (width < MinimumPictureWidth)
        return std::nullopt;
    PitWindowAxis axis = span(in, false);
    if (axis.Last - axis.First < 20)
        axis.First = axis.Last - 20;
    scale(axis, width);
    return axis;
}

std::optional<PitWindowAxis> BackgroundAxis(
    const PitAxisInputs &in, int32_t width, int32_t labelWidth)
{
    if (width < MinimumPictureWidth)
        return std::nullopt;
    PitWindowAxis axis = span(in, true);
    if (axis.Last - axis.First <= 20) {
        axis.First = std::max(0, axis.Last - 20);
        axis.LabelStep = 1;
    } else {
        axis.LabelStep = 5;
    }
    scale(axis, width);
    // The step widens until a label fits; on a scale too fine for any it stops at the axis.
    const int32_t laps = std::max(5, axis.Last - axis.First);
    // Steps go 1, 5, 10, 15: at 4 pixels per lap a label 30 wide does not fit in 5 laps but does
    // in 10.
    while (labelWidth > axis.LabelStep * axis.PixelsPerLap && axis.LabelStep < laps)
        axis.LabelStep = ((axis.LabelStep + 5) / 5) * 5;
    return axis;
}

WindowBarLabels PlaceWindowBarLabels(
    int32_t x1, int32_t x2, int32_t startWidth, int32_t endWidth, int32_t bothWidth)
{
    WindowBarLabels labels;
    // For a bar from 100 to 160 with labels 20 wide and 44 together, they start at 102 and 138; on
    // a bar ending at 130 they move outside, to 78 and 132.
    labels.Inside = bothWidth < x2 - x1;
    if (labels.Inside) {
        labels.StartX = x1 + 2;
        labels.EndX = x2 - endWidth - 2;
    } else {
        labels.StartX = x1 - startWidth - 2;
        labels.EndX = x2 + 2;
    }
    return labels;
}

TColor StopMarkerTextColor(bool refuel)
{
    return refuel ? Colors::Red : Colors::White;
}

TColor PositionMarkerColor(const QString &status)
{
    if (status.isEmpty())
        return Colors::Silver;
    if (status == u"Active"_s)
        return Colors::Green;
    if (status == u"In Pit"_s)
        return Colors::Red;
    return Colors::Black;
}

TColor PositionMarkerTextColor(TColor brush)
{
    if (brush == Colors::Red)
        return Colors::White;
    if (brush == Colors::Silver)
        return Colors::Black;
    return Colors::White;
}

QString PositionMarkerLabel(const QString &number)
{
    return number == u"PPS"_s ? QString() : number;
}

} // namespace vantrel
