/*
 * Pins how the text of a live cell and the facts about its car become colours, font and drawn
 * text. The table cases build a row style with LiveRowStyle and hand it to LiveCellStyle, which
 * strips the marks from the text and overrides the row's colours where a mark or value calls for
 * it. The remaining tests call LiveRowStyle directly for shading, team cars and car colours, and
 * LiveFuelWindowFlash for the condition behind the flashing row. The options come from one helper,
 * so the expected colours refer to the constants below.
 */
#include "analysis/livesections/livesectionsstyle.h"

#include "model/competitor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A TColor holds red in its low byte and blue in its high one, which is why the darkened red
// expected further down is 0x0000BF.
constexpr TColor PersonalBest = 0xE6E0B0;
constexpr TColor SessionBest = 0x00FF00;
constexpr TColor Lapped = 0xC0C0C0;
constexpr TColor Plain = 0xFFFFFF;
constexpr TColor Shade = 0xDDDDDD;

LiveStyleOptions options(bool race = false)
{
    LiveStyleOptions o;
    o.Grid.GridColor = Plain;
    o.Grid.GridFontColor = Colors::Black;
    o.Grid.ShadeColor = Shade;
    // Two entries on purpose: the tests expect the team colour for "12" but the highlight colour
    // for "7".
    o.Grid.TeamCarNumbers = u"12,7"_s;
    o.Race = race;
    return o;
}

struct StyleCase
{
    const char *name;
    bool race;
    const char16_t *title;
    // The raw cell text with its marks: leading stars or a Y, or a letter after a car number.
    const char16_t *text;
    const char16_t *drawn;
    TColor background;
    TColor font;
};

class LiveCellStyleTable : public testing::TestWithParam<StyleCase>
{
};

// Row 1 of car 33, which is not in the team list: a plain row in black on white.
TEST_P(LiveCellStyleTable, TurnsMarksIntoColours)
{
    const StyleCase &c = GetParam();
    const LiveStyleOptions o = options(c.race);
    TCompetitorInfo car;
    car.Number = u"33"_s;
    car.Status = u"Active"_s;
    car.CarColor = o.Grid.DefaultCarColor;
    // The cell style starts from this row style, so a cell without an effective mark must come
    // back with exactly these colours.
    const CellStyle row = LiveRowStyle(o, 1, car.Number, &car, false);
    const CellStyle style
        = LiveCellStyle(o, row, QString::fromUtf16(c.title), QString::fromUtf16(c.text), &car);
    EXPECT_EQ(style.DrawnText, QString::fromUtf16(c.drawn));
    EXPECT_EQ(style.Background, c.background);
    EXPECT_EQ(style.Font, c.font);
}

// Marks depend on the column and session. The same "*1.2" under Gap turns Lapped in a race but
// stays Plain in practice, though the star is removed both times. "12C" loses its letter, while
// "C1C" is left whole because the letter occurs twice. "Yates" keeps its Y because a name carries
// no marks.
INSTANTIATE_TEST_SUITE_P(Cases, LiveCellStyleTable,
    testing::Values(StyleCase {"flt_own_best", false, u"\u00b1 FLT", u"*-0.250", u"-0.250",
                        PersonalBest, Colors::Black},
        StyleCase {"proj_beats_leader", false, u"Proj.", u"**57.000", u"57.000", PersonalBest,
            Colors::Red},
        StyleCase {"proj_within_margin", false, u"Proj.", u"*+57.000", u"57.000", SessionBest,
            Colors::Black},
        StyleCase {
            "p1_below", false, u"\u00b1 P1", u"-0.400", u"-0.400", SessionBest, Colors::Black},
        // Red on yellow is too close in lightness: the contrast rule darkens it one step.
        StyleCase {
            "section_yellow_best", false, u"S3", u"Y*21.000", u"21.000", Colors::Yellow, 0x0000BF},
        StyleCase {
            "section_own_best", false, u"S3", u"*21.000", u"21.000", PersonalBest, Colors::Black},
        StyleCase {
            "section_p1_best", false, u"DS3", u"**-0.100", u"-0.100", SessionBest, Colors::Black},
        StyleCase {"number_caution", false, u"Nr", u"12C", u"12", Colors::Black, Colors::White},
        StyleCase {"number_red", false, u"Nr", u"12R", u"12", Colors::Red, Colors::White},
        StyleCase {"number_yellow", false, u"Nr", u"12Y", u"12", Colors::Yellow, Colors::Black},
        StyleCase {"number_letter_twice", false, u"Nr", u"C1C", u"C1C", Plain, Colors::Black},
        StyleCase {"race_gap_lapped", true, u"Gap", u"*1.2", u"1.2", Lapped, Colors::Black},
        StyleCase {"race_gap_leader", true, u"Gap", u"**0.0", u"0.0", PersonalBest, Colors::Black},
        StyleCase {"practice_gap_mark", false, u"Gap", u"*1.2", u"1.2", Plain, Colors::Black},
        StyleCase {"race_lap_lapped", true, u"Lap", u"*14", u"14", Lapped, Colors::Black},
        StyleCase {"name_left_unmarked", false, u"Name", u"Yates", u"Yates", Plain, Colors::Black},
        StyleCase {"speed_slow", false, u"Speed", u"42.1", u"42.1", Colors::Yellow, Colors::Black},
        StyleCase {"speed_stopped", false, u"Speed", u"3", u"3", Colors::Red, Colors::White},
        StyleCase {"pace_mark", false, u"Pace", u"*98.5", u"98.5", Colors::Yellow, Colors::Black},
        StyleCase {"empty", false, u"S1", u" ", u"", Plain, Colors::Black}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LiveRowStyle, ShadeBandsTeamCarsAndCarColours)
{
    LiveStyleOptions o = options();
    o.Grid.RowsToShade = 2;
    o.Grid.GrowFont = 2;
    o.Grid.BoldFont = true;
    TCompetitorInfo car;
    car.CarColor = o.Grid.DefaultCarColor;
    std::vector<TColor> bands;
    // Bands count from row 1: rows 1 and 2 are plain, 3 and 4 shaded. Counting from 0 would
    // already shade row 2.
    for (int32_t row = 1; row <= 6; ++row)
        bands.push_back(LiveRowStyle(o, row, u"33"_s, &car, false).Background);
    EXPECT_EQ(bands, (std::vector<TColor> {Plain, Plain, Shade, Shade, Plain, Plain}));

    // Row 3 lies in a shaded band, so this also proves that the team colour wins over shading.
    const CellStyle team = LiveRowStyle(o, 3, u"12"_s, &car, false);
    EXPECT_EQ(team.Background, o.Grid.TeamCarColor);
    EXPECT_TRUE(team.Bold);
    EXPECT_EQ(team.SizeStep, 2);
    EXPECT_EQ(LiveRowStyle(o, 1, u"7"_s, &car, false).Background, o.Grid.HighlightColor);
    EXPECT_EQ(LiveRowStyle(o, 1, u"1"_s, &car, false).Background, Plain); // "1" is not "12"

    o.Grid.CarColorRows = true;
    EXPECT_EQ(LiveRowStyle(o, 1, u"33"_s, &car, false).Background, Plain);
    // A changed pen alone is enough for the row to take CarColor, even though that is still the
    // default.
    car.PenColor = 0x00FFFF;
    EXPECT_EQ(LiveRowStyle(o, 1, u"33"_s, &car, false).Background, o.Grid.DefaultCarColor);
    car.CarColor = 0x123456;
    EXPECT_EQ(LiveRowStyle(o, 1, u"33"_s, &car, false).Background, 0x123456);
}

TEST(LiveRowStyle, TheTeamCarFlashesWithOneLapOfFuelLeftInARace)
{
    // The fuel lasts to lap 20 and 19 laps are done, so 20 - 19 = 1 lap is left. The 5 is the lap
    // of the last stop.
    LiveTeamCarFacts team {u"Active"_s, 20, 5, 19};
    EXPECT_TRUE(LiveFuelWindowFlash(team, true));
    EXPECT_FALSE(LiveFuelWindowFlash(team, false)); // not a race
    team.Laps = 18; // two laps of fuel
    EXPECT_FALSE(LiveFuelWindowFlash(team, true));
    team = {u"Active"_s, 20, 20, 19}; // already stopped for it
    EXPECT_FALSE(LiveFuelWindowFlash(team, true));
    team = {u"In Pit"_s, 20, 5, 19};
    EXPECT_FALSE(LiveFuelWindowFlash(team, true));

    const LiveStyleOptions o = options(true);
    // A null competitor is accepted here. The flash replaces the team colour of "12" but leaves
    // the highlighted "7" alone.
    EXPECT_EQ(LiveRowStyle(o, 1, u"12"_s, nullptr, true).Background, o.FlashColor);
    EXPECT_EQ(LiveRowStyle(o, 1, u"12"_s, nullptr, false).Background, o.Grid.TeamCarColor);
    EXPECT_EQ(LiveRowStyle(o, 1, u"7"_s, nullptr, true).Background, o.Grid.HighlightColor);
}

} // namespace
} // namespace vantrel
