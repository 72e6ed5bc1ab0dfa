/*
 * Checks how result grid cells get their look: row colour and font from the options and the car,
 * title cells from the options and the track's sections. Each test starts from the same plain
 * options, switches on what it needs and compares the returned style, so nothing is painted. The
 * rules compete for one background, and the tests fix which one wins.
 */
#include "analysis/results/gridstyle.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The four backgrounds differ from each other, so a returned colour shows which rule chose it.
constexpr TColor Team = 0x0000A5;
constexpr TColor Highlight = 0x00C0FF;
constexpr TColor Shade = 0xDDDDDD;
constexpr TColor Grid = 0xFFFFFF;

// Shading is off and no team numbers are set, so a row keeps the grid colour until a test turns
// something on.
GridStyleOptions plainOptions()
{
    GridStyleOptions o;
    o.GridColor = Grid;
    o.GridFontColor = 0x000000;
    o.ShadeColor = Shade;
    o.TeamCarColor = Team;
    o.HighlightColor = Highlight;
    o.ShadeRows = false;
    return o;
}

TCompetitorInfo car(const QString &number)
{
    TCompetitorInfo c;
    c.Number = number;
    c.CarColor = 0x008000; // the default car colour: no colour of its own
    return c;
}

struct TeamListCase
{
    const char *list;
    const char *number;
    // Counted from 1; 0 means the number is not in the list.
    int32_t position;
};

class TeamList : public testing::TestWithParam<TeamListCase>
{
};

TEST_P(TeamList, MatchesWholeNumbersOnly)
{
    const TeamListCase &c = GetParam();
    EXPECT_EQ(
        TeamListPosition(QString::fromLatin1(c.list), QString::fromLatin1(c.number)), c.position)
        << c.list << " / " << c.number;
}

// The first entry's position matters to the row style: position 1 is the team car, later ones are
// highlighted cars. An empty number or an empty list gives 0.
INSTANTIATE_TEST_SUITE_P(Numbers, TeamList,
    testing::Values(TeamListCase {"12,7", "12", 1}, TeamListCase {"12,7", "7", 2},
        TeamListCase {"12,7", "1", 0}, // inside "12" but not a listed number
        TeamListCase {"12,7", "2", 0}, TeamListCase {"12,7", "", 0}, TeamListCase {"", "12", 0},
        TeamListCase {"12", "12", 1}, TeamListCase {"3,12,7", "7", 2},
        TeamListCase {"C7,7", "C7", 1}));

TEST(GridRowStyle, TeamCarGrowsAndBoldsHighlightedCarsOnlyChangeColour)
{
    GridStyleOptions o = plainOptions();
    o.TeamCarNumbers = u"12,7"_s;
    o.GrowFont = 2;
    o.BoldFont = true;

    // Car 12 is first in the list and takes the team colour, the larger font and bold. Car 7,
    // second in the list, takes only the highlight colour.
    const TCompetitorInfo team = car(u"12"_s);
    const CellStyle teamRow = GridRowStyle(o, 0, &team);
    EXPECT_EQ(teamRow.Background, Team);
    EXPECT_EQ(teamRow.SizeStep, 2);
    EXPECT_TRUE(teamRow.Bold);

    const TCompetitorInfo seven = car(u"7"_s);
    const CellStyle highlighted = GridRowStyle(o, 0, &seven);
    EXPECT_EQ(highlighted.Background, Highlight);
    EXPECT_EQ(highlighted.SizeStep, 0);
    EXPECT_FALSE(highlighted.Bold);

    // Both numbers are digits of the listed 12, so a plain text search would colour these rows by
    // mistake.
    for (const QString &number : {u"1"_s, u"2"_s}) {
        const TCompetitorInfo other = car(number);
        const CellStyle plain = GridRowStyle(o, 0, &other);
        EXPECT_EQ(plain.Background, Grid) << number.toStdString();
        EXPECT_FALSE(plain.Bold);
    }

    o.BoldFont = false;
    EXPECT_FALSE(GridRowStyle(o, 0, &team).Bold);
}

TEST(GridRowStyle, OffTrackTeamCarIsItalicNotBold)
{
    GridStyleOptions o = plainOptions();
    o.TeamCarNumbers = u"12"_s;
    o.BoldFont = true;
    TCompetitorInfo team = car(u"12"_s);
    team.OffTrack = true;
    // Off track, italic takes the place of bold even with the bold option on, while the team
    // colour stays. The car below shows that italic does not depend on the team list.
    const CellStyle s = GridRowStyle(o, 0, &team);
    EXPECT_TRUE(s.Italic);
    EXPECT_FALSE(s.Bold);
    EXPECT_EQ(s.Background, Team);

    TCompetitorInfo other = car(u"5"_s);
    other.OffTrack = true;
    EXPECT_TRUE(GridRowStyle(o, 0, &other).Italic);
}

TEST(GridRowStyle, ShadeBandsFollowRowsToShade)
{
    GridStyleOptions o = plainOptions();
    o.ShadeRows = true;
    o.RowsToShade = 3;
    // Data row r is grid row r + 1: grid rows 4 to 6 are shaded, 1 to 3 and 7 to 9 plain.
    const TColor expected[] = {Grid, Grid, Grid, Shade, Shade, Shade, Grid, Grid, Grid};
    // The bands follow r / 3 in whole numbers, shaded when odd: row 5 gives 1 and is shaded, row 6
    // gives 2 and is plain. No car is passed, so shading must work for rows without one.
    for (int32_t r = 0; r < 9; ++r)
        EXPECT_EQ(GridRowStyle(o, r, nullptr).Background, expected[r]) << "data row " << r;

    o.RowsToShade = 0; // read as 1: every other row
    EXPECT_EQ(GridRowStyle(o, 0, nullptr).Background, Grid);
    EXPECT_EQ(GridRowStyle(o, 1, nullptr).Background, Shade);

    o.ShadeRows = false;
    for (int32_t r = 0; r < 9; ++r)
        EXPECT_EQ(GridRowStyle(o, r, nullptr).Background, Grid) << "data row " << r;
}

TEST(GridRowStyle, CarColourRowsOnlyForCarsWithTheirOwnColour)
{
    GridStyleOptions o = plainOptions();
    // Data row 1 is a shaded row here, so a car that fails the colour rule shows up as Shade and
    // not as the grid colour.
    o.ShadeRows = true;
    o.CarColorRows = true;
    o.TeamCarNumbers = u"12"_s;

    TCompetitorInfo coloured = car(u"5"_s);
    coloured.CarColor = 0x123456;
    EXPECT_EQ(GridRowStyle(o, 1, &coloured).Background, 0x123456);

    // The default colour counts as no choice, so this row falls back to shading. The team car
    // below also has the default colour but takes the team colour ahead of the shade.
    const TCompetitorInfo defaultColour = car(u"6"_s);
    EXPECT_EQ(GridRowStyle(o, 1, &defaultColour).Background, Shade);
    const TCompetitorInfo team = car(u"12"_s);
    EXPECT_EQ(GridRowStyle(o, 1, &team).Background, Team);

    o.CarColorRows = false;
    EXPECT_EQ(GridRowStyle(o, 1, &coloured).Background, Shade);
}

TEST(GridTitleStyle, DropsTheSpeedStarAndShowsAliasesWhenAsked)
{
    SessionModel model;
    // S1 has an alias and S2 has none, which covers both outcomes of the lookup once aliases are
    // switched on.
    TSectionData s1;
    s1.Name = u"S1"_s;
    s1.Alias = u"Turn 1"_s;
    TSectionData s2;
    s2.Name = u"S2"_s;
    model.TrackData.SectionList = {s1, s2};

    GridStyleOptions o = plainOptions();
    o.TitleColor = 0xC0C0C0;
    const CellStyle proj = GridTitleStyle(o, model, u"Proj.*"_s);
    EXPECT_EQ(proj.DrawnText, u"Proj."_s);
    EXPECT_EQ(proj.Background, 0xC0C0C0);
    EXPECT_EQ(proj.Font, 0x000000);
    EXPECT_EQ(proj.Align, CellAlign::Centre);

    EXPECT_EQ(GridTitleStyle(o, model, u"S1"_s).DrawnText, u"S1"_s);
    o.UseAlternateSectionNames = true;
    EXPECT_EQ(GridTitleStyle(o, model, u"S1"_s).DrawnText, u"Turn 1"_s);
    // The star has to go before the section is looked up, since "S1*" matches no section name.
    EXPECT_EQ(GridTitleStyle(o, model, u"S1*"_s).DrawnText, u"Turn 1"_s);
    // A section without an alias keeps its name.
    EXPECT_EQ(GridTitleStyle(o, model, u"S2"_s).DrawnText, u"S2"_s);
    EXPECT_EQ(GridTitleStyle(o, model, u"Nr"_s).DrawnText, u"Nr"_s);

    // A dark title colour gets light text.
    o.TitleColor = 0x000000;
    EXPECT_EQ(GridTitleStyle(o, model, u"Nr"_s).Font, 0xFFFFFF);
}

TEST(DrawCellErrorCaption, NamesGridCellAndRectangle)
{
    // The values differ here, so a swapped pair would show; the zeros of the second case would
    // hide it.
    EXPECT_EQ(DrawCellErrorCaption(u"sgdSessionResults"_s, 3, 7, 10, 20, 55, 33),
        u"DrawCell error: sgdSessionResults [3,7 RECT(10,20,55,33)"_s);
    EXPECT_EQ(DrawCellErrorCaption(u"sgdLiveSections"_s, 0, 0, 0, 0, 45, 13),
        u"DrawCell error: sgdLiveSections [0,0 RECT(0,0,45,13)"_s);
}

} // namespace
} // namespace vantrel
