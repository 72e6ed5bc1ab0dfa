#include "model/standings.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

SessionModel standingsSession(const char *runType)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = QString::fromLatin1(runType);
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    m.LiveSessionInfo.StateText = u"Running"_s;
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.Decimals = 3;
    return m;
}

class PracticeStandings : public testing::TestWithParam<bool>
{
};

// Inserted B, A, C, D: A and B share the best time, A's second best is
// better; C has no time; D is 0.350 s off.
TEST_P(PracticeStandings, BestTimeThenSecondBestThenNoTime)
{
    SessionModel m = standingsSession("P");
    m.ShowMinutes = GetParam();
    const int32_t b = addCar(m, "B");
    const int32_t a = addCar(m, "A");
    const int32_t c = addCar(m, "C");
    const int32_t d = addCar(m, "D");
    addLaps(at(m, b), {91500, 91200});
    addLaps(at(m, a), {91200, 91400});
    at(m, a).SecondBestTime = 91400;
    at(m, b).SecondBestTime = 91500;
    addLaps(at(m, d), {91550, 93000});
    at(m, c).ElapsedTime = 0;
    viewLive(m);

    UpdateStandings(m);

    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {a, b, d, c}));
    EXPECT_EQ(at(m, a).Rank, 1);
    EXPECT_EQ(at(m, c).Rank, 4);
    EXPECT_EQ(at(m, a).Diff, QString());
    EXPECT_EQ(at(m, a).Gap, QString());
    EXPECT_EQ(at(m, b).Diff, QString()); // same best time: difference 0
    EXPECT_EQ(at(m, b).Gap, QString());
    EXPECT_EQ(at(m, d).Diff, u"0.350"_s);
    EXPECT_EQ(at(m, d).Gap, u"0.350"_s);
    EXPECT_EQ(at(m, d).DiffTime, 350);
    EXPECT_EQ(at(m, c).Diff, QString());
    EXPECT_EQ(m.OverallScoreboard[1].Value, 2); // laps
    EXPECT_EQ(m.LiveSessionInfo.LeaderNumber, u"A"_s);
    EXPECT_EQ(m.ViewSessionInfo.RaceLaps, 2);
}

INSTANTIATE_TEST_SUITE_P(BothTimeForms, PracticeStandings, testing::Bool());

// Leader L on lap 20 at timing line 3; X on the same lap 3.2 s later; W one
// lap down but ahead of L's latest crossing; Y 18 laps at an earlier line;
// Z 18 laps further round than L.
TEST(RaceStandings, GapsInTimeAndLaps)
{
    SessionModel m = standingsSession("R");
    m.ShowMinutes = false;
    const int32_t z = addCar(m, "Z");
    const int32_t y = addCar(m, "Y");
    const int32_t w = addCar(m, "W");
    const int32_t x = addCar(m, "X");
    const int32_t l = addCar(m, "L");
    const auto set = [&m](int32_t i, int32_t laps, int64_t elapsed, int32_t line) {
        TCompetitorInfo &car = at(m, i);
        car.Laps = laps;
        car.ElapsedTime = elapsed;
        car.LapTime = 50000;
        car.CurrentLap = laps + 1;
        car.Telemetry.LastLineIndex = line;
        car.LastLineElapsed = elapsed + 10000;
    };
    set(l, 20, 1000000, 3);
    set(x, 20, 1003200, 3);
    set(w, 19, 990000, 3);
    set(y, 18, 960000, 1);
    set(z, 18, 965000, 5);
    viewLive(m);

    UpdateStandings(m);

    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {l, x, w, y, z}));
    struct Expected
    {
        int32_t car;
        const char *diff;
        const char *gap;
        int32_t lapsDown;
        int32_t gapLaps;
    };
    const Expected expected[] = {
        {l, "0.000", "---", 0, 0},
        {x, "3.200", "3.200", 0, 0},
        // One lap fewer but before the leader's latest crossing: on the lead
        // lap, 990.000 - (1000.000 - 50.000) behind.
        {w, "40.000", "36.800", 0, 0},
        // Y is one lap behind W but crossed before W did: a time gap.
        {y, "2L", "20.000", 2, 0},
        {z, "1L", "5.000", 1, 0},
    };
    for (const Expected &e : expected) {
        const TCompetitorInfo &car = at(m, e.car);
        EXPECT_EQ(car.Diff, QString::fromLatin1(e.diff)) << car.Number.toStdString();
        EXPECT_EQ(car.Gap, QString::fromLatin1(e.gap)) << car.Number.toStdString();
        EXPECT_EQ(car.LapsDown, e.lapsDown) << car.Number.toStdString();
        EXPECT_EQ(car.GapLaps, e.gapLaps) << car.Number.toStdString();
    }
    EXPECT_EQ(at(m, w).DiffTime, 40000);
    EXPECT_EQ(m.LiveSessionInfo.LeaderNumber, u"L"_s);
    EXPECT_EQ(m.LiveSessionInfo.LeaderCurrentLap, 21);
    EXPECT_EQ(m.ViewSessionInfo.LeaderCurrentLap, 21);
}

TEST(RaceStandings, HeldWhileTheFirstCarHasNoLap)
{
    SessionModel m = standingsSession("R");
    const int32_t ahead = addCar(m, "1");
    const int32_t first = addCar(m, "2");
    at(m, ahead).Laps = 3;
    at(m, ahead).ElapsedTime = 300000;
    at(m, ahead).Diff = u"old"_s;
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {first, 0}, TScoreboard {ahead, 3}};
    viewLive(m);

    UpdateStandings(m);

    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {first, ahead}));
    EXPECT_EQ(at(m, ahead).Diff, u"old"_s);
    EXPECT_EQ(at(m, ahead).Rank, 0);
}

struct GridCase
{
    std::vector<int64_t> startPositions;
    std::vector<int32_t> order; // competitor indexes at positions 1 .. n
    std::vector<int64_t> startPositionsAfter;
};

class GridBeforeStart : public testing::TestWithParam<GridCase>
{
};

TEST_P(GridBeforeStart, ListsEveryCarByStartPosition)
{
    const GridCase &c = GetParam();
    SessionModel m = standingsSession(" r ");
    m.LiveSessionInfo.TrackStatus = u"U"_s;
    m.LiveSessionInfo.StateText = u"Waiting to Begin"_s;
    for (size_t i = 0; i < c.startPositions.size(); ++i) {
        const int32_t index = addCar(m, "9");
        at(m, index).StartPosition = c.startPositions[i];
    }
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {7, 0}}; // stale order from before
    viewLive(m);

    UpdateStandings(m);

    EXPECT_EQ(placed(m.ViewScoreboard), c.order);
    for (size_t p = 0; p < c.order.size(); ++p)
        EXPECT_EQ(at(m, c.order[p]).Rank, static_cast<int32_t>(p + 1));
    for (size_t i = 0; i < c.startPositionsAfter.size(); ++i)
        EXPECT_EQ(at(m, static_cast<int32_t>(i)).StartPosition, c.startPositionsAfter[i]);
    // Only the view carries the grid.
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {7}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GridBeforeStart,
    testing::Values(GridCase {{0, 2, 0}, {0, 1, 2}, {1, 2, 3}},
        GridCase {{2, 2, 1, 0}, {2, 0, 1, 3}, {2, 2, 1, 4}}, // duplicates drop no car
        GridCase {{9, 1}, {1, 0}, {9, 1}})); // beyond the field: still listed

TEST(Standings, UnplacedAndPCarsAreListedAfterThePlacedCars)
{
    SessionModel m = standingsSession("P");
    const int32_t p1 = addCar(m, "P1");
    const int32_t blank = addCar(m, "5");
    const int32_t fast = addCar(m, "6");
    const int32_t slow = addCar(m, "7");
    const int32_t pit = addCar(m, "8");
    at(m, blank).DisplayNumber.clear();
    addLaps(at(m, p1), {95000});
    addLaps(at(m, fast), {91000});
    addLaps(at(m, slow), {92000});
    at(m, pit).ElapsedTime = -1;
    at(m, pit).Status = u"IN PIT"_s;
    viewLive(m);

    UpdateStandings(m);

    // P1 keeps its insertion place 1 (the others pass it), then comes again.
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {fast, slow, p1, p1, blank, pit}));
    EXPECT_EQ(at(m, p1).Rank, 4);
    EXPECT_EQ(at(m, blank).Rank, 5);
    EXPECT_EQ(at(m, pit).Rank, 6);
    EXPECT_EQ(m.OverallScoreboard[4].Value, 1);
}

TEST(Standings, EmptyFieldStoresTheViewBack)
{
    SessionModel m = standingsSession("R");
    viewLive(m);
    m.ViewScoreboard = {TScoreboard {}};
    UpdateStandings(m);
    EXPECT_TRUE(m.OverallScoreboard.sharesWith(m.ViewScoreboard));
    EXPECT_EQ(m.OverallScoreboard.length(), 1);
    EXPECT_EQ(FindMostPositionsGained(m), -1);
}

TEST(Standings, ReplayOrderGoesToTheReplayState)
{
    SessionModel m = standingsSession("P");
    addCar(m, "1");
    m.ReplayState.Active = 1;
    m.ReplayState.Competitors = m.LiveCompetitors.copy();
    m.ViewCompetitors = m.ReplayState.Competitors;
    m.ViewScoreboard = m.ReplayState.OverallScoreboard;
    m.ViewSessionInfo = m.LiveSessionInfo;

    UpdateStandings(m);

    EXPECT_EQ(placed(m.ReplayState.OverallScoreboard), (std::vector<int32_t> {0}));
    EXPECT_EQ(m.OverallScoreboard.length(), 1);
    EXPECT_EQ(m.ReplayState.Competitors[0].Rank, 1);
    EXPECT_EQ(m.LiveCompetitors[0].Rank, 0);
}

TEST(Standings, HeldOrderNamingNoCarIsRebuilt)
{
    SessionModel m = standingsSession("R");
    addCar(m, "1");
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {5, 0}};
    viewLive(m);
    at(m, 0).Laps = 1;
    at(m, 0).ElapsedTime = 1000;
    // Position 1 names no car, so the race hold does not apply; the order is rebuilt.
    UpdateStandings(m);
    EXPECT_EQ(placed(m.OverallScoreboard), (std::vector<int32_t> {0}));
}

struct GainCase
{
    std::vector<std::pair<int64_t, int32_t>> startAndRank;
    int32_t expected;
};

class MostPositionsGained : public testing::TestWithParam<GainCase>
{
};

TEST_P(MostPositionsGained, LargestGainThenBetterRank)
{
    SessionModel m;
    for (const auto &[start, rank] : GetParam().startAndRank) {
        const int32_t i = addCar(m, "1");
        at(m, i).StartPosition = start;
        at(m, i).Rank = rank;
    }
    EXPECT_EQ(FindMostPositionsGained(m), GetParam().expected);
    UpdateMostPositionsGained(m);
    EXPECT_EQ(m.MostPositionsGainedCar, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MostPositionsGained,
    testing::Values(GainCase {{{3, 3}, {5, 2}, {4, 1}}, 2}, // gains 0, 3, 3: the better rank
        GainCase {{{1, 4}}, 0}, // a single car is taken whatever it lost
        GainCase {{{1, 4}, {2, 3}}, 1}, GainCase {{}, -1}));

TEST(GapTimeText, MinutesFormOrFixedPointSeconds)
{
    EXPECT_EQ(GapTimeText(63456, 1, 3, true), u"1:03.456"_s);
    EXPECT_EQ(GapTimeText(63456, 1, 3, false), u"63.456"_s);
    EXPECT_EQ(GapTimeText(1234567, 10, 2, false), u"123.46"_s);
    EXPECT_EQ(GapTimeText(-3200, 1, 3, false), u"-3.200"_s);
    EXPECT_EQ(GapTimeText(3600000, 1, 1, false), u"3600.0"_s); // no thousands separator
}

} // namespace

// Four cars A, B, C, D in places 1 to 4; a completed lap reports one car's new place. Each row:
// the car, its reported place, the order after it and the ranks of A to D.
struct OverallPlaceCase
{
    int32_t car;
    int32_t rank;
    std::vector<int32_t> order;
    std::vector<int32_t> ranks;
};

class OverallPlace : public testing::TestWithParam<OverallPlaceCase>
{
};

TEST_P(OverallPlace, EveryCarKeepsOnePlace)
{
    const OverallPlaceCase &c = GetParam();
    SessionModel m = standingsSession("R");
    for (const char *number : {"A", "B", "C", "D"}) {
        const int32_t car = addCar(m, number);
        at(m, car).Rank = car + 1;
        m.OverallScoreboard.append(TScoreboard {car, 3});
    }

    at(m, c.car).Rank = c.rank;
    PlaceInOverallOrder(m, c.car, c.rank, 4);

    EXPECT_EQ(placed(m.OverallScoreboard), c.order);
    std::vector<int32_t> ranks;
    for (const TCompetitorInfo &car : m.LiveCompetitors)
        ranks.push_back(car.Rank);
    EXPECT_EQ(ranks, c.ranks);
    const auto place = std::find(c.order.begin(), c.order.end(), c.car) - c.order.begin() + 1;
    EXPECT_EQ(m.OverallScoreboard[place].Value, 4);
}

INSTANTIATE_TEST_SUITE_P(Moves, OverallPlace,
    testing::Values(
        // D passed B and C while they were in the pit lane: both move one place down.
        OverallPlaceCase {3, 2, {0, 3, 1, 2}, {1, 3, 4, 2}},
        // A pitted and fell to third: B and C move up.
        OverallPlaceCase {0, 3, {1, 2, 0, 3}, {3, 1, 2, 4}},
        // Same place: nobody else moves.
        OverallPlaceCase {2, 3, {0, 1, 2, 3}, {1, 2, 3, 4}},
        // A place past the end is the place after the last car, never a blank place; the cars
        // between move up.
        OverallPlaceCase {1, 5, {0, 2, 3, 1}, {1, 5, 2, 3}}));
