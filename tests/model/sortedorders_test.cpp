#include "model/sortedorders.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

TEST(BestTimeOrder, TimesFirstThenLapsAndElapsedTime)
{
    SessionModel m;
    const int32_t a = addCar(m, "1");
    const int32_t b = addCar(m, "2");
    const int32_t c = addCar(m, "3");
    const int32_t d = addCar(m, "4");
    const int32_t noTime = addCar(m, "5");
    const int32_t noNumber = addCar(m, "6");
    const int32_t tie = addCar(m, "7");
    addLaps(at(m, a), {91200});
    addLaps(at(m, b), {90800});
    at(m, c).Laps = 12;
    at(m, c).ElapsedTime = 1200000;
    at(m, d).Laps = 14;
    at(m, d).ElapsedTime = 1300000;
    at(m, noTime).ElapsedTime = -1;
    at(m, noTime).OverallRank = 99;
    at(m, noNumber).DisplayNumber.clear();
    at(m, noNumber).OverallRank = 98;
    addLaps(at(m, tie), {91200});
    viewLive(m);

    UpdateBestTimeOrder(m);

    EXPECT_EQ(placed(m.BestTimeScoreboard), (std::vector<int32_t> {b, a, tie, d, c}));
    EXPECT_EQ(at(m, b).OverallRank, 1);
    EXPECT_EQ(at(m, tie).OverallRank, 3); // equal best times keep array order
    EXPECT_EQ(at(m, c).OverallRank, 5);
    EXPECT_EQ(at(m, noTime).OverallRank, 99);
    EXPECT_EQ(at(m, noNumber).OverallRank, 98);
    EXPECT_EQ(m.BestTimeScoreboard[4].Value, 14);
}

TEST(BestValidLapOrder, HeadOfTheOrderGoesToTheHeader)
{
    SessionModel m;
    viewLive(m);
    m.ViewSessionInfo.BestValidLapCar = 3;
    m.ViewSessionInfo.BestValidLapTime = 5;
    UpdateBestValidLapOrder(m);
    EXPECT_EQ(m.ViewSessionInfo.BestValidLapCar, -1);
    EXPECT_EQ(m.ViewSessionInfo.BestValidLapTime, 0);
    EXPECT_EQ(m.BestValidLapScoreboard.length(), 1);

    const int32_t slow = addCar(m, "1");
    const int32_t fast = addCar(m, "2");
    at(m, slow).NonTowFastTime = 92000;
    at(m, fast).NonTowFastTime = 91000;
    viewLive(m);
    UpdateBestValidLapOrder(m);
    EXPECT_EQ(placed(m.BestValidLapScoreboard), (std::vector<int32_t> {fast, slow}));
    EXPECT_EQ(at(m, slow).NonTowRank, 2);
    EXPECT_EQ(m.ViewSessionInfo.BestValidLapCar, fast);
    EXPECT_EQ(m.ViewSessionInfo.BestValidLapTime, 91000);
}

// Session clock 600 s. X and Y completed a lap within two of their lap times,
// Z (rank 1) did not.
class LastLapOrder : public testing::TestWithParam<bool>
{
};

TEST_P(LastLapOrder, RecentCarsByLastLapOthersByRank)
{
    const bool zFirst = GetParam();
    SessionModel m;
    m.LiveSessionInfo.ElapsedSeconds = 600.0;
    m.LiveSessionInfo.TimeUnit = 1;
    const auto add = [&m](const char *number, int64_t elapsed, int64_t lapTime, int32_t rank) {
        const int32_t i = addCar(m, number);
        at(m, i).ElapsedTime = elapsed;
        at(m, i).LapTime = lapTime;
        at(m, i).Rank = rank;
        return i;
    };
    int32_t z = -1;
    if (zFirst)
        z = add("Z", 480000, 50000, 1);
    const int32_t x = add("X", 520000, 45000, 3);
    const int32_t y = add("Y", 530000, 44000, 2);
    if (!zFirst)
        z = add("Z", 480000, 50000, 1);
    viewLive(m);

    UpdateLastLapOrder(m);

    const std::vector<int32_t> expected
        = zFirst ? std::vector<int32_t> {y, x, z} : std::vector<int32_t> {z, y, x};
    EXPECT_EQ(placed(m.LastLapScoreboard), expected);
    for (size_t p = 0; p < expected.size(); ++p)
        EXPECT_EQ(at(m, expected[p]).LastLapRank, static_cast<int32_t>(p + 1));
}

INSTANTIATE_TEST_SUITE_P(InsertionOrders, LastLapOrder, testing::Bool());

TEST(LastLapOrderSkip, HugeLapTimeStaysButTheWalkGoesOn)
{
    SessionModel m;
    m.LiveSessionInfo.ElapsedSeconds = 600.0;
    m.LiveSessionInfo.TimeUnit = 1;
    const int32_t recent = addCar(m, "1");
    const int32_t stale = addCar(m, "2");
    const int32_t huge = addCar(m, "3");
    at(m, recent).ElapsedTime = 580000; // seen until 660 s
    at(m, recent).LapTime = 40000;
    at(m, recent).Rank = 5;
    at(m, stale).ElapsedTime = 400000; // seen until 500 s
    at(m, stale).LapTime = 50000;
    at(m, stale).Rank = 1;
    at(m, huge).LapTime = 2000000000;
    viewLive(m);
    UpdateLastLapOrder(m);
    // The stale car passed the recent one by rank; the huge lap time does
    // not move, but the walk goes on and the recent car then passes the
    // stale one by lap time.
    EXPECT_EQ(placed(m.LastLapScoreboard), (std::vector<int32_t> {recent, stale, huge}));
}

class LineOrderFrozen : public testing::TestWithParam<const char *>
{
};

TEST_P(LineOrderFrozen, BeforeTheStartAndUnderTheChequeredFlag)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = u"R"_s;
    m.LiveSessionInfo.TrackStatus = QString::fromLatin1(GetParam());
    const int32_t behind = addCar(m, "1");
    const int32_t ahead = addCar(m, "2");
    at(m, ahead).CurrentLap = 5;
    at(m, behind).LiveProjectedRank = 7;
    m.LineOrderScoreboard = {TScoreboard {}, TScoreboard {behind, 0}};
    viewLive(m);
    UpdateLineOrder(m);
    EXPECT_EQ(placed(m.LineOrderScoreboard), (std::vector<int32_t> {behind}));
    EXPECT_EQ(at(m, behind).LiveProjectedRank, 7);
}

INSTANTIATE_TEST_SUITE_P(Statuses, LineOrderFrozen, testing::Values("U", "C", "CHK", ""));

// A race car at a point of its lap: the line order's keys.
int32_t addRaceCar(
    SessionModel &m, int32_t lap, int32_t line, int64_t lineElapsed, int64_t tod)
{
    const int32_t i = addCar(m, "1");
    at(m, i).CurrentLap = lap;
    at(m, i).Telemetry.LastLineIndex = line;
    at(m, i).LastLineElapsed = lineElapsed;
    at(m, i).LastCrossingTOD = tod;
    return i;
}

TEST(LineOrder, RaceByLapThenLineThenCrossing)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = u"R"_s;
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    const auto add = [&m](int32_t lap, int32_t line, int64_t lineElapsed, int64_t tod) {
        return addRaceCar(m, lap, line, lineElapsed, tod);
    };
    const int32_t atLine3 = add(5, 3, 1000, 0);
    const int32_t atLine4 = add(5, 4, 1100, 0);
    const int32_t lapAhead = add(6, 0, 900, 0);
    const int32_t sameLineLater = add(5, 4, 1200, 0);
    const int32_t tieEarlierClock = add(5, 3, 1000, -5);
    const int32_t noLine = add(5, -1, 0, 0); // passes nobody on its lap
    viewLive(m);

    UpdateLineOrder(m);

    EXPECT_EQ(placed(m.LineOrderScoreboard),
        (std::vector<int32_t> {
            lapAhead, atLine4, sameLineLater, tieEarlierClock, atLine3, noLine}));
    EXPECT_EQ(at(m, atLine4).LiveProjectedRank, 2);
    EXPECT_EQ(at(m, atLine4).ProjectedPosition, 2);
}

TEST(LineOrder, OtherSessionsByProjectedBestTime)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = u"P"_s;
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    const int32_t none = addCar(m, "1");
    const int32_t slow = addCar(m, "2");
    const int32_t fast = addCar(m, "3");
    at(m, slow).ProjectedBestTime = 92000;
    at(m, fast).ProjectedBestTime = 91000;
    at(m, fast).ProjectedPosition = 9;
    viewLive(m);
    UpdateLineOrder(m);
    EXPECT_EQ(placed(m.LineOrderScoreboard), (std::vector<int32_t> {fast, slow, none}));
    EXPECT_EQ(at(m, none).LiveProjectedRank, 3);
    EXPECT_EQ(at(m, fast).ProjectedPosition, 9); // written in races only
}

// The line order starts from the order of the last update, which a crossing changes by a car or
// two. Whatever the board held before (nothing, the reverse, a tie the other way round, cars twice
// or unknown, a longer field's order), the cars come out as the rule and then field order place
// them.
const std::vector<std::vector<int32_t>> StaleBoards = {
    {}, {5, 4, 3, 2, 1, 0}, {3, 1}, {5, 5, 99, -1, 3, 0, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};

void setBoard(TArrayOfScoreboard &board, const std::vector<int32_t> &cars)
{
    board.setLength(int64_t(cars.size()) + 1);
    for (size_t p = 0; p < cars.size(); ++p)
        board[int64_t(p) + 1].CompetitorIndex = cars[p];
}

TEST(LineOrder, SameOrderWhateverTheBoardHeldBefore)
{
    SessionModel race;
    race.LiveSessionInfo.RunType = u"R"_s;
    race.LiveSessionInfo.TrackStatus = u"G"_s;
    const auto add = [&race](int32_t lap, int32_t line, int64_t lineElapsed, int64_t tod) {
        return addRaceCar(race, lap, line, lineElapsed, tod);
    };
    const int32_t atLine3 = add(5, 3, 1000, 0);
    const int32_t atLine4 = add(5, 4, 1100, 0);
    const int32_t lapAhead = add(6, 0, 900, 0);
    const int32_t tieAtLine4 = add(5, 4, 1100, 0);
    const int32_t earlierClock = add(5, 3, 1000, -5);
    const int32_t tieAtLine3 = add(5, 3, 1000, 0);
    viewLive(race);

    SessionModel practice;
    practice.LiveSessionInfo.RunType = u"P"_s;
    practice.LiveSessionInfo.TrackStatus = u"G"_s;
    for (const int32_t time : {92000, 0, 91000, 92000, 0, 91500})
        at(practice, addCar(practice, "1")).ProjectedBestTime = time;
    viewLive(practice);

    for (const std::vector<int32_t> &before : StaleBoards) {
        setBoard(race.LineOrderScoreboard, before);
        UpdateLineOrder(race);
        EXPECT_EQ(placed(race.LineOrderScoreboard),
            (std::vector<int32_t> {
                lapAhead, atLine4, tieAtLine4, earlierClock, atLine3, tieAtLine3}))
            << before.size();
        EXPECT_EQ(at(race, tieAtLine4).ProjectedPosition, 3);

        setBoard(practice.LineOrderScoreboard, before);
        UpdateLineOrder(practice);
        EXPECT_EQ(placed(practice.LineOrderScoreboard), (std::vector<int32_t> {2, 5, 0, 3, 1, 4}))
            << before.size();
        EXPECT_EQ(at(practice, 4).LiveProjectedRank, 6);
    }
}

// A race car without a line, or a negative projected time, stops cars without being an order
// among them: such a field is placed one car after the other in field order, the board's earlier
// order left aside.
TEST(LineOrder, CarsOutsideTheRuleIgnoreTheBoardHeldBefore)
{
    SessionModel race;
    race.LiveSessionInfo.RunType = u"R"_s;
    race.LiveSessionInfo.TrackStatus = u"G"_s;
    for (const int32_t line : {2, -1, 4}) {
        const int32_t i = addCar(race, "1");
        at(race, i).CurrentLap = 3;
        at(race, i).Telemetry.LastLineIndex = line;
    }
    viewLive(race);

    SessionModel practice;
    practice.LiveSessionInfo.RunType = u"P"_s;
    practice.LiveSessionInfo.TrackStatus = u"G"_s;
    for (const int32_t time : {92000, -1, 91000})
        at(practice, addCar(practice, "1")).ProjectedBestTime = time;
    viewLive(practice);

    for (const std::vector<int32_t> &before : StaleBoards) {
        setBoard(race.LineOrderScoreboard, before);
        UpdateLineOrder(race);
        // Car 2 is stopped by the car without a line, which car 0 never passes.
        EXPECT_EQ(placed(race.LineOrderScoreboard), (std::vector<int32_t> {0, 1, 2}));

        setBoard(practice.LineOrderScoreboard, before);
        UpdateLineOrder(practice);
        EXPECT_EQ(placed(practice.LineOrderScoreboard), (std::vector<int32_t> {0, 1, 2}));
    }
}

} // namespace
