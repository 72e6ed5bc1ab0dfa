/*
 * Checks striking laps from a car's record and giving them back. InvalidateLap marks a lap, moves
 * the fast lap, its time and the best-lap copy to the fastest valid lap left, and reports the
 * change in a message; ResetInvalidatedLaps reverses this. Tow strikes run beside it with their
 * own status and their own fast lap. In practice the overall standings are reordered after a
 * change, while in a race only the best-time order moves. The tests work on two prepared sessions,
 * one with a single car and one with two cars whose best laps lie close together.
 */
#include "model/invalidatelap.h"

#include "model/lapvalidity.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// A practice session at TimeUnit 1 whose car 7 has run the given laps, fast lap marked.
struct Session
{
    explicit Session(const std::vector<int64_t> &laps)
    {
        m.LiveSessionInfo.RunType = u"P"_s;
        m.LiveSessionInfo.TrackStatus = u"G"_s;
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.Decimals = 3;
        car = addCar(m, "7");
        TCompetitorInfo &c = m.LiveCompetitors[car];
        // Slot 0 is a placeholder, so that the next length is also the next lap number and lap n
        // can be read at index n.
        c.LapList.setLength(1);
        for (const int64_t time : laps) {
            TLapTimes lap;
            lap.Lap = int32_t(c.LapList.length());
            lap.LapTime = time;
            lap.LapStatus = u"T"_s;
            lap.TrackStatus = u"G"_s;
            c.ElapsedTime += time;
            lap.ElapsedTime = c.ElapsedTime;
            c.LapList.append(lap);
            // A FastTime of 0 means no lap has counted yet. The strict comparison keeps the
            // earlier of two equal laps, the same rule the strike is expected to follow.
            if (c.FastTime == 0 || time < c.FastTime) {
                c.FastTime = time;
                c.FastLap = lap.Lap;
            }
        }
        c.Laps = int32_t(laps.size());
        c.BestLap = c.LapList[c.FastLap];
        viewLive(m);
    }
    // Looks the car up by index on each call, so no reference has to outlive a later addCar, as in
    // the standings test.
    TCompetitorInfo &seven() { return m.LiveCompetitors[car]; }

    SessionModel m;
    int32_t car = 0;
};

// One car's laps and the result of striking its fast lap. The laps are numbered from 1 in the
// order given; a new fast lap of 0 with time 0 means that none is left.
struct FastLapCase
{
    const char *name;
    std::vector<int64_t> laps;
    std::vector<int32_t> invalidatedBefore;
    int32_t lap; // the fast lap to strike
    int32_t newFastLap;
    int64_t newFastTime;
};

// GoogleTest finds this overload through the namespace of the type and prints the name in its
// messages; without it the parameter would appear as raw bytes.
void PrintTo(const FastLapCase &c, std::ostream *os)
{
    *os << c.name;
}

class InvalidateFastLap : public testing::TestWithParam<FastLapCase>
{
};

TEST_P(InvalidateFastLap, MovesToFastestRemainingValidLap)
{
    const FastLapCase &c = GetParam();
    Session s(c.laps);
    // The status is written directly, without InvalidateLap, so the fast lap does not move. That
    // is why these cases strike laps that are not the fast one.
    for (const int32_t lap : c.invalidatedBefore)
        s.seven().LapList[lap].LapStatus = u"INVALIDATED"_s;
    // The expected message names c.lap as the old fast lap, so a case whose lap is not the fast
    // one would test nothing useful.
    ASSERT_EQ(s.seven().FastLap, c.lap) << c.name;

    const InvalidateLapResult r = InvalidateLap(s.m, s.car, c.lap);

    EXPECT_TRUE(r.Invalidated) << c.name;
    EXPECT_TRUE(r.FastLapChanged) << c.name;
    EXPECT_EQ(s.seven().LapList[c.lap].LapStatus, u"INVALIDATED"_s) << c.name;
    EXPECT_EQ(s.seven().FastLap, c.newFastLap) << c.name;
    EXPECT_EQ(s.seven().FastTime, c.newFastTime) << c.name;
    // The best lap is a copy and does not follow the list by itself, so it has to be renewed along
    // with FastLap and FastTime.
    EXPECT_EQ(s.seven().BestLap.Lap, c.newFastLap) << c.name;
    EXPECT_EQ(s.seven().BestLap.LapTime, c.newFastTime) << c.name;
    EXPECT_EQ(r.Message,
        u"Refresh displays for updated Fast Lap for Car #7. Changed from "_s
            + QString::number(c.lap) + u" to "_s + QString::number(c.newFastLap) + u"."_s)
        << c.name;
}

// In the first case striking lap 2 leaves 80000, 81000 and 79500, so lap 4 is next. With equal
// times of 80000 on laps 1 and 3 the lower lap number wins. In the third case lap 1 would be next
// at 79500, but it was struck before, which leaves lap 3.
INSTANTIATE_TEST_SUITE_P(Laps, InvalidateFastLap,
    testing::Values(FastLapCase {"next fastest", {80000, 79000, 81000, 79500}, {}, 2, 4, 79500},
        FastLapCase {"first of equal times", {80000, 79000, 80000}, {}, 2, 1, 80000},
        FastLapCase {"earlier strike stays", {79500, 79000, 81000}, {1}, 2, 3, 81000},
        // Nothing valid left: no best lap, never a one-hour one.
        FastLapCase {"no valid lap left", {79000}, {}, 1, 0, 0}));

TEST(InvalidateLap, AnotherLapLeavesTheFastLap)
{
    Session s({80000, 79000, 81000});
    const InvalidateLapResult r = InvalidateLap(s.m, s.car, 3);
    EXPECT_TRUE(r.Invalidated);
    EXPECT_FALSE(r.FastLapChanged);
    EXPECT_EQ(r.Message, u"Lap #3 Invalidated for Car #7. No change to Fast Lap required."_s);
    EXPECT_EQ(s.seven().LapList[3].LapStatus, u"INVALIDATED"_s);
    EXPECT_EQ(s.seven().FastLap, 2);
    EXPECT_EQ(s.seven().FastTime, 79000);
}

TEST(InvalidateLap, MissingCarOrLapChangesNothing)
{
    Session s({80000, 79000});
    // The session holds one car with two laps. The pairs are a negative car, a car past the end,
    // the placeholder lap 0 and lap 3 past the end; neither the strike nor its question accepts
    // them.
    for (const auto &[index, lap] :
        std::vector<std::pair<int32_t, int32_t>> {{-1, 1}, {1, 1}, {0, 0}, {0, 3}}) {
        EXPECT_FALSE(InvalidateLap(s.m, index, lap).Invalidated) << index << " " << lap;
        EXPECT_FALSE(InvalidateLapQuestion(s.m, index, lap).has_value()) << index << " " << lap;
    }
    EXPECT_EQ(s.seven().FastLap, 2);
    EXPECT_EQ(s.seven().LapList[1].LapStatus, u"T"_s);
    EXPECT_EQ(s.seven().LapList[2].LapStatus, u"T"_s);
}

TEST(InvalidateLap, QuestionShowsTheLapTime)
{
    Session s({80000, 79000});
    // At TimeUnit 1 the lap time 79000 is in milliseconds: 60000 make the minute and 19000 the 19
    // seconds, shown with the three decimals set in Session.
    EXPECT_EQ(InvalidateLapQuestion(s.m, s.car, 2), u"Invalidate Lap #2 for Car #7?\r\n1:19.000"_s);
}

TEST(InvalidateLap, PracticeStandingsFollowTheNewFastTime)
{
    Session s({79000, 82000});
    const int32_t eight = addCar(s.m, "8");
    addLaps(s.m.LiveCompetitors[eight], {80000});
    s.m.LiveCompetitors[eight].FastLap = 1;
    viewLive(s.m);
    s.seven().FastLap = 1;

    // Car 7 led with 79000 against 80000. Its remaining lap of 82000 is slower than car 8's, so
    // the two change places.
    InvalidateLap(s.m, s.car, 1);

    EXPECT_EQ(placed(s.m.OverallScoreboard), (std::vector<int32_t> {eight, s.car}));
    EXPECT_EQ(s.seven().FastTime, 82000);
}

// Car 12 of the best-lap window's example: laps 3 (1:21.000), 5 (1:20.500, the fast lap) and
// 7 (1:20.900) among slower ones, a pit-lane passage on lap 7; car 8 beside it at 1:20.700.
struct StruckLaps
{
    explicit StruckLaps(const QString &runType)
    {
        m.LiveSessionInfo.RunType = runType;
        m.LiveSessionInfo.TimeUnit = 1;
        twelve = addCar(m, "12");
        addLaps(m.LiveCompetitors[twelve], {90000, 91000, 81000, 92000, 80500, 93000, 80900});
        car().FastLap = 5;
        car().BestLap = car().LapList[5];
        // This passage is what lets a reset tell that lap 7 was a pit lap.
        TSectionTimes pit;
        pit.Lap = 7;
        car().PitLanePassages.append(pit);
        eight = addCar(m, "8");
        addLaps(m.LiveCompetitors[eight], {80700});
        m.LiveCompetitors[eight].FastLap = 1;
        m.LiveCompetitors[eight].BestLap = m.LiveCompetitors[eight].LapList[1];
        // Position 0 stays empty, so the first car appended stands at position 1.
        m.OverallScoreboard.setLength(1);
        for (const int32_t index : {twelve, eight}) {
            TScoreboard entry;
            entry.CompetitorIndex = index;
            m.OverallScoreboard.append(entry);
        }
        viewLive(m);
    }
    TCompetitorInfo &car() { return m.LiveCompetitors[twelve]; }

    SessionModel m;
    int32_t twelve = 0;
    int32_t eight = 0;
};

TEST(ResetInvalidatedLaps, GivesTheStruckLapsBackAndTheFastLapWithThem)
{
    StruckLaps s(u"P"_s);
    const InvalidateLapResult first = InvalidateLap(s.m, s.twelve, 5);
    EXPECT_EQ(first.Message,
        u"Refresh displays for updated Fast Lap for Car #12. Changed from 5 to 7."_s);
    // With laps 5 and 7 struck, lap 3 at 81000 is the best left, behind car 8's 80700.
    InvalidateLap(s.m, s.twelve, 7);
    EXPECT_EQ(s.car().FastLap, 3);
    EXPECT_EQ(placed(s.m.OverallScoreboard), (std::vector<int32_t> {s.eight, s.twelve}));

    // The status is worked out again for each lap: an ordinary lap becomes T, a lap with a
    // pit-lane passage becomes P.
    ASSERT_TRUE(ResetInvalidatedLaps(s.m, s.twelve, false));
    EXPECT_EQ(s.car().LapList[5].LapStatus, u"T"_s);
    EXPECT_EQ(s.car().LapList[7].LapStatus, u"P"_s) << "the car pitted on lap 7";
    EXPECT_EQ(s.car().FastLap, 5);
    EXPECT_EQ(s.car().FastTime, 80500);
    EXPECT_EQ(s.car().BestLap.Lap, 5);
    EXPECT_EQ(placed(s.m.OverallScoreboard), (std::vector<int32_t> {s.twelve, s.eight}))
        << "practice standings follow the best laps";
}

TEST(ResetInvalidatedLaps, EveryLapStruckLeavesNoBestLapUntilTheReset)
{
    StruckLaps s(u"R"_s);
    for (int32_t lap = 1; lap <= 7; ++lap)
        s.car().LapList[lap].LapStatus = u"INVALIDATED"_s;
    // Lap 5 is made valid again so that InvalidateLap strikes the last lap that counts and has
    // nothing to move to.
    s.car().LapList[5].LapStatus = u"T"_s;
    const InvalidateLapResult r = InvalidateLap(s.m, s.twelve, 5);
    EXPECT_EQ(r.NewFastLap, 0);
    EXPECT_EQ(s.car().FastTime, 0) << "never a one-hour best lap";
    EXPECT_EQ(s.car().BestLap.LapTime, 0);

    // A race moves only the best-time order: the standings stay as the laps run put them.
    s.m.BestTimeScoreboard.setLength(1);
    const std::vector<int32_t> standings = placed(s.m.OverallScoreboard);
    ASSERT_TRUE(ResetInvalidatedLaps(s.m, s.twelve, false));
    EXPECT_EQ(s.car().FastLap, 5);
    EXPECT_EQ(placed(s.m.OverallScoreboard), standings);
    EXPECT_EQ(placed(s.m.BestTimeScoreboard), (std::vector<int32_t> {s.twelve, s.eight}));
}

TEST(StrikeTowLap, TheNextNonTowLapCountsAndOnlyATowResetGivesItBack)
{
    StruckLaps s(u"P"_s);
    // NonTowFastLap has to be filled before the strike, otherwise there would be no starting value
    // to compare with.
    UpdateBestValidLaps(s.m);
    ASSERT_EQ(s.car().NonTowFastLap, 5);

    ASSERT_TRUE(StrikeTowLap(s.m, s.twelve, 5));
    EXPECT_EQ(s.car().LapList[5].LapStatus, u"TOWLAP"_s);
    // Without lap 5 the fastest lap is 80900 on lap 7, ahead of 81000 on lap 3.
    EXPECT_EQ(s.car().NonTowFastLap, 7);
    EXPECT_EQ(s.car().FastLap, 5) << "the tow strike leaves the fast lap";

    ResetInvalidatedLaps(s.m, s.twelve, false);
    EXPECT_EQ(s.car().LapList[5].LapStatus, u"TOWLAP"_s) << "a reset without the tow filter";
    ResetInvalidatedLaps(s.m, s.twelve, true);
    EXPECT_EQ(s.car().LapList[5].LapStatus, u"T"_s);
    EXPECT_EQ(s.car().NonTowFastLap, 5);

    // Lap 0 is the placeholder, car 5 is past the two cars and -1 is no car; each is refused with
    // false.
    EXPECT_FALSE(StrikeTowLap(s.m, s.twelve, 0));
    EXPECT_FALSE(StrikeTowLap(s.m, 5, 1));
    EXPECT_FALSE(ResetInvalidatedLaps(s.m, -1, true));
}

} // namespace
