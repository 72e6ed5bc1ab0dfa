/*
 * Checks the lap chart, which holds one row per lap and in each row the cars by position.
 * UpdateLapPositions sorts a row by the elapsed time at the end of that lap and writes the places
 * back to the cars' lap records. BuildLapChart works for a whole race, either from the ranks
 * already in those records or by elapsed time, and also notes the leader's time on each lap. Laps
 * and positions count from 1, so index 0 of both is skipped.
 */
#include "model/lapchart.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// A car whose lap n (1 .. ) ends at the given elapsed time and carries the
// given rank.
TCompetitorInfo &carWithLaps(SessionModel &m, const char *number,
    std::initializer_list<int64_t> elapsed, std::initializer_list<int32_t> rank = {})
{
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, number)];
    car.LapList.setLength(1);
    for (const int64_t time : elapsed) {
        TLapTimes lap;
        lap.Lap = int32_t(car.LapList.length());
        lap.ElapsedTime = time;
        lap.LapTime = 90000;
        lap.TrackStatus = u"G"_s;
        lap.LapStatus = u"T"_s;
        car.LapList.append(lap);
    }
    // Ranks belong to laps 1 onwards and are written into entries that exist already, so there may
    // be no more ranks than elapsed times.
    int64_t n = 1;
    for (const int32_t r : rank)
        car.LapList[n++].Rank = r;
    car.Laps = int32_t(elapsed.size());
    return car;
}

// Reads the row from position 1 to its end. A position without a car gives an empty string, so the
// result also shows how long the row is.
std::vector<QString> numbersOn(const SessionModel &m, int64_t lap)
{
    std::vector<QString> numbers;
    const DynArray<TLapInfo> &row = m.LapChartPositions[lap];
    for (int64_t p = 1; p < row.length(); ++p)
        numbers.push_back(row[p].CarNumber);
    return numbers;
}

TEST(LapPositions, OrdersOneLapByElapsedTime)
{
    SessionModel m;
    carWithLaps(m, "1", {90000, 180000, 300000});
    carWithLaps(m, "2", {89000, 179000, 290000});
    carWithLaps(m, "3", {91000, 181000, 310000});
    carWithLaps(m, "4", {92000, 182000}); // has not finished lap 3
    m.LapChartPositions.setLength(4);
    // Five entries make positions 1 to 4. Only three cars finish lap 3, so position 4 must lose
    // the number and time it still carries.
    m.LapChartPositions[3].setLength(5);
    m.LapChartPositions[3][4].CarNumber = u"9"_s; // from an earlier build
    m.LapChartPositions[3][4].ElapsedTime = 320000;

    UpdateLapPositions(m, 3);

    EXPECT_EQ(numbersOn(m, 3), (std::vector<QString> {u"2"_s, u"1"_s, u"3"_s, QString()}));
    EXPECT_EQ(m.LapChartPositions[3][1].ElapsedTime, 290000);
    EXPECT_EQ(m.LapChartPositions[3][4].ElapsedTime, 0);
    EXPECT_EQ(m.LiveCompetitors[0].LapList[3].Rank, 2);
    EXPECT_EQ(m.LiveCompetitors[1].LapList[3].Rank, 1);
    EXPECT_EQ(m.LiveCompetitors[2].LapList[3].Rank, 3);
}

TEST(LapPositions, NegativeLapOrdersEveryRow)
{
    SessionModel m;
    // Every row of an empty chart means no row at all: the call must not create any.
    UpdateLapPositions(m, -1);
    EXPECT_EQ(m.LapChartPositions.length(), 0);

    carWithLaps(m, "1", {90000, 180000});
    carWithLaps(m, "2", {89000, 181000});
    // Only the number of laps is set here; the rows get their positions from the update.
    m.LapChartPositions.setLength(3);
    UpdateLapPositions(m, -1);
    EXPECT_EQ(numbersOn(m, 1), (std::vector<QString> {u"2"_s, u"1"_s}));
    EXPECT_EQ(numbersOn(m, 2), (std::vector<QString> {u"1"_s, u"2"_s}));
}

// Three cars in a three-lap race of which two laps are run. Car 3 passes car 2 on lap 2, so the
// order differs between the rows.
class RaceChart : public testing::Test
{
protected:
    void SetUp() override
    {
        m.LiveSessionInfo.RunType = u"R"_s;
        m.LiveSessionInfo.RaceLaps = 3;
        carWithLaps(m, "1", {90000, 180000}, {1, 1});
        carWithLaps(m, "2", {91000, 181000}, {2, 3});
        carWithLaps(m, "3", {92000, 180500}, {3, 2});
        m.OverallScoreboard.append(TScoreboard {0, 2});
    }

    SessionModel m;
};

TEST_F(RaceChart, FromLapRecordsPlacesEachCarAtItsRank)
{
    BuildLapChart(m, false);

    // Three race laps and the unused row 0 make four rows, although lap 3 has not been run.
    ASSERT_EQ(m.LapChartPositions.length(), 4);
    EXPECT_EQ(numbersOn(m, 2), (std::vector<QString> {u"1"_s, u"3"_s, u"2"_s}));
    EXPECT_EQ(m.LapChartPositions[2][2].ElapsedTime, 180500);
    ASSERT_EQ(m.LapLeaderList.length(), 4);
    EXPECT_EQ(m.LapLeaderList[1].ElapsedTime, 90000);
    EXPECT_EQ(m.LapLeaderList[2].ElapsedTime, 180000);
}

TEST_F(RaceChart, RowsEndAtTheHighestRankHeldOnTheLap)
{
    BuildLapChart(m, false);
    m.LiveCompetitors.remove(2); // car 3 retires and leaves the field
    // Car 2 inherits the second place, so lap 2 now holds ranks 1 and 2 only. Position 3 remains
    // from the first build and must be blanked.
    m.LiveCompetitors[1].LapList[2].Rank = 2;

    BuildLapChart(m, false);

    EXPECT_EQ(numbersOn(m, 2), (std::vector<QString> {u"1"_s, u"2"_s, QString()}));
    EXPECT_EQ(m.LapChartPositions[2][3].ElapsedTime, 0);
}

TEST_F(RaceChart, ByElapsedTimeOrdersTheCars)
{
    BuildLapChart(m, true);

    // The times 180000, 180500 and 181000 give the same order as the stored ranks.
    EXPECT_EQ(numbersOn(m, 2), (std::vector<QString> {u"1"_s, u"3"_s, u"2"_s}));
    EXPECT_EQ(m.LiveCompetitors[2].LapList[2].Rank, 2);
}

TEST_F(RaceChart, OutsideARaceNothingChanges)
{
    // Two conditions are tried in turn: a run type other than a race, then a race whose scoreboard
    // has only its empty slot 0.
    m.LiveSessionInfo.RunType = u"Q"_s;
    BuildLapChart(m, false);
    EXPECT_EQ(m.LapChartPositions.length(), 0);

    m.LiveSessionInfo.RunType = u"R"_s;
    m.OverallScoreboard.setLength(1);
    BuildLapChart(m, true);
    EXPECT_EQ(m.LapChartPositions.length(), 0);
}

TEST_F(RaceChart, RankBeyondAnyFieldIsIgnored)
{
    // A row sized by this rank would need two billion entries. The row keeps its three positions,
    // and third place, which car 3 held, stays empty.
    m.LiveCompetitors[2].LapList[1].Rank = 2000000000;

    BuildLapChart(m, false);

    EXPECT_EQ(m.LapChartPositions[1].length(), 4);
    EXPECT_EQ(numbersOn(m, 1), (std::vector<QString> {u"1"_s, u"2"_s, QString()}));
}

} // namespace
