/*
 * Measures colours as hue, saturation and lightness, builds colours from such fractions, and makes
 * colours lighter or darker. ContrastingTextColor ties several of these together: it resolves both
 * colours, compares their ColorLightness, which is the L that RGBToHSL computes, and shifts the
 * text with LightenColor or DarkenColor when the two are too close. HSLToColor takes fractions and
 * a different lightness measure, so it does not invert ColorToHSL. The functions share no state.
 */
#include "common/colorutils.h"

#include "platform/checked.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Channels are clamped at both ends: a negative percent or one above 100 must
// not spill a channel into its neighbours or the high byte.
uint8_t clampChannel(double value)
{
    const double rounded = roundHalfEven(value);
    // The clamp must precede the cast, because converting a double beyond the range of uint8_t is
    // undefined.
    return static_cast<uint8_t>(std::clamp(rounded, 0.0, 255.0));
}

// c * percent is 32-bit integer arithmetic, as the channel formulas are
// defined; the rest is double.
double scaledChannel(uint8_t channel, int32_t percent)
{
    return double(checkedMul(int32_t(channel), percent)) / 100.0;
}

} // namespace

THSLValues RGBToHSL(uint8_t red, uint8_t green, uint8_t blue)
{
    const int maxChannel = std::max({red, green, blue});
    const int minChannel = std::min({red, green, blue});
    const double delta = maxChannel - minChannel;

    THSLValues hsl;
    // Pure green gives 50, pure red or blue 25.
    hsl.L = (red + 2.0 * green + blue) / 4.0 * 100.0 / 255.0;
    hsl.S = maxChannel == 0 ? 0.0 : delta * 255.0 / maxChannel * 100.0 / 255.0;

    // The start value -1 is what grey keeps: -60 degrees wraps to 300. Pure magenta also comes out
    // at 300, so only S tells them apart.
    double sector = -1.0;
    // A non-zero S means delta is non-zero, so the divisions below are defined.
    if (hsl.S != 0.0) {
        if (red == maxChannel)
            sector = (green - blue) / delta;
        else if (green == maxChannel)
            sector = (blue - red) / delta + 2.0;
        else
            sector = (red - green) / delta + 4.0;
    }
    hsl.H = sector * 60.0;
    if (hsl.H < 0.0)
        hsl.H += 360.0;
    return hsl;
}

THSLValues ColorToHSL(TColor color)
{
    return RGBToHSL(colorRed(color), colorGreen(color), colorBlue(color));
}

double ColorLightness(TColor color)
{
    return ColorToHSL(color).L;
}

int32_t HueToChannel(float p, float q, float t)
{
    // Wraps t into one turn, since HSLToColor passes hue plus or minus a third: for hue 0, blue is
    // asked at -1/3, which becomes 2/3.
    t -= std::floor(t);
    float value = p;
    if (6.0f * t < 1.0f)
        value = p + (q - p) * 6.0f * t;
    else if (2.0f * t < 1.0f)
        value = q;
    else if (3.0f * t < 2.0f)
        value = p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return roundTo<int32_t>(value * 255.0f);
}

TColor HSLToColor(float hue, float saturation, float lightness)
{
    const auto lowByte = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    if (saturation == 0.0f) {
        const uint8_t grey = lowByte(roundTo<int32_t>(lightness * 255.0f));
        return rgbToColor(grey, grey, grey);
    }
    // q is the highest channel and p the lowest, with lightness halfway between: lightness 0.25
    // and saturation 0.5 give q 0.375 and p 0.125.
    const float q = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                      : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    return rgbToColor(lowByte(HueToChannel(p, q, hue + 1.0f / 3.0f)),
        lowByte(HueToChannel(p, q, hue)), lowByte(HueToChannel(p, q, hue - 1.0f / 3.0f)));
}

TColor LightenColor(TColor color, int32_t percent)
{
    // At 25 percent, 100 becomes 125, while 240 would reach 300 and is clamped to 255.
    const auto lighten
        = [percent](uint8_t c) { return clampChannel(c + scaledChannel(c, percent)); };
    return rgbToColor(
        lighten(colorRed(color)), lighten(colorGreen(color)), lighten(colorBlue(color)));
}

TColor LightenColorFlat(TColor color, int32_t percent)
{
    const double rise = percent / 100.0 * 255.0;
    const auto lighten = [rise](uint8_t c) { return clampChannel(c + rise); };
    return rgbToColor(
        lighten(colorRed(color)), lighten(colorGreen(color)), lighten(colorBlue(color)));
}

TColor DarkenColor(TColor color, int32_t percent)
{
    const auto darken
        = [percent](uint8_t c) { return clampChannel(c - scaledChannel(c, percent)); };
    return rgbToColor(darken(colorRed(color)), darken(colorGreen(color)), darken(colorBlue(color)));
}

TColor ContrastingTextColor(TColor background, TColor text)
{
    const TColor back = resolveSystemColor(background);
    const TColor fore = resolveSystemColor(text);
    const double backLightness = ColorLightness(back);
    const double foreLightness = ColorLightness(fore);
    if (std::abs(backLightness - foreLightness) >= 51.0)
        return fore;
    // One step away from the background; it need not reach the full difference.
    if (backLightness < 50.0)
        return fore == Colors::Black ? Colors::White : LightenColor(fore, 25);
    // White is replaced outright, since DarkenColor would only bring it to grey 191.
    return fore == Colors::White ? Colors::Black : DarkenColor(fore, 25);
}

} // namespace vantrel
