#pragma once

#include "platform/tcolor.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace vantrel {

// The shapes of a live map's moving layer as point lists and colours: the circle, diamond and
// box of a car marker with their flash and edge rules, and the band laid along the track.
// Pure functions on values; the painter fills what they return. Colours are 32-bit ARGB.

using Argb = uint32_t;

constexpr Argb ArgbYellow = 0xFFFFFF00;
constexpr Argb ArgbRed = 0xFFFF0000;
constexpr Argb ArgbBlack = 0xFF000000;
constexpr Argb ArgbWhite = 0xFFFFFFFF;

constexpr Argb opaque(Argb colour)
{
    return colour | 0xFF000000u;
}
constexpr Argb withAlpha(Argb colour, int32_t alpha)
{
    const uint32_t a = uint32_t(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
    return (colour & 0x00FFFFFFu) | (a << 24);
}

// A TColor ($00BBGGRR) as ARGB with the given opacity.
constexpr Argb ColorToArgb(TColor colour, int32_t alpha = 255)
{
    return withAlpha(uint32_t(colorRed(colour)) << 16 | uint32_t(colorGreen(colour)) << 8
            | uint32_t(colorBlue(colour)),
        alpha);
}

// Blinking follows the wall clock: the first half of every second is the "on" phase.
bool BlinkPhaseOn(int64_t wallClockMs);

// The outline a flashing marker gets: yellow on a red fill, else red.
Argb FlashOutline(Argb fill);

enum class MarkerShape { Circle, Diamond, Box };

// One fill of a marker polygon and the hairline drawn round it.
struct ShapeFill
{
    Argb fill = 0;
    Argb outline = 0;
};

// A marker ready to paint: its closed polygon, the fills in painting order, and the edge band
// (EdgeWidth wide, centred on the outline) when it shows.
struct ShapeDrawing
{
    std::vector<QPoint> vertices;
    std::vector<ShapeFill> fills;
    bool edge = false;
    Argb edgeColour = 0;
};

// Switches of one marker.
struct ShapeSwitches
{
    bool flash = false;
    bool showEdge = false;
    bool blinkEdge = false;
};

// The vertex count of a circle of radius r.
int32_t CircleVertexCount(int32_t radius);

// Draws one marker centred on (x, y) with half sizes w and h, edge E and fill F. phaseOn is
// BlinkPhaseOn of the moment drawn; carAlpha is used by the box only.
ShapeDrawing MarkerDrawing(MarkerShape shape, int32_t x, int32_t y, int32_t w, int32_t h, Argb edge,
    Argb fill, const ShapeSwitches &switches, bool phaseOn, int32_t carAlpha);

// A band along the screen track from lap distance start over length metres, sampled every
// step metres: one or two open point lists, or, for a length of 0 up to step, the single
// point a dot marker stands on.
struct TrackBandPoints
{
    std::vector<std::vector<QPoint>> pieces;
    bool dot = false;
    QPoint dotCentre;
};
// An empty result for an empty track or a step of 0 or less.
TrackBandPoints TrackBand(
    const std::vector<QPoint> &track, double start, double length, int32_t step);

} // namespace vantrel
