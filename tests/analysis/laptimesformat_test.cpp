#include "analysis/laptimes/laptimesformat.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

constexpr TColor Navy = 0x800000;

// A lap cell of car 7 in a grid without the statistics block (lap rows from row 2).
CellStyle lapCell(const QString &text, int32_t row, const LapTimesPalette &palette = {},
    LapTimesPaintOptions options = {}, LapTimesCarPaint car = {})
{
    options.ShowAverages = false;
    options.HeaderRow = 1;
    options.FirstLapRow = 2;
    if (car.Number.isEmpty())
        car.Number = u"7"_s;
    return LapTimesCellStyle(text, row, 1, QString::number(row), car, palette, options);
}

struct LetterCase
{
    const char *text;
    TColor background;
    TColor font;
    const char *drawn;
    CellAlign align;
    int8_t outlineWidth;
    TColor outline;
};

void PrintTo(const LetterCase &c, std::ostream *os)
{
    *os << c.text;
}

class LapLetters : public testing::TestWithParam<LetterCase>
{
};

TEST_P(LapLetters, BecomeColoursAndAreStripped)
{
    const LetterCase &c = GetParam();
    // Row 3 is not shaded with RowsToShade 1 ((3 - 1) div 1 is even).
    const CellStyle style = lapCell(QString::fromLatin1(c.text), 3);
    EXPECT_EQ(style.Background, c.background) << c.text;
    EXPECT_EQ(style.Font, c.font) << c.text;
    EXPECT_EQ(style.DrawnText, QString::fromLatin1(c.drawn)) << c.text;
    EXPECT_EQ(style.Align, c.align) << c.text;
    EXPECT_EQ(style.OutlineWidth, c.outlineWidth) << c.text;
    if (c.outlineWidth > 0) {
        EXPECT_EQ(style.Outline, c.outline) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LapLetters,
    testing::Values(
        // Red on a pit lap under yellow; black text turns white on the dark red.
        LetterCase {"71.234PY", Colors::Red, Colors::White, "71.234", CellAlign::Right, 0, 0},
        LetterCase {"71.234", Colors::White, Colors::Black, "71.234", CellAlign::Right, 0, 0},
        LetterCase {"71.234Y", Colors::Yellow, Colors::Black, "71.234", CellAlign::Right, 0, 0},
        LetterCase {"71.234R", Colors::Red, Colors::White, "71.234", CellAlign::Right, 0, 0},
        LetterCase {
            "71.234A", Colors::White, Colors::Black, "71.234", CellAlign::Right, 1, Colors::Red},
        LetterCase {"71.234W", Colors::White, Colors::Black, "71.234", CellAlign::Right, 1, Navy},
        // Push-to-pass: lime on red, else red.
        LetterCase {"71.234PO", Colors::Red, Colors::Lime, "71.234", CellAlign::Right, 0, 0},
        LetterCase {"71.234O", Colors::White, Colors::Red, "71.234", CellAlign::Right, 0, 0},
        // Tow laps in TowLapColor; grey on white differs by less than 51: white stays white and
        // the grey is darkened by a quarter to be read.
        LetterCase {"71.234T", Colors::White, 0x606060, "71.234", CellAlign::Right, 0, 0},
        // A short text is centred: a pit lap with its cell emptied.
        LetterCase {"P", Colors::Red, Colors::White, "", CellAlign::Centre, 0, 0}));

TEST(LapTimesCellStyle, TowLapOnDarkBackgroundLightensIt)
{
    LapTimesPalette palette;
    palette.TowLap = 0x404040;
    LapTimesPaintOptions options;
    options.CarColorRows = true;
    LapTimesCarPaint car;
    car.Found = true;
    car.Number = u"7"_s;
    car.CarColor = 0x202020;
    car.PenColor = Colors::White;
    const CellStyle dark = lapCell(u"71.234T"_s, 3, palette, options, car);
    EXPECT_EQ(dark.Background, 0x282828);
    // Still too close: the font is lightened once more to be read.
    EXPECT_EQ(dark.Font, 0x505050);

    // Car colours stand aside for a car that has none of its own.
    car.CarColor = options.DefaultCarColor;
    car.PenColor = 0;
    EXPECT_EQ(lapCell(u"71.234"_s, 3, palette, options, car).Background, Colors::White);
    // A light background far enough from the tow colour stays.
    palette.TowLap = 0x202020;
    EXPECT_EQ(lapCell(u"71.234T"_s, 3, palette).Background, Colors::White);
}

TEST(LapTimesCellStyle, RowsToShadeGroupsRows)
{
    LapTimesPalette palette;
    palette.RowsToShade = 2;
    palette.Shaded = 0xE0E0E0;
    for (const int32_t row : {3, 4, 7, 8})
        EXPECT_EQ(lapCell(u"71.234"_s, row, palette).Background, 0xE0E0E0) << row;
    for (const int32_t row : {2, 5, 6, 9, 10})
        EXPECT_EQ(lapCell(u"71.234"_s, row, palette).Background, Colors::White) << row;
}

TEST(LapTimesCellStyle, TeamAndFollowCars)
{
    LapTimesPalette palette;
    palette.Team = 0x00AAFF;
    palette.Highlight = 0xAAFFAA;
    LapTimesPaintOptions options;
    options.TeamCarList = u"7,17"_s;
    LapTimesCarPaint car;
    car.Number = u"7"_s;
    EXPECT_EQ(lapCell(u"71.234"_s, 3, palette, options, car).Background, 0x00AAFF);
    car.Number = u"17"_s;
    EXPECT_EQ(lapCell(u"71.234"_s, 3, palette, options, car).Background, 0xAAFFAA);
    car.Number = u"1"_s;
    EXPECT_EQ(lapCell(u"71.234"_s, 3, palette, options, car).Background, Colors::White);
}

struct BlockCase
{
    int32_t row;
    int32_t column;
    const char *title;
    TColor background;
};

void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << "row " << c.row << " column " << c.column;
}

class StatisticsBlock : public testing::TestWithParam<BlockCase>
{
};

TEST_P(StatisticsBlock, PaintsByRow)
{
    const BlockCase &c = GetParam();
    LapTimesPaintOptions options; // Show Averages, header row 5, first lap row 8
    options.IsOval = true;
    const CellStyle style = LapTimesCellStyle(u"81.000PY"_s, c.row, c.column,
        QString::fromLatin1(c.title), LapTimesCarPaint {}, LapTimesPalette {}, options);
    EXPECT_EQ(style.Background, c.background) << c.row;
    if (c.row < 10 || c.column == 0) {
        EXPECT_EQ(style.DrawnText, u"81.000PY"_s) << c.row;
        EXPECT_EQ(style.Align, CellAlign::Centre) << c.row;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StatisticsBlock,
    testing::Values(BlockCase {0, 1, "RANK", Colors::Silver},
        BlockCase {1, 1, "Car #", Colors::White}, BlockCase {2, 1, "AVERAGE", Colors::White},
        BlockCase {3, 1, "CAR #", Colors::Lime}, BlockCase {4, 1, "FASTTIME", Colors::Lime},
        BlockCase {5, 1, "Lap/Car", Colors::White}, BlockCase {6, 1, "G Avg", Colors::Lime},
        BlockCase {7, 1, "Y Avg", Colors::Yellow},
        // On an oval the first two lap rows still paint as statistics.
        BlockCase {8, 1, "1", Colors::Lime}, BlockCase {9, 1, "2", Colors::Lime},
        BlockCase {10, 1, "3", Colors::Red}, BlockCase {9, 0, "2", Colors::Silver}));

// The dark theme's light grey font on the statistics rows' white, lime and yellow fills was
// unreadable; those rows keep a font that reads and take black where it does not.
TEST(LapTimesCellStyle, StatisticsRowsReadInEitherTheme)
{
    LapTimesPaintOptions options; // Show Averages, header row 5, first lap row 8
    LapTimesPalette dark;
    dark.Title = Colors::Black;
    dark.Font = rgbToColor(0xC0, 0xC0, 0xC0);
    LapTimesPalette blueFont;
    blueFont.Font = rgbToColor(0x00, 0x00, 0x80);
    for (int32_t row = 1; row < 8; ++row) {
        const auto style = [&](const LapTimesPalette &palette) {
            return LapTimesCellStyle(u"1.0"_s, row, 1, u"AVERAGE"_s, {}, palette, options);
        };
        EXPECT_EQ(style(dark).Font, Colors::Black) << row;
        EXPECT_EQ(style(LapTimesPalette {}).Font, Colors::Black) << row;
        // A dark blue font reads on white and stays there.
        const CellStyle blue = style(blueFont);
        if (blue.Background == Colors::White) {
            EXPECT_EQ(blue.Font, blueFont.Font) << row;
        }
    }
    // The top row lies on the title colour, which the theme darkens: the light font reads there.
    EXPECT_EQ(LapTimesCellStyle(u"RANK"_s, 0, 1, u"RANK"_s, {}, dark, options).Font, dark.Font);
}

TEST(LapTimesCellStyle, RowTitledCarPaintsAsTitle)
{
    LapTimesPaintOptions options;
    options.ShowAverages = false;
    options.HeaderRow = 1;
    options.FirstLapRow = 2;
    const CellStyle style = LapTimesCellStyle(
        u"7"_s, 1, 1, u"Lap/Car"_s, LapTimesCarPaint {}, LapTimesPalette {}, options);
    EXPECT_EQ(style.Background, Colors::Silver);
    EXPECT_EQ(style.Align, CellAlign::Centre);
}

struct AverageCase
{
    const char *answer;
    LapsToAverageValues before;
    LapsToAverageValues after;
};

void PrintTo(const AverageCase &c, std::ostream *os)
{
    *os << '"' << c.answer << '"';
}

class LapsToAverageAnswer : public testing::TestWithParam<AverageCase>
{
};

TEST_P(LapsToAverageAnswer, SetsFractionOrLaps)
{
    const AverageCase &c = GetParam();
    const LapsToAverageValues v = ParseLapsToAverage(QString::fromLatin1(c.answer), c.before);
    EXPECT_EQ(v.LapsToAverage, c.after.LapsToAverage) << c.answer;
    EXPECT_DOUBLE_EQ(v.AverageFraction, c.after.AverageFraction) << c.answer;
}

INSTANTIATE_TEST_SUITE_P(Answers, LapsToAverageAnswer,
    testing::Values(AverageCase {"25%", {5, 1.0}, {5, 0.25}},
        AverageCase {" 12.5 % ", {5, 0.0}, {5, 0.125}}, AverageCase {"12", {5, 1.0}, {12, 0.0}},
        AverageCase {"x", {5, 1.0}, {5, 0.0}}, AverageCase {"x%", {5, 0.5}, {5, 0.5}}));

TEST(LapTimesCommands, PromptDefaultsAndCaptions)
{
    EXPECT_EQ(LapsToAverageDefault({12, 0.25}), u"25%"_s);
    EXPECT_EQ(LapsToAverageDefault({12, 0.0}), u"12"_s);
    EXPECT_EQ(ExcludeSlowLapsCaption(955000, 10, 3), u"Exclude Slow Laps (>95.500 s)"_s);
    EXPECT_EQ(MaxLapTimeText(1200000, 1, 4), u"1200.0000"_s);
    EXPECT_EQ(ExcludeShortStintCaption(5), u"Exclude Short Stint (<5 Laps)"_s);
}

TEST(LapTimesCommands, ParsesSlowLapAndStintAnswers)
{
    EXPECT_EQ(ParseMaxLapTime(u"95.5"_s, 10), 955000);
    EXPECT_EQ(ParseMaxLapTime(u" 80 "_s, 1), 80000);
    EXPECT_EQ(ParseMaxLapTime(u"x"_s, 10), std::nullopt);
    EXPECT_EQ(ParseMaxLapTime(u"-1"_s, 10), std::nullopt);
    EXPECT_EQ(ParseMaxLapTime(u"1e9"_s, 1), std::nullopt);
    EXPECT_EQ(ParseMinStintLaps(u"5"_s), 5);
    EXPECT_EQ(ParseMinStintLaps(u"five"_s), std::nullopt);
}

} // namespace
} // namespace vantrel
