/*
 * Runs whole refresh passes of the live sections table and checks which car lands in which row.
 * The fixture builds a session of five cars and a default input, a test changes a few fields, and
 * RefreshLiveSections returns the filled cells, the car behind a row, the caption and some flags.
 * The cars come from the overall, the track or the line order, and are then filtered by selection,
 * team cars and class. Changes to cars after SetUp go to the view's copies, since that is where
 * the pass reads them.
 */
#include "analysis/livesections/livesectionsrefresh.h"

#include "livesectionsfixture.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_live::LiveSession;
using testing_results::order;

// Five cars: 1, 2, P3 (a number beginning with "P"), 4 and 5, ranked in that order; the track
// order puts 5 first and leaves 4 unplaced (no line crossed yet).
class LiveRefreshPass : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &number : {u"1"_s, u"2"_s, u"P3"_s, u"4"_s, u"5"_s}) {
            // The list length is read before the car is appended, so ranks run from 1 to 5 and a
            // car's rank is its index plus one.
            const int32_t index = s.addCar(number, int32_t(s.model.LiveCompetitors.length()) + 1);
            s.car(index).Telemetry.LastLineTime = number == u"4"_s ? 0 : 1000;
        }
        // Copies the live cars into the view, so it has to follow the loop; cars added later would
        // not show up without another call.
        s.view();
        // The numbers are car indices, not car numbers: 4 stands for car 5. The line order below
        // therefore reads 2, 1, 4, P3, 5.
        s.model.RunningOrderScoreboard = order({4, 0, 1, 2, 3});
        s.model.LineOrderScoreboard = order({1, 0, 3, 2, 4});
        in.Titles = LiveSession::titles();
        in.Widths.assign(size_t(in.Titles.size()), 40);
        // Starts without team cars, so a car passes the filter by selection or team number only
        // when a test says so.
        in.Style.Grid.TeamCarNumbers.clear();
    }

    // The car number shown in each data row ("" for a cleared row).
    QStringList numbers(const LiveRefresh &pass) const
    {
        // Rows are identified by the text in the Nr column, so a row in the wrong place or left
        // over shows up in the list.
        const int32_t nr = int32_t(in.Titles.indexOf(u"Nr"_s));
        QStringList list;
        for (int32_t r = 0; r < pass.Cells.rowCount(); ++r)
            list.append(pass.Cells.at(r, nr).Text);
        return list;
    }

    LiveSession s;
    LiveRefreshInput in;
};

TEST_F(LiveRefreshPass, NothingHappensOnAnotherPageOrWithoutSections)
{
    in.PageShown = false;
    EXPECT_FALSE(RefreshLiveSections(s.model, in).Ran);
    in.PageShown = true;
    // The page is shown again first, so that the missing sections alone must stop the second pass.
    s.model.TrackData.Sections = 0;
    EXPECT_FALSE(RefreshLiveSections(s.model, in).Ran);
}

TEST_F(LiveRefreshPass, OverallOrderSkipsPNumbersAndKeepsTheGridsRows)
{
    const LiveRefresh pass = RefreshLiveSections(s.model, in);
    ASSERT_TRUE(pass.Ran);
    // P3 is skipped without leaving a gap, so car 4 moves up to the third row. The remaining rows
    // up to nine are cleared rather than cut off.
    EXPECT_EQ(numbers(pass), (QStringList {u"1"_s, u"2"_s, u"4"_s, u"5"_s, {}, {}, {}, {}, {}}));
    EXPECT_FALSE(pass.CheckShowAllCars);
}

TEST_F(LiveRefreshPass, OverallOrderLeavesARowEmptyWhileRankAndPlaceDisagree)
{
    // Car 2 still stands second in the overall order but now claims rank 5. Its row stays blank
    // and the cars behind it do not move up.
    s.model.ViewCompetitors[1].Rank = 5;
    const LiveRefresh pass = RefreshLiveSections(s.model, in);
    EXPECT_EQ(numbers(pass), (QStringList {u"1"_s, {}, u"4"_s, u"5"_s, {}, {}, {}, {}, {}}));
}

TEST_F(LiveRefreshPass, WithoutShowAllOnlySelectedAndTeamCarsAreListed)
{
    in.ShowAllCars = false;
    // Cars 1 and 2 pass by selection first. Then car 1 is deselected and car 5 passes as a team
    // car, and the track order puts it ahead of car 2.
    s.model.ViewCompetitors[0].Selected = true;
    s.model.ViewCompetitors[1].Selected = true;
    in.RowCount = 4;
    LiveRefresh pass = RefreshLiveSections(s.model, in);
    EXPECT_EQ(numbers(pass), (QStringList {u"1"_s, u"2"_s, {}, {}}));

    s.model.ViewCompetitors[0].Selected = false;
    in.Style.Grid.TeamCarNumbers = u"5"_s;
    in.ByTrackPosition = true;
    pass = RefreshLiveSections(s.model, in);
    EXPECT_EQ(numbers(pass), (QStringList {u"5"_s, u"2"_s, {}, {}}));
}

TEST_F(LiveRefreshPass, TrackOrderListsPNumbersButNotUnplacedCars)
{
    // Car 4 has no line time and drops out of the track order, although the running order contains
    // it.
    in.ByTrackPosition = true;
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)),
        (QStringList {u"5"_s, u"1"_s, u"2"_s, u"P3"_s, {}, {}, {}, {}, {}}));
    in.ByTrackPosition = false;
    in.ByProjRank = true; // line order needs no place on the track
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)),
        (QStringList {u"2"_s, u"1"_s, u"4"_s, u"P3"_s, u"5"_s, {}, {}, {}, {}}));
}

TEST_F(LiveRefreshPass, TrackOrderFiltersByTheTeamCarsClassAndTheClassItems)
{
    in.ByProjRank = true;
    for (const QString &name : {u"Pro"_s, u"Am"_s}) {
        TClassLeader leader;
        leader.Name = name;
        s.model.ClassList.append(leader);
    }
    // In car order 1, 2, P3, 4, 5. The team car's class Am keeps 2, 4 and 5; the class items then
    // keep Pro, which leaves 1 and P3.
    const QString classes[] {u"Pro"_s, u"Am"_s, u"Pro"_s, u"Am"_s, u"Am"_s};
    for (int i = 0; i < 5; ++i)
        s.model.ViewCompetitors[i].ClassName = classes[i];
    s.model.TeamCarInfo.ClassName = u"Am"_s;
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)),
        (QStringList {u"2"_s, u"4"_s, u"5"_s, {}, {}, {}, {}, {}, {}}));

    in.ExcludeOtherClasses = false;
    in.ClassItems = {{u"Pro"_s, true}, {u"Am"_s, false}};
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)),
        (QStringList {u"1"_s, u"P3"_s, {}, {}, {}, {}, {}, {}, {}}));

    s.model.TeamCarInfo.ClassName.clear(); // a team car without a class hides nothing
    in.ExcludeOtherClasses = true;
    in.ClassItems.clear();
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)).size(), 9);
    EXPECT_EQ(numbers(RefreshLiveSections(s.model, in)).first(), u"2"_s);
}

// The fastest-splits grid is filled after the live rows; a failing fill (a session without a
// time unit cannot show the session's best S1) is reported in the caption and the live rows stay.
TEST_F(LiveRefreshPass, FillsFastestSplitsLastInItsOwnGuard)
{
    TSectionTimes best;
    best.SectionTime = 30000;
    // One entry for each of the four sections of the fixture's track, S1, S2, S3 and T1.
    s.model.SessionBestSections.SectionTimes = {best, best, best, best};
    in.Splits.Titles = in.Titles;
    in.Splits.LiveTitles = in.Titles;
    in.Splits.Widths = in.Widths;
    in.SplitsCells = CellTable(7, int32_t(in.Titles.size()));
    const int32_t s1 = int32_t(in.Titles.indexOf(u"S1"_s));
    // Unit 1 shows that the same input fills the cell, 30000 ms giving "30.000". With unit 0 the
    // grid keeps its seven rows but the cell stays empty.
    for (const int32_t unit : {1, 0}) {
        s.model.LiveSessionInfo.TimeUnit = unit;
        const LiveRefresh pass = RefreshLiveSections(s.model, in);
        EXPECT_EQ(numbers(pass).first(), u"1"_s) << unit;
        ASSERT_EQ(pass.Splits.rowCount(), 7);
        EXPECT_EQ(pass.Splits.at(0, s1).Text, unit ? u"30.000"_s : QString()) << unit;
        EXPECT_EQ(pass.Caption, unit ? QString() : u"Error updateFastestSplits"_s) << unit;
    }
}

TEST_F(LiveRefreshPass, NoListedCarAndNoTeamCarsAsksForShowAll)
{
    in.ShowAllCars = false;
    EXPECT_TRUE(RefreshLiveSections(s.model, in).CheckShowAllCars);
    // No car has number 99, so the list is as empty as before, yet having a team number set is
    // enough to stop the request.
    in.Style.Grid.TeamCarNumbers = u"99"_s;
    EXPECT_FALSE(RefreshLiveSections(s.model, in).CheckShowAllCars);
}

TEST_F(LiveRefreshPass, TitlesAndRowsAreStyledFromTheSameTable)
{
    in.Style.Grid.TeamCarNumbers = u"2"_s;
    // A grid colour set here gives the plain row a known background to compare with the team car's
    // row.
    in.Style.Grid.GridColor = 0xFFFFFF;
    const LiveRefresh pass = RefreshLiveSections(s.model, in);
    const int32_t name = int32_t(in.Titles.indexOf(u"Name"_s));
    EXPECT_EQ(pass.Cells.title(name).Style.DrawnText, u"Name"_s);
    EXPECT_EQ(pass.Cells.title(name).Style.Background, in.Style.Grid.TitleColor);
    EXPECT_EQ(pass.Cells.at(1, name).Style.Background, in.Style.Grid.TeamCarColor);
    EXPECT_EQ(pass.Cells.at(1, name).Style.Align, CellAlign::Left);
    EXPECT_EQ(pass.Cells.at(0, name).Style.Background, 0xFFFFFF);
    // Row 1 shows car 2, whose index is 1. Four cars are listed, so row 5 is empty and holds -1.
    EXPECT_EQ(pass.RowCars.at(1), 1);
    EXPECT_EQ(pass.RowCars.at(5), -1);
}

} // namespace
} // namespace vantrel
