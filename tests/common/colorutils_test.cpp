/*
 * Pins the colour arithmetic to fixed results: RGB to HSL, HSL back to a colour, lightening and
 * darkening, and the choice of a readable text colour. Nearly all checks are tables run by one
 * parameterised test each, with a PrintTo overload naming the failing case. Expected colours are
 * written as Rgb and go through toColor, so the tables do not depend on the byte order of TColor.
 */
#include "common/colorutils.h"

#include "platform/checked.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace vantrel {
namespace {

struct Rgb
{
    // As int the channels print as numbers; a uint8_t would go to the stream as a character.
    int r, g, b;
};

TColor toColor(Rgb c)
{
    return rgbToColor(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
}

void PrintTo(Rgb c, std::ostream *os)
{
    *os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// ---- RGB to HSL ------------------------------------------------------------

struct HslCase
{
    Rgb rgb;
    double h, s, l;
};

void PrintTo(const HslCase &c, std::ostream *os)
{
    PrintTo(c.rgb, os);
}

class RgbToHsl : public testing::TestWithParam<HslCase>
{};

TEST_P(RgbToHsl, WeightedLightnessAndHue)
{
    const HslCase &c = GetParam();
    const THSLValues hsl = RGBToHSL(uint8_t(c.rgb.r), uint8_t(c.rgb.g), uint8_t(c.rgb.b));
    EXPECT_NEAR(hsl.H, c.h, 1e-3);
    EXPECT_NEAR(hsl.S, c.s, 1e-3);
    EXPECT_NEAR(hsl.L, c.l, 1e-3);
}

// Hue is in degrees, saturation and lightness in percent. Lightness fits (r + 2g + b) / 4: for
// {200, 100, 50} that is 112.5 of 255, or 44.11765. Saturation is the spread over the largest
// channel, 150 / 200 = 75. For {200, 50, 100} the hue comes to 60 * (50 - 100) / 150 = -20 and
// wraps to 340.
INSTANTIATE_TEST_SUITE_P(Colours, RgbToHsl, testing::Values(
    HslCase{{128, 128, 128}, 300, 0, 50.19608}, // every grey has hue 300
    HslCase{{0, 0, 0}, 300, 0, 0},
    HslCase{{255, 255, 255}, 300, 0, 100},
    HslCase{{255, 0, 0}, 0, 100, 25},
    HslCase{{0, 255, 0}, 120, 100, 50},        // green weighs double
    HslCase{{0, 0, 255}, 240, 100, 25},
    HslCase{{255, 0, 255}, 300, 100, 50},      // red wins the tie with blue
    HslCase{{255, 255, 0}, 60, 100, 75},       // red wins the tie with green
    HslCase{{0, 255, 255}, 180, 100, 75},      // green wins the tie with blue
    HslCase{{0, 128, 255}, 209.88235, 100, 50.09804},
    HslCase{{200, 100, 50}, 20, 75, 44.11765},
    HslCase{{200, 50, 100}, 340, 75, 39.21569}, // negative sector wraps
    HslCase{{50, 100, 200}, 220, 75, 44.11765}));

TEST(ColorToHsl, ReadsRedFromTheLowByteAndIgnoresTheHighByte)
{
    // With red and blue swapped this hue would be 240 and the next one 0.
    EXPECT_NEAR(ColorToHSL(Colors::Red).H, 0, 1e-9);
    EXPECT_NEAR(ColorToHSL(Colors::Blue).H, 240, 1e-9);
    EXPECT_NEAR(ColorLightness(Colors::Yellow), 75, 1e-9);
    // A system colour is not resolved here: only its three low bytes count.
    EXPECT_NEAR(ColorLightness(Colors::SysWindow), 0.49020, 1e-4);
}

// ---- HSL to colour ---------------------------------------------------------

struct ToColorCase
{
    // All three are fractions of 1, unlike the degrees and percent of RGBToHSL. Lightness differs
    // too: pure red is 0.5 here but 25 percent there, so rescaling alone does not turn one form
    // into the other.
    float h, s, l;
    Rgb expected;
};

void PrintTo(const ToColorCase &c, std::ostream *os)
{
    *os << "h=" << c.h << " s=" << c.s << " l=" << c.l;
}

class HslToColor : public testing::TestWithParam<ToColorCase>
{};

TEST_P(HslToColor, Channels)
{
    const ToColorCase &c = GetParam();
    EXPECT_EQ(HSLToColor(c.h, c.s, c.l), toColor(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Colours, HslToColor, testing::Values(
    ToColorCase{0.0f, 0.0f, 0.5f, {128, 128, 128}}, // 127.5 rounds half to even
    ToColorCase{0.0f, 0.0f, 1.0f, {255, 255, 255}},
    ToColorCase{0.0f, 0.0f, 0.0f, {0, 0, 0}},
    ToColorCase{0.0f, 1.0f, 0.5f, {255, 0, 0}},
    ToColorCase{2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 255}},
    ToColorCase{1.0f / 12.0f, 1.0f, 0.5f, {255, 128, 0}},
    ToColorCase{0.0f, 0.5f, 0.75f, {223, 159, 159}},
    ToColorCase{0.5f, 1.0f, 0.75f, {128, 255, 255}}));

struct ChannelCase
{
    float p, q, t;
    int32_t expected;
};

void PrintTo(const ChannelCase &c, std::ostream *os)
{
    *os << "p=" << c.p << " q=" << c.q << " t=" << c.t;
}

class HueChannel : public testing::TestWithParam<ChannelCase>
{};

TEST_P(HueChannel, Value)
{
    const ChannelCase &c = GetParam();
    EXPECT_EQ(HueToChannel(c.p, c.q, c.t), c.expected);
}

// With p = 0 and q = 1 the ramp at 0.1 gives 6 * 0.1 = 0.6, and 0.6 * 255 = 153. On the way down,
// 0.6 gives 6 * (2/3 - 0.6) = 0.4, hence 102. Positions repeat with period 1, so 1.1 and -0.9 both
// act as 0.1.
INSTANTIATE_TEST_SUITE_P(Positions, HueChannel, testing::Values(
    ChannelCase{0.0f, 1.0f, 0.1f, 153},  // rising ramp
    ChannelCase{0.0f, 1.0f, 1.1f, 153},  // whole part dropped
    ChannelCase{0.0f, 1.0f, -0.9f, 153},
    ChannelCase{0.0f, 1.0f, 0.4f, 255},  // plateau at q
    ChannelCase{0.0f, 1.0f, 0.6f, 102},  // falling ramp
    ChannelCase{0.0f, 1.0f, 0.9f, 0},    // floor at p
    ChannelCase{0.2f, 0.6f, 0.3f, 153}));

// ---- shading ---------------------------------------------------------------

enum class Shade { Lighten, LightenFlat, Darken };

struct ShadeCase
{
    Shade shade;
    TColor color;
    int32_t percent;
    Rgb expected;
};

// The hex setting stays on the stream, so it is set back to decimal before the percentage is
// printed.
void PrintTo(const ShadeCase &c, std::ostream *os)
{
    *os << int(c.shade) << " of " << std::hex << c.color << std::dec << " by " << c.percent;
}

class Shading : public testing::TestWithParam<ShadeCase>
{};

TEST_P(Shading, Channels)
{
    const ShadeCase &c = GetParam();
    // A new Shade value without a case below would leave this at 0 and compare as black.
    TColor result = 0;
    switch (c.shade) {
    case Shade::Lighten: result = LightenColor(c.color, c.percent); break;
    case Shade::LightenFlat: result = LightenColorFlat(c.color, c.percent); break;
    case Shade::Darken: result = DarkenColor(c.color, c.percent); break;
    }
    EXPECT_EQ(result, toColor(c.expected));
}

// Lighten and Darken scale each channel by its own value: 200 by 50 percent gives 300, capped at
// 255, or 100. LightenFlat adds a share of 255 instead, so black by 10 percent becomes 25.5,
// rounded to 26, where Lighten would leave it black.
INSTANTIATE_TEST_SUITE_P(Colours, Shading, testing::Values(
    ShadeCase{Shade::Lighten, toColor({200, 100, 0}), 50, {255, 150, 0}},
    ShadeCase{Shade::Darken, toColor({200, 100, 0}), 50, {100, 50, 0}},
    ShadeCase{Shade::LightenFlat, Colors::Black, 10, {26, 26, 26}},
    ShadeCase{Shade::Lighten, Colors::Black, 50, {0, 0, 0}},         // black stays black
    ShadeCase{Shade::Lighten, toColor({1, 3, 5}), 50, {2, 4, 8}},   // 1.5, 4.5, 7.5 half to even
    ShadeCase{Shade::Darken, toColor({3, 5, 7}), 50, {2, 2, 4}},    // 1.5, 2.5, 3.5
    ShadeCase{Shade::LightenFlat, toColor({250, 0, 100}), 10, {255, 26, 126}},
    ShadeCase{Shade::Darken, toColor({200, 100, 0}), 150, {0, 0, 0}},  // floored at 0
    ShadeCase{Shade::Lighten, toColor({200, 100, 0}), -150, {0, 0, 0}}, // never below 0
    ShadeCase{Shade::LightenFlat, toColor({10, 20, 30}), -10, {0, 0, 4}},
    // Only the colour bytes count; the high byte is dropped.
    ShadeCase{Shade::Lighten, Colors::SysBtnFace, 100, {30, 0, 0}}));

TEST(LightenColor, PercentOverflowingChannelProductThrows)
{
    // 255 * 2147483647 does not fit 32 bits; the call has to throw rather than wrap to some other
    // colour.
    EXPECT_THROW(LightenColor(Colors::White, std::numeric_limits<int32_t>::max()), OverflowError);
    EXPECT_THROW(DarkenColor(Colors::White, std::numeric_limits<int32_t>::min()), OverflowError);
}

// ---- contrast --------------------------------------------------------------

struct ContrastCase
{
    const char *name;
    TColor background;
    TColor text;
    TColor expected;
};

void PrintTo(const ContrastCase &c, std::ostream *os)
{
    *os << c.name;
}

class Contrast : public testing::TestWithParam<ContrastCase>
{};

TEST_P(Contrast, TextColour)
{
    const ContrastCase &c = GetParam();
    EXPECT_EQ(ContrastingTextColor(c.background, c.text), c.expected);
}

// A text too close to its background is scaled by 25 percent away from it: on white, 192 * 0.75 =
// 144; on black, 64 * 1.25 = 80. Black and white switch to each other instead, since scaling
// cannot lift a channel of 0.
INSTANTIATE_TEST_SUITE_P(Cells, Contrast, testing::Values(
    ContrastCase{"black on black", Colors::Black, Colors::Black, Colors::White},
    ContrastCase{"white on white", Colors::White, Colors::White, Colors::Black},
    ContrastCase{"yellow on white", Colors::White, Colors::Yellow, toColor({191, 191, 0})},
    ContrastCase{"black on yellow", Colors::Yellow, Colors::Black, Colors::Black},
    ContrastCase{"white on black", Colors::Black, Colors::White, Colors::White},
    ContrastCase{"dark grey on black", Colors::Black, toColor({64, 64, 64}), toColor({80, 80, 80})},
    ContrastCase{"silver on white", Colors::White, Colors::Silver, toColor({144, 144, 144})},
    // Shifted once only, even when that cannot reach the full difference.
    ContrastCase{"red on dark red", toColor({128, 0, 0}), Colors::Red, Colors::Red},
    // Lightness 50.2 counts as a light background, 49.8 as a dark one.
    ContrastCase{"white on grey 128", toColor({128, 128, 128}), Colors::White, Colors::Black},
    ContrastCase{"white on grey 127", toColor({127, 127, 127}), Colors::White, Colors::White},
    ContrastCase{"black on grey 128", toColor({128, 128, 128}), Colors::Black, Colors::Black},
    // System colours resolve first and come back without the high byte.
    ContrastCase{"window text on window", Colors::SysWindow, Colors::SysWindowText, Colors::Black},
    ContrastCase{"highlight text on highlight", Colors::SysHighlight, Colors::SysHighlightText,
                 Colors::White}));

} // namespace
} // namespace vantrel
