// The scoreboard's drawing rules: header labels, sort marks, bands, the tyre and status colours,
// the row colours a car gives (advancement, team cars, highlights, its own colours) and the
// symbols of its position cell.

#include "analysis/results/cellimages.h"
#include "analysis/scoreboard/scoreboarddraw.h"
#include "common/colorutils.h"
#include "model/competitor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Runs the scoreboard's drawing rules as functions from plain facts to colours, symbols and cell
// styles, without painting anything. Row colours are worked out first from the car and the
// session, and a cell style then starts from them and lets certain columns override them. The
// position symbol is worked out separately and written into a style the caller supplies. Tables of
// named cases cover sort marks, row colours and symbols, where the order in which rules win
// matters most.
TEST(ScoreboardDraw, HeaderLabels)
{
    // Several codes can share one label: OR and QRank are both headed P.
    EXPECT_EQ(ScoreboardHeaderLabel(u"OR"_s, false), u"P"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QRank"_s, false), u"P"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QLaps"_s, false), u"NL"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QTotal"_s, false), u"QTotal"_s);
    // The second argument changes the QTotal heading only; Laps reads the same either way.
    EXPECT_EQ(ScoreboardHeaderLabel(u"QTotal"_s, true), u"Avg. SPD"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"Laps"_s, true), u"Laps"_s);
}

struct MarkCase
{
    const char *code;
    const char *index;
    ScoreboardSortMark mark;
};

class ScoreboardSortMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(ScoreboardSortMarks, FollowTheIndexName)
{
    const MarkCase &c = GetParam();
    EXPECT_EQ(ScoreboardSortMarkOf(QString::fromUtf8(c.code), QString::fromUtf8(c.index)), c.mark)
        << c.code << " " << c.index;
}

// The columns P and POS both follow an index named P, and the ending " DESC" turns the mark round.
// QRank gets no mark even though its heading also reads P.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardSortMarks,
    testing::Values(MarkCase {"POS", "P", ScoreboardSortMark::Ascending},
        MarkCase {"POS", "P DESC", ScoreboardSortMark::Descending},
        MarkCase {"P", "P DESC", ScoreboardSortMark::Descending},
        MarkCase {"Laps", "Laps", ScoreboardSortMark::Ascending},
        MarkCase {"Laps", "P", ScoreboardSortMark::None},
        MarkCase {"QRank", "P", ScoreboardSortMark::None}));

TEST(ScoreboardDraw, BandsOfRowsToShade)
{
    // Rows count from 1, hence row - 1 in the lookup. With bands of two, rows 1 and 2 are plain, 3
    // and 4 shaded, 5 and 6 plain again.
    const bool expected[] = {false, false, true, true, false, false};
    for (int32_t row = 1; row <= 6; ++row)
        EXPECT_EQ(ScoreboardRowShaded(row, 2), expected[row - 1]) << row;
    EXPECT_TRUE(ScoreboardRowShaded(2, 0)) << "a count below 1 counts as 1";
}

TEST(ScoreboardDraw, TyreAndStatusColours)
{
    // The second argument is the background for tyre A only; P, W and S have fixed colours and
    // ignore the red passed here.
    const ScoreboardCellColors alternate = ScoreboardTireColors(u"A"_s, Colors::Red);
    EXPECT_EQ(alternate.Background, Colors::Red);
    const ScoreboardCellColors primary = ScoreboardTireColors(u"P"_s, Colors::Red);
    EXPECT_EQ(primary.Background, Colors::Black);
    EXPECT_EQ(primary.Font, Colors::White);
    EXPECT_EQ(ScoreboardTireColors(u"W"_s, Colors::Red).Background, Colors::Blue);
    EXPECT_EQ(ScoreboardTireColors(u"S"_s, Colors::Red).Background, Colors::White);
    EXPECT_EQ(ScoreboardTireColors(u"S"_s, Colors::Red).Font, Colors::Black);

    // In Pit replaces both row colours passed in, while Active keeps the black font it was given.
    const ScoreboardCellColors pit = ScoreboardStatusColors(u"In Pit"_s, Colors::White, 0);
    EXPECT_EQ(pit.Background, Colors::Red);
    EXPECT_EQ(pit.Font, Colors::White);
    EXPECT_EQ(ScoreboardStatusColors(u"Active"_s, Colors::White, Colors::Black).Font,
        Colors::Black);
    // Black text on this black background could not be read; Finished answers with silver.
    EXPECT_EQ(ScoreboardStatusColors(u"Finished"_s, Colors::Black, Colors::Black).Font,
        Colors::Silver);
}

TEST(ScoreboardDraw, HeaderStyleCarriesLabelAndSortMark)
{
    // POS is drawn under its own code, yet the index "P DESC" still marks it as descending.
    const CellStyle pos = ScoreboardHeaderStyle(u"POS"_s, u"P DESC"_s, false, Colors::Silver, 0);
    EXPECT_EQ(pos.DrawnText, u"POS"_s);
    EXPECT_EQ(pos.Symbol, CellSymbol::SortDescending);
    EXPECT_EQ(pos.Background, Colors::Silver);
    const CellStyle rank = ScoreboardHeaderStyle(u"QRank"_s, u"P"_s, false, Colors::Silver, 0);
    EXPECT_EQ(rank.DrawnText, u"P"_s);
    EXPECT_EQ(rank.Symbol, CellSymbol::None) << "the mark compares the code, not the label";
}

constexpr TColor Band = Colors::White;
constexpr TColor Shade = 0xC0C0C0;
// A TColor holds blue, green and red from the high byte to the low one, so orange, red FF and
// green A5, is written 0x00A5FF.
constexpr TColor Orange = 0x00A5FF;
constexpr TColor Purple = 0x800080;
// A car whose CarColor equals this value counts as having no colour of its own, and its row falls
// through to the other rules.
constexpr TColor DefaultCar = 0x008000;

struct RowCase
{
    const char *name;
    const char *code; // session code; advancement applies when not empty
    bool shaded;
    int32_t rank;
    // Kept apart from rank because the sessions differ in which of the two decides advancement.
    int32_t qualifyingPosition;
    // Zero means the car has no time yet.
    int64_t fastTime;
    const char *number;
    const char *firstName;
    int32_t carColor;
    bool onTrack;
    TColor background;
    TColor font;
};

class ScoreboardRowColours : public testing::TestWithParam<RowCase>
{
};

TEST_P(ScoreboardRowColours, FollowTheCar)
{
    const RowCase &c = GetParam();
    TCompetitorInfo car;
    car.Number = QString::fromUtf8(c.number);
    car.FirstName = QString::fromUtf8(c.firstName);
    car.Rank = c.rank;
    car.QualifyingPosition = c.qualifyingPosition;
    car.FastTime = c.fastTime;
    car.CarColor = c.carColor;
    // The pen colour becomes the font only when the car's own colour is used, as the last-but-one
    // case shows; the other rows expect black or white.
    car.PenColor = int32_t(Colors::Yellow);
    ScoreboardRowFacts row;
    row.Shaded = c.shaded;
    // Band and Shaded describe the same row and must agree, since the result uses the band as its
    // base colour and the flag to choose the shade of lime.
    row.Band = c.shaded ? Shade : Band;
    row.SessionCode = QString::fromUtf8(c.code);
    row.Advancement = !row.SessionCode.isEmpty();
    row.NrText = car.Number;
    row.OnTrack = c.onTrack;
    row.WindowText = Colors::Black;
    // By position: the team car numbers, the highlight for a first name that starts with a star,
    // the team car colour and the default car colour.
    const ScoreboardCarLook look {u"7,12"_s, Orange, Purple, DefaultCar};
    const ScoreboardCellColors colors = ScoreboardRowColors(row, &car, look);
    EXPECT_EQ(colors.Background, c.background) << c.name;
    EXPECT_EQ(colors.Font, c.font) << c.name;
}

// Advancing cars get this darker lime on plain rows and pure lime on shaded ones, so the banding
// stays visible.
const TColor DarkLime = DarkenColor(Colors::Lime, 25);

// CQ02 goes by qualifying position: 12 advances despite rank 14, 13 does not, and a car without a
// time does not either. CQ01 goes by rank: 6 advances with qualifying position 20, and 7 fails
// with position 1. CQ04 accepts a car without a time. Number 7 matches the team list and its name
// has a star, yet its own blue wins over both and brings the yellow pen colour. On purple the font
// turns white.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardRowColours,
    testing::Values(
        RowCase {"plain", "", false, 1, 0, 0, "3", "Ann", DefaultCar, false, Band, Colors::Black},
        RowCase {"CQ02 twelfth, shaded", "CQ02", true, 14, 12, 1000, "3", "A", DefaultCar, false,
            Colors::Lime, Colors::Black},
        RowCase {"CQ02 twelfth, plain", "CQ02", false, 14, 12, 1000, "3", "A", DefaultCar, false,
            DarkLime, Colors::Black},
        RowCase {"CQ02 thirteenth", "CQ02", false, 1, 13, 1000, "3", "A", DefaultCar, false, Band,
            Colors::Black},
        RowCase {"CQ02 untimed", "CQ02", false, 1, 2, 0, "3", "A", DefaultCar, false, Band,
            Colors::Black},
        RowCase {"CQ01 by rank", "CQ01", false, 6, 20, 1000, "3", "A", DefaultCar, false, DarkLime,
            Colors::Black},
        RowCase {"CQ01 rank 7", "CQ01", false, 7, 1, 1000, "3", "A", DefaultCar, false, Band,
            Colors::Black},
        RowCase {"CQ04 untimed", "CQ04", false, 9, 6, 0, "3", "A", DefaultCar, false, DarkLime,
            Colors::Black},
        RowCase {"team car over highlight", "", false, 1, 0, 0, "12", "Ann", DefaultCar, false,
            Purple, Colors::White},
        RowCase {
            "star name", "", false, 1, 0, 0, "3", "*Ann", DefaultCar, false, Orange, Colors::Black},
        RowCase {"own colour over team", "", false, 1, 0, 0, "7", "*Ann", int32_t(Colors::Blue),
            false, Colors::Blue, Colors::Yellow},
        RowCase {"on track in oval qualifying", "", false, 1, 0, 0, "3", "A", DefaultCar, true,
            Colors::Yellow, Colors::Black}));

TEST(ScoreboardDraw, RowWithoutACarKeepsItsBand)
{
    ScoreboardRowFacts row;
    row.Band = Shade;
    row.Shaded = true;
    row.Advancement = true;
    row.SessionCode = u"CQ04"_s;
    row.NrText = u"7"_s;
    // With no car, neither the advancing session nor the number 7 in the team list may colour the
    // row.
    const ScoreboardCellColors colors = ScoreboardRowColors(row, nullptr, {u"7"_s});
    EXPECT_EQ(colors.Background, Shade);
}

struct SymbolCase
{
    const char *name;
    const char *runType;
    // Times of the cars are in milliseconds, so 1000000 is the leader's crossing at 1000 s.
    int64_t leaderElapsed;
    int64_t elapsed;
    int64_t lapTime;
    // The session clock is in seconds, unlike the car times it is compared with.
    double sessionSeconds;
    // In milliseconds; outside races it limits how long the circle stays after a crossing, and 0
    // gives no circle.
    double highlight;
    // Sets the fill of circles and arrows: G lime, Y yellow, R red and K black, except that an
    // arrow under K is lime.
    const char *trackStatus;
    // In Pit matches in either letter case and sets the pit circle independently of the symbol.
    const char *status;
    // A gained place turns what would be a circle into an arrow.
    bool gained;
    CellSymbol symbol;
    TColor fill;
    bool pit;
};

class ScoreboardSymbols : public testing::TestWithParam<SymbolCase>
{
};

TEST_P(ScoreboardSymbols, OfThePositionCell)
{
    const SymbolCase &c = GetParam();
    TCompetitorInfo car;
    car.ElapsedTime = c.elapsed;
    car.LapTime = c.lapTime;
    car.TrackStatus = QString::fromUtf8(c.trackStatus);
    car.Status = QString::fromUtf8(c.status);
    ScoreboardSymbolFacts facts;
    facts.RunType = QString::fromUtf8(c.runType);
    facts.LeaderElapsed = c.leaderElapsed;
    facts.SessionSeconds = c.sessionSeconds;
    facts.TimeUnit = 1;
    facts.CrossingHighlightTime = c.highlight;
    CellStyle style;
    ScoreboardPositionSymbol(style, car, facts, c.gained);
    EXPECT_EQ(style.Symbol, c.symbol) << c.name;
    // Without a symbol the fill has no effect, so it is not compared; the pit circle is checked
    // either way.
    if (c.symbol != CellSymbol::None) {
        EXPECT_EQ(style.SymbolFill, c.fill) << c.name;
    }
    EXPECT_EQ(style.PitCircle, c.pit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardSymbols,
    testing::Values(
        // Race: laps of 100 s, the leader crossed at 1000 s.
        SymbolCase {"leader", "R", 1000000, 1000000, 100000, 1010, 0, "G", "Active", false,
            CellSymbol::Circle, Colors::Lime, false},
        SymbolCase {"crossed since the leader, yellow", "R", 1000000, 1005000, 100000, 1010, 0, "Y",
            "Active", false, CellSymbol::Circle, Colors::Yellow, false},
        SymbolCase {"leader untimed", "R", 0, 0, 0, 10, 0, "G", "Active", false, CellSymbol::None,
            0, false},
        SymbolCase {"not yet due", "R", 1000000, 990000, 100000, 1010, 0, "G", "Active", false,
            CellSymbol::None, 0, false},
        SymbolCase {"over 1.5 laps", "R", 1000000, 900000, 100000, 1060, 0, "G", "Active", false,
            CellSymbol::Square, Colors::Silver, false},
        SymbolCase {"over 2 laps", "R", 1000000, 900000, 100000, 1101, 0, "G", "Active", false,
            CellSymbol::Square, Colors::Black, false},
        SymbolCase {"gained with K", "R", 1000000, 1000000, 100000, 1010, 0, "K", "Active", true,
            CellSymbol::Arrow, Colors::Lime, false},
        SymbolCase {"circle with K", "R", 1000000, 1000000, 100000, 1010, 0, "K", "Active", false,
            CellSymbol::Circle, Colors::Black, false},
        SymbolCase {"in pit over a square", "R", 1000000, 900000, 100000, 1101, 0, "G", "In Pit",
            false, CellSymbol::Square, Colors::Black, true},
        SymbolCase {"in pit alone", "R", 1000000, 990000, 100000, 1010, 0, "G", "IN PIT", false,
            CellSymbol::None, 0, true},
        // Outside races the circle holds for the highlight time (50 s here).
        SymbolCase {"practice, recent", "P", -1, 100000, 90000, 120, 50000, "G", "Active", false,
            CellSymbol::Circle, Colors::Lime, false},
        SymbolCase {"practice, too old", "P", -1, 100000, 90000, 151, 50000, "G", "Active", false,
            CellSymbol::None, 0, false},
        SymbolCase {"practice, highlight 0", "P", -1, 100000, 90000, 120, 0, "G", "Active", false,
            CellSymbol::None, 0, false},
        SymbolCase {"practice, gained", "P", -1, 100000, 90000, 120, 50000, "R", "Active", true,
            CellSymbol::Arrow, Colors::Red, false}));

TEST(ScoreboardDraw, CellRulesByColumn)
{
    const ScoreboardCellColors row {Colors::White, Colors::Black};
    TCompetitorInfo car;
    // The leading star is stripped from the drawn text, but only when a car is passed; the null
    // car below keeps "*3".
    const CellStyle position
        = ScoreboardCellStyle(u"POS"_s, u"*3"_s, row, &car, Colors::Red, Colors::Black);
    EXPECT_EQ(position.DrawnText, u"3"_s);
    EXPECT_EQ(position.Align, CellAlign::Right);
    EXPECT_EQ(ScoreboardCellStyle(u"P"_s, u"*3"_s, row, nullptr, 0, 0).DrawnText, u"*3"_s)
        << "without a car the position cell is plain text";

    // The blue passed as the fifth argument reaches the cell because tyre A takes its background
    // from it.
    const CellStyle tyre = ScoreboardCellStyle(u"Tire"_s, u"A"_s, row, &car, Colors::Blue, 0);
    EXPECT_EQ(tyre.Background, Colors::Blue);
    EXPECT_EQ(tyre.Align, CellAlign::Centre);
    const CellStyle pit = ScoreboardCellStyle(u"Status"_s, u"In Pit"_s, row, &car, 0, 0);
    EXPECT_EQ(pit.Background, Colors::Red);
    EXPECT_EQ(pit.Font, Colors::White);
    // A nonzero laps-down value gives a yellow background, while 0 in the next check leaves the
    // row's white.
    EXPECT_EQ(ScoreboardCellStyle(u"LD"_s, u"2"_s, row, &car, 0, 0).Background, Colors::Yellow);
    EXPECT_EQ(
        ScoreboardCellStyle(u"LapsDown"_s, u"0"_s, row, &car, 0, 0).Background, Colors::White);
    EXPECT_EQ(ScoreboardCellStyle(u"Name"_s, u"Ann"_s, row, &car, 0, 0).Align, CellAlign::Left);
    // The image key is derived from the cell text by way of the logo file name, so the test builds
    // it with the same two functions.
    EXPECT_EQ(ScoreboardCellStyle(u"Engine"_s, u"V8 Turbo"_s, row, &car, 0, 0).Image,
        LogoImageKey(LogoFileName(u"V8 Turbo"_s)));
    // The text ".." is a directory name and not a usable file name, so it gives no image key.
    EXPECT_TRUE(ScoreboardCellStyle(u"Engine"_s, u".."_s, row, &car, 0, 0).Image.isEmpty());
    // The row's colours reach every other cell, with a text that stands out.
    const CellStyle laps
        = ScoreboardCellStyle(u"Laps"_s, u"12"_s, {Colors::Black, Colors::Black}, &car, 0, 0);
    // The row asks for black on black; the background is kept and the font is changed to white.
    EXPECT_EQ(laps.Background, Colors::Black);
    EXPECT_EQ(laps.Font, Colors::White);
}

} // namespace
} // namespace vantrel
