/*
 * Turns car markers and stretches of track into point lists and colours, keeping no state between
 * calls. MarkerDrawing passes position and half sizes to the helper for the chosen shape, which
 * builds the polygon and its fills, then sets the edge band by one rule for all shapes. The blink
 * phase comes in as an argument, so markers drawn with the same value blink together. TrackBand
 * works separately: it uses lap distances as indices into the track's points and returns a dot or
 * one or two polylines.
 */
#include "analysis/trackmap/markershapes.h"

#include "common/textutils.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel {

bool BlinkPhaseOn(int64_t wallClockMs)
{
    const int64_t ms = wallClockMs % 1000;
    // The remainder of a negative time is negative, so it is shifted up first: -300 becomes 700,
    // which is off.
    return (ms < 0 ? ms + 1000 : ms) < 500;
}

Argb FlashOutline(Argb fill)
{
    // The alpha byte is masked out, so a translucent red also gets the yellow outline.
    return (fill & 0x00FFFFFFu) == 0x00FF0000u ? ArgbYellow : ArgbRed;
}

int32_t CircleVertexCount(int32_t radius)
{
    // Up to radius 32 the sides stay at about six pixels or less: radius 8 with 8 vertices and
    // radius 32 with 32 both give roughly 6.
    if (radius < 9)
        return 8;
    if (radius < 17)
        return 16;
    if (radius < 33)
        return 32;
    return 64;
}

namespace {

void circle(ShapeDrawing &d, int32_t x, int32_t y, int32_t w, int32_t h, Argb edge, Argb fill,
    const ShapeSwitches &switches, bool phaseOn)
{
    // A flashing circle pulses in size, growing only in the on phase.
    if (switches.flash && phaseOn) {
        w += 2;
        h += 2;
    }
    const int32_t r = std::max(w, h);
    const int32_t n = CircleVertexCount(r);
    d.vertices.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Vertex 0 lies straight below the centre.
        const double a = i * 2 * std::numbers::pi / n;
        d.vertices.push_back(QPoint(x, y) + RotatePointXY(0, r, a, 0, 0));
    }
    d.fills.push_back({fill, edge});
    // The second fill covers the first with an opaque one in both phases, so a translucent fill
    // turns solid while flashing.
    if (switches.flash)
        d.fills.push_back({opaque(fill), FlashOutline(fill)});
}

void diamond(ShapeDrawing &d, int32_t x, int32_t y, int32_t w, int32_t h, Argb edge, Argb fill,
    const ShapeSwitches &switches, bool phaseOn)
{
    // Unlike the circle, a flashing diamond stays enlarged in both phases; its outline colour does
    // the blinking.
    if (switches.flash) {
        w += 2;
        h += 2;
    }
    // Half sizes reach the tips of a square of the same size turned on its corner.
    const int32_t ex = roundTo<int32_t>(w * 0.414 / 2);
    const int32_t ey = roundTo<int32_t>(h * 0.414 / 2);
    const int32_t left = x - w - ex;
    // For w = 10, ex is 2, so the tips lie at x - 12 and x + 13; the extra pixel is added from a
    // half size of 2 up.
    const int32_t right = x + w + ex + (w / 2 > 0 ? 1 : 0);
    const int32_t top = y - h - ey;
    const int32_t bottom = y + h + ey + (h / 2 > 0 ? 1 : 0);
    d.vertices
        = {QPoint(x, top), QPoint(right, y), QPoint(x, bottom), QPoint(left, y), QPoint(x, top)};
    if (switches.flash && phaseOn)
        d.fills.push_back({opaque(fill), FlashOutline(fill)});
    else
        d.fills.push_back({opaque(fill), opaque(edge)});
}

void box(ShapeDrawing &d, int32_t x, int32_t y, int32_t w, int32_t h, Argb edge, Argb fill,
    const ShapeSwitches &switches, bool phaseOn, int32_t carAlpha)
{
    const int32_t grow = switches.flash && phaseOn ? 1 : 0;
    const int32_t left = x - w - grow;
    const int32_t right = x + w + grow;
    const int32_t top = y - h - grow;
    const int32_t bottom = y + h + grow;
    d.vertices
        = {QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom), QPoint(right, top)};
    // carAlpha applies only without flash; a flashing box is opaque in both phases.
    if (switches.flash)
        d.fills.push_back({opaque(fill), FlashOutline(fill)});
    else
        d.fills.push_back({withAlpha(fill, carAlpha), withAlpha(edge, carAlpha)});
}

} // namespace

ShapeDrawing MarkerDrawing(MarkerShape shape, int32_t x, int32_t y, int32_t w, int32_t h, Argb edge,
    Argb fill, const ShapeSwitches &switches, bool phaseOn, int32_t carAlpha)
{
    ShapeDrawing d;
    switch (shape) {
    case MarkerShape::Circle:
        circle(d, x, y, w, h, edge, fill, switches, phaseOn);
        break;
    case MarkerShape::Diamond:
        diamond(d, x, y, w, h, edge, fill, switches, phaseOn);
        break;
    case MarkerShape::Box:
        box(d, x, y, w, h, edge, fill, switches, phaseOn, carAlpha);
        break;
    }
    d.edge = switches.showEdge || (switches.blinkEdge && phaseOn);
    d.edgeColour = edge;
    return d;
}

TrackBandPoints TrackBand(
    const std::vector<QPoint> &track, double start, double length, int32_t step)
{
    TrackBandPoints band;
    const int64_t n = int64_t(track.size());
    if (n == 0 || step <= 0 || !std::isfinite(start) || !std::isfinite(length))
        return band;
    const int64_t last = n - 1;
    // Past the end of the lap the band runs on into the next one; the last point repeats the
    // first, so a lap is n - 1 points.
    const auto wrapped = [&](int64_t index) {
        // A one-point track has a lap length of 0, which the modulo below could not divide by.
        if (last <= 0)
            return track.front();
        index %= last;
        return track[size_t(index < 0 ? index + last : index)];
    };

    // A negative length must fail this test, since it marks a band that crosses the start/finish
    // point.
    if (length >= 0 && length <= step) {
        band.dot = true;
        band.dotCentre
            = start < 0 ? track.front() : track[size_t(std::min(int64_t(std::trunc(start)), last))];
        return band;
    }

    const int64_t first = int64_t(std::nearbyint(start));
    if (length > step) {
        // Length 25 with step 10 gives three samples at 0, 10 and 20, the last then moved to 25.
        // As length exceeds step, there are at least two, so the start is never overwritten.
        const int64_t count = int64_t(std::abs(std::nearbyint(length))) / step + 1;
        std::vector<QPoint> points;
        points.reserve(size_t(count));
        for (int64_t k = 0; k < count; ++k)
            points.push_back(wrapped(first + k * step));
        // The samples stop short of the end by up to a step; the last one is the end itself.
        const double end = start + length;
        points.back() = end <= double(last)
            ? track[size_t(std::max<int64_t>(0, int64_t(std::nearbyint(end))))]
            : wrapped(int64_t(std::nearbyint(end)));
        band.pieces.push_back(std::move(points));
        return band;
    }

    // A band over the start/finish point: to the end of the lap, then from its start on.
    const double endIntoLap = start + length; // length < 0 measures back from start + lap
    std::vector<QPoint> before;
    // With last = 1000, start 990, length -980 and step 10, this piece holds 990 and 1000, and the
    // second holds 0 and 10.
    for (int64_t index = std::max<int64_t>(first, 0); index < last; index += step)
        before.push_back(track[size_t(index)]);
    before.push_back(track[size_t(last)]);
    std::vector<QPoint> after;
    // The clamp keeps the index inside the track; at 0 the second piece is a single point.
    const int64_t endIndex = std::clamp<int64_t>(int64_t(std::nearbyint(endIntoLap)), 0, last);
    for (int64_t index = 0; index < endIndex; index += step)
        after.push_back(track[size_t(index)]);
    after.push_back(track[size_t(endIndex)]);
    band.pieces.push_back(std::move(before));
    band.pieces.push_back(std::move(after));
    return band;
}

} // namespace vantrel
