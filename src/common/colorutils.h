#pragma once

#include "platform/tcolor.h"

#include <cstdint>

namespace vantrel {

// Colour arithmetic for everything that paints cells, cars and labels. Pure
// functions on $00BBGGRR values; any thread. Every colour returned has a zero
// high byte.

// Hue in degrees (0 to below 360), saturation and lightness in percent.
// Lightness is the weighted mean (R + 2G + B) / 4, the measure the whole
// program sorts colours by, not (max + min) / 2; every grey has hue 300.
struct THSLValues
{
    double H = 0.0;
    double S = 0.0;
    double L = 0.0;
};

THSLValues RGBToHSL(uint8_t red, uint8_t green, uint8_t blue);
// Reads the three colour bytes only; a system colour is not resolved.
THSLValues ColorToHSL(TColor color);
double ColorLightness(TColor color);

// Hue, saturation and lightness as fractions 0 to 1, in single precision as the
// car palette is built; each channel keeps its low byte without clamping.
TColor HSLToColor(float hue, float saturation, float lightness);
// One channel (0 to 255) from the intermediates p and q at hue position t.
int32_t HueToChannel(float p, float q, float t);

// Each channel c becomes c + c * percent / 100: black stays black.
TColor LightenColor(TColor color, int32_t percent);
// Each channel rises by percent of 255: black turns grey.
TColor LightenColorFlat(TColor color, int32_t percent);
// Each channel c becomes c - c * percent / 100.
TColor DarkenColor(TColor color, int32_t percent);

// The text colour to draw with on background: text itself when the two differ
// in lightness by 51 or more, else text shifted once away from the background
// (black on dark becomes white, white on light becomes black). System colours
// are resolved first.
TColor ContrastingTextColor(TColor background, TColor text);

} // namespace vantrel
