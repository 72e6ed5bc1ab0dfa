/*
 * Checks three pieces of main window logic that need no window. The first turns display options
 * into the set of hidden rows of the fastest splits, run over a table of cases. The second is the
 * status tick, which looks up the team car in a session model and copies its data there. The third
 * is the recomputation behind a refresh, tried on a model without cars.
 */
#include "shell/mainlayout.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

struct RowsCase
{
    // The cases below fill these by position, so a changed order would silently alter their
    // meaning.
    bool hideTeamCar, hideDeltaRank, hideLiveTeam, noTeamCars, oval;
    const char16_t *runType;
    const char *shown; // '1' for each row that keeps its height
};

class FastestSplitsRows : public testing::TestWithParam<RowsCase>
{
};

TEST_P(FastestSplitsRows, HiddenByItemsAndTeamCars)
{
    const RowsCase &c = GetParam();
    FastestSplitsRowOptions o;
    o.HideTeamCar = c.hideTeamCar;
    o.HideDeltaRank = c.hideDeltaRank;
    o.HideLiveTeam = c.hideLiveTeam;
    o.noTeamCars = c.noTeamCars;
    o.oval = c.oval;
    o.runType = QString::fromUtf16(c.runType);
    const auto hidden = FastestSplitsHiddenRows(o);
    std::string shown;
    // One character per row, row 0 first, so a failure prints both patterns side by side.
    for (const bool h : hidden)
        shown += h ? '0' : '1';
    EXPECT_EQ(shown, c.shown);
}

// Delta rank alone gives "11101101", which hides rows 3 and 6; live team alone gives "11111110",
// which hides row 7.
INSTANTIATE_TEST_SUITE_P(Options, FastestSplitsRows,
    testing::Values(RowsCase {false, false, false, false, false, u"R", "11111111"},
        // Without team cars: rows 0, 1 and 4, and row 7 only in oval qualifying.
        RowsCase {false, false, false, true, false, u"Q", "11001000"},
        RowsCase {false, false, false, true, true, u"Q", "11001001"},
        RowsCase {false, false, false, true, true, u"I", "11001001"},
        RowsCase {false, false, false, true, true, u"R", "11001000"},
        // Team car and delta rank hidden together hide 2, 3, 5 and 6 once.
        RowsCase {true, true, false, false, false, u"R", "11001001"},
        RowsCase {false, true, false, false, false, u"R", "11101101"},
        RowsCase {false, false, true, false, false, u"R", "11111110"}));

TEST(StatusTick, FollowsATeamCarThatJoinsLater)
{
    SessionModel model;
    TCompetitorInfo seven;
    seven.Number = u"7"_s;
    model.LiveCompetitors.append(seven);

    StatusTick tick = RunStatusTick(model, u"12,7"_s, 42);
    // Car 7 is in the field and in the list, but 12 is listed first and has not joined: the tick
    // reports -1 and does not fall back to 7.
    EXPECT_EQ(tick.TeamCarIndex, -1);
    EXPECT_EQ(tick.inputLength, 42);
    EXPECT_TRUE(model.TeamCarInfo.Number.isEmpty());

    TCompetitorInfo twelve;
    twelve.Number = u"12"_s;
    twelve.Laps = 3;
    model.LiveCompetitors.append(twelve);
    tick = RunStatusTick(model, u"12,7"_s, 0);
    // Car 12 was appended after car 7, hence index 1. The same tick copies its data, such as the 3
    // laps, into TeamCarInfo.
    EXPECT_EQ(tick.TeamCarIndex, 1);
    EXPECT_EQ(tick.teamCarNumber, u"12"_s);
    EXPECT_EQ(model.TeamCarInfo.Laps, 3);
    EXPECT_EQ(model.LiveCompetitors.length(), 2);
}

TEST(Refresh, RecomputesAnEmptyFieldWithoutFailing)
{
    SessionModel model;
    EXPECT_EQ(RecomputeForRefresh(model), 0);
    // -1 stands for no car.
    EXPECT_EQ(model.MostPositionsGainedCar, -1);
}

} // namespace
} // namespace vantrel
