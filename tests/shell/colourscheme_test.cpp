/*
 * Checks the colours of the dark and light themes, their ini keys, the car palette and the striped
 * image drawn from a list of colours, using plain objects without a main window.
 */
#include "shell/colourscheme.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(Theme, DarkAndLightColours)
{
    ProgramColors colors; // the start-up defaults: silver titles and shades
    ApplyThemeColors(colors, true);
    EXPECT_EQ(colors.Application, 0);
    EXPECT_EQ(colors.Shaded, 2105376);
    EXPECT_EQ(colors.Title, 0);
    ApplyThemeColors(colors, false);
    EXPECT_EQ(colors.Application, 16777215);
    EXPECT_EQ(colors.Shaded, 12632256);
    EXPECT_EQ(colors.Title, 8421504) << "grey, not the start-up silver";
    EXPECT_EQ(colors.TeamCar, 42495) << "other colours stay";

    IniFile ini;
    WriteThemeSettings(ini, colors, false);
    // A default of -1 is no colour expected here, so a key that was not written fails the test;
    // the default of true below does the same for the false flag.
    EXPECT_EQ(ini.readInteger(u"Colors"_s, u"Application"_s, -1), 16777215);
    EXPECT_EQ(ini.readInteger(u"Colors"_s, u"Shaded"_s, -1), 12632256);
    EXPECT_FALSE(ini.readBool(u"frmMain"_s, u"mnuDarkTheme"_s, true));
}

TEST(Theme, DarkPaletteIsLightenedCopyOfTheLightOne)
{
    SessionModel light;
    SessionModel dark;
    RefreshCarColorPalette(light, false);
    RefreshCarColorPalette(dark, true);
    ASSERT_EQ(light.CarColorPalette.length(), 99);
    ASSERT_EQ(dark.CarColorPalette.length(), 99);
    int lighter = 0;
    for (int64_t i = 0; i < 99; ++i) {
        const TColor a = light.CarColorPalette[i];
        const TColor b = dark.CarColorPalette[i];
        // No channel may get darker, but a channel already at 255 cannot get lighter, so equality
        // is allowed and one changed entry is enough.
        EXPECT_GE(colorRed(b), colorRed(a));
        EXPECT_GE(colorGreen(b), colorGreen(a));
        EXPECT_GE(colorBlue(b), colorBlue(a));
        lighter += b != a ? 1 : 0;
    }
    EXPECT_GT(lighter, 0);
}

TEST(Theme, ColorListStripes)
{
    DynArray<int32_t> palette;
    palette.append(255); // red
    palette.append(65280); // lime
    // Two colours share the 10 pixels of width, 5 each, so columns 4 and 5 lie on either side of
    // the border.
    const QImage image = RenderColorList(palette);
    EXPECT_EQ(image.size(), QSize(10, 150));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(4, 149), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 255, 0));
    EXPECT_EQ(DarkPalette().color(QPalette::Window).lightness() < 80, true);
}

} // namespace
} // namespace vantrel
