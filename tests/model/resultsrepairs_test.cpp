/*
 * Checks two repairs on a session's results: pointing an entry of the overall order at the car
 * that holds the matching rank, and storing a qualifying position. The tests share one two-car
 * practice session whose order is wrong, change it further where needed, call the repair, and read
 * cars and order back from the model.
 */
#include "model/resultsrepairs.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Practice: A is quicker than B, but the order still lists B first.
SessionModel practiceWithStaleOrder(int32_t &a, int32_t &b)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = u"P"_s;
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.Decimals = 3;
    b = addCar(m, "B");
    a = addCar(m, "A");
    addLaps(m.LiveCompetitors[b], {91500});
    addLaps(m.LiveCompetitors[a], {91200});
    m.LiveCompetitors[a].Rank = 1;
    m.LiveCompetitors[b].Rank = 2;
    // Slot 0 is not a place, so two cars need length 3. B fills both places and A is missing.
    m.OverallScoreboard.setLength(3);
    m.OverallScoreboard[1].CompetitorIndex = b;
    m.OverallScoreboard[2].CompetitorIndex = b;
    viewLive(m);
    return m;
}

TEST(ResultsRepairs, EntryIsRePointedAtTheCarHoldingItsRank)
{
    int32_t a = 0, b = 0;
    SessionModel m = practiceWithStaleOrder(a, b);
    EXPECT_TRUE(RepairScoreboardEntry(m, 1, false));
    // Through the view into the live order.
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {a, b}));
}

TEST(ResultsRepairs, NoCarWithTheRankSortsOnlyWhenAsked)
{
    int32_t a = 0, b = 0;
    SessionModel m = practiceWithStaleOrder(a, b);
    // With both ranks at 0 no car matches place 1. The call returns false either way; the last
    // argument decides whether the order is sorted and the ranks given out again.
    m.LiveCompetitors[a].Rank = 0;
    m.LiveCompetitors[b].Rank = 0;
    EXPECT_FALSE(RepairScoreboardEntry(m, 1, false));
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {b, b}));

    EXPECT_FALSE(RepairScoreboardEntry(m, 1, true));
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {a, b}));
    EXPECT_EQ(m.LiveCompetitors[a].Rank, 1);
    // The view follows the sorted order, so later repairs reach it.
    m.ViewScoreboard[2].CompetitorIndex = a;
    EXPECT_EQ(m.OverallScoreboard[2].CompetitorIndex, a);
}

TEST(ResultsRepairs, QualifyingPositionIsGivenOnce)
{
    int32_t a = 0, b = 0;
    SessionModel m = practiceWithStaleOrder(a, b);
    // The first call stores 3; the second, with 1, changes nothing. Index 5 lies beyond the two
    // cars and throws.
    AssignQualifyingPosition(m, a, 3);
    AssignQualifyingPosition(m, a, 1);
    EXPECT_EQ(m.LiveCompetitors[a].QualifyingPosition, 3);
    EXPECT_EQ(m.LiveCompetitors[b].QualifyingPosition, 0);
    EXPECT_THROW(AssignQualifyingPosition(m, 5, 1), RangeError);
}

} // namespace
