// The scoreboard's drawing rules that need no car: header labels, sort marks, bands and the
// tyre and status colours.

#include "analysis/scoreboard/scoreboarddraw.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(ScoreboardDraw, HeaderLabels)
{
    EXPECT_EQ(ScoreboardHeaderLabel(u"OR"_s, false), u"P"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QRank"_s, false), u"P"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QLaps"_s, false), u"NL"_s);
    EXPECT_EQ(ScoreboardHeaderLabel(u"QTotal"_s, false), u"QTotal"_s);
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

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardSortMarks,
    testing::Values(MarkCase {"POS", "P", ScoreboardSortMark::Ascending},
        MarkCase {"POS", "P DESC", ScoreboardSortMark::Descending},
        MarkCase {"P", "P DESC", ScoreboardSortMark::Descending},
        MarkCase {"Laps", "Laps", ScoreboardSortMark::Ascending},
        MarkCase {"Laps", "P", ScoreboardSortMark::None},
        MarkCase {"QRank", "P", ScoreboardSortMark::None}));

TEST(ScoreboardDraw, BandsOfRowsToShade)
{
    const bool expected[] = {false, false, true, true, false, false};
    for (int32_t row = 1; row <= 6; ++row)
        EXPECT_EQ(ScoreboardRowShaded(row, 2), expected[row - 1]) << row;
    EXPECT_TRUE(ScoreboardRowShaded(2, 0)) << "a count below 1 counts as 1";
}

TEST(ScoreboardDraw, TyreAndStatusColours)
{
    const ScoreboardCellColors alternate = ScoreboardTireColors(u"A"_s, Colors::Red);
    EXPECT_EQ(alternate.Background, Colors::Red);
    const ScoreboardCellColors primary = ScoreboardTireColors(u"P"_s, Colors::Red);
    EXPECT_EQ(primary.Background, Colors::Black);
    EXPECT_EQ(primary.Font, Colors::White);
    EXPECT_EQ(ScoreboardTireColors(u"W"_s, Colors::Red).Background, Colors::Blue);
    EXPECT_EQ(ScoreboardTireColors(u"S"_s, Colors::Red).Background, Colors::White);
    EXPECT_EQ(ScoreboardTireColors(u"S"_s, Colors::Red).Font, Colors::Black);

    const ScoreboardCellColors pit = ScoreboardStatusColors(u"In Pit"_s, Colors::White, 0);
    EXPECT_EQ(pit.Background, Colors::Red);
    EXPECT_EQ(pit.Font, Colors::White);
    EXPECT_EQ(ScoreboardStatusColors(u"Active"_s, Colors::White, Colors::Black).Font,
        Colors::Black);
    EXPECT_EQ(ScoreboardStatusColors(u"Finished"_s, Colors::Black, Colors::Black).Font,
        Colors::Silver);
}

} // namespace
} // namespace vantrel
