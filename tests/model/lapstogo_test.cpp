#include "model/lapstogo.h"

#include "fieldbuilder.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

SessionModel session()
{
    SessionModel m;
    m.LiveSessionInfo.RunType = u"R"_s;
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.Decimals = 3;
    return m;
}

// Marks laps (1-based) with a lap status and a track status.
void markLaps(TCompetitorInfo &car, std::initializer_list<int32_t> laps, const char *lapStatus,
    const char *trackStatus)
{
    for (const int32_t lap : laps) {
        car.LapList[lap].LapStatus = QString::fromLatin1(lapStatus);
        car.LapList[lap].TrackStatus = QString::fromLatin1(trackStatus);
    }
}

// Laps 9 and 10 follow a pit lap (8) and are not a pair; laps 10, 7 and 6
// remain among the last green laps on track.
TEST(RollingAverage, SkipsPitLapsAndTheirNeighbours)
{
    SessionModel m = session();
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    addLaps(car, {99000, 99000, 99000, 99000, 99000, 102500, 101000, 150000, 90000, 100000});
    markLaps(car, {8}, "P", "G");
    car.Rank = 2;
    car.TrackStatus = u"G"_s;

    UpdateLapsToGo(m, car, ViewSource::Live);

    EXPECT_EQ(car.RollingAverage, 101167); // (100000 + 101000 + 102500) / 3
}

TEST(RollingAverage, RoundsHalvesToEven)
{
    SessionModel m = session();
    m.LapsToAverage = 2;
    const int32_t first = addCar(m, "7");
    const int32_t second = addCar(m, "8");
    TCompetitorInfo &a = at(m, first);
    TCompetitorInfo &b = at(m, second);
    addLaps(a, {90000, 100001, 100000}); // (100000 + 100001) / 2 = 100000.5
    addLaps(b, {90000, 100002, 100001}); // 100001.5
    a.Rank = 2;
    b.Rank = 3;

    UpdateLapsToGo(m, a, ViewSource::Live);
    UpdateLapsToGo(m, b, ViewSource::Live);

    EXPECT_EQ(a.RollingAverage, 100000);
    EXPECT_EQ(b.RollingAverage, 100002);
}

// One car (rank 2, six laps of 100 s, elapsed 600 s) under varying session
// headers.
struct LapsToGoCase
{
    const char *name;
    double scheduled; // seconds
    int32_t sessionLaps;
    int32_t raceLaps;
    const char *carTrackStatus;
    const char *lapFlag; // track status of the car's laps
    int64_t fastTime; // 0: as the laps give it
    int32_t teamOverride; // > 0: the car is the team car with this average
    double projectedFinish; // seconds, already set by the leader
    int32_t expected;
};

class LapsToGo : public testing::TestWithParam<LapsToGoCase>
{
};

TEST_P(LapsToGo, ProjectsTheCarsRemainingLaps)
{
    const LapsToGoCase &c = GetParam();
    SessionModel m = session();
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    addLaps(car, {100000, 100000, 100000, 100000, 100000, 100000});
    markLaps(car, {1, 2, 3, 4, 5, 6}, "T", c.lapFlag);
    car.Rank = 2;
    car.LapsToGo = -5;
    car.TrackStatus = QString::fromLatin1(c.carTrackStatus);
    if (c.fastTime > 0)
        car.FastTime = c.fastTime;
    if (c.teamOverride > 0) {
        car.OverrideAverageLapTime = c.teamOverride;
        m.TeamCarInfo.Number = car.Number;
    }
    TSessionInfo &info = m.LiveSessionInfo;
    info.ScheduledDuration = c.scheduled;
    info.LapsToGo = c.sessionLaps;
    info.RaceLaps = c.raceLaps;
    info.ProjectedFinishTime = c.projectedFinish;

    UpdateLapsToGo(m, car, ViewSource::Live);

    EXPECT_EQ(car.LapsToGo, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LapsToGo,
    testing::Values(
        // 3000 s left at 100 s a lap: 30 whole laps and the one in progress.
        LapsToGoCase {"timed by average", 3600, 0, 0, "G", "G", 0, 0, 0, 31},
        LapsToGoCase {"timed, capped by session", 3600, 25, 0, "G", "G", 0, 0, 0, 25},
        LapsToGoCase {"timed, chequered", 3600, 0, 0, "K", "G", 0, 0, 0, 0},
        LapsToGoCase {"timed, no status yet", 3600, 0, 0, "", "G", 0, 0, 0, 0},
        // No green pairs: the best lap of 75 s gives 40 laps and one.
        LapsToGoCase {"timed by best lap", 3600, 0, 0, "G", "Y", 75000, 0, 0, 41},
        LapsToGoCase {"exactly 60 s is not timed", 60, 12, 0, "G", "G", 0, 0, 0, 12},
        LapsToGoCase {"untimed, race laps", 0, 45, 50, "G", "G", 0, 0, 0, 44},
        LapsToGoCase {"untimed, no lap limit", 0, 99999, 0, "G", "G", 0, 0, 0, 0},
        LapsToGoCase {"team car override", 3600, 0, 100, "G", "G", 0, 120000, 0, 26},
        LapsToGoCase {"team car override, no lap limit", 0, 99999, 40, "G", "G", 0, 120000, 0, 34},
        // The leader set the finish at 3000 s: 2400 s left at 100 s a lap.
        LapsToGoCase {"projected to the finish", 0, 30, 0, "G", "G", 0, 0, 3000, 25},
        LapsToGoCase {"to the finish, capped", 0, 20, 0, "G", "G", 0, 0, 3000, 20}));

TEST(LapsToGo, NoLapsLeavesTheCarAlone)
{
    SessionModel m = session();
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.LapsToGo = 9;
    car.RollingAverage = 4;
    m.LiveSessionInfo.LapsToGo = 30;

    UpdateLapsToGo(m, car, ViewSource::Live);

    EXPECT_EQ(car.LapsToGo, 9);
    EXPECT_EQ(car.RollingAverage, 4);
}

// Untimed race of 30 laps with 20 to go: the leader (10 laps of 100 s) is
// projected to finish at 3000 s, and the cars behind to that finish.
class LeaderProjection : public testing::Test
{
protected:
    void SetUp() override
    {
        m = session();
        m.LiveSessionInfo.LapsToGo = 20;
        m.LiveSessionInfo.RaceLaps = 30;
        leader = addCar(m, "1");
        addLaps(at(m, leader),
            {100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000});
        close = addCar(m, "2"); // nine laps of 110 s: ended 10 s before the leader
        addLaps(
            at(m, close), {110000, 110000, 110000, 110000, 110000, 110000, 110000, 110000, 110000});
        far = addCar(m, "3"); // eight laps: ended 200 s before the leader
        addLaps(at(m, far), {100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000});
        slow = addCar(m, "4"); // no rolling average
        addLaps(at(m, slow), {100000});
        at(m, leader).Rank = 1;
        for (const int32_t i : {leader, close, far, slow}) {
            at(m, i).TrackStatus = u"G"_s;
            UpdateLapsToGo(m, at(m, i), ViewSource::Live); // the rolling averages
        }
        // Start over from no projection at all.
        at(m, close).LapsToGo = -1;
        at(m, far).LapsToGo = -1;
        at(m, slow).LapsToGo = 7;
        m.LeaderLapTime = 0;
        m.LiveSessionInfo.LeaderLapsToGo = 0;
        m.LiveSessionInfo.ProjectedFinishTime = 0;
        m.OverallScoreboard = {TScoreboard {}, TScoreboard {leader, 10}, TScoreboard {close, 9},
            TScoreboard {far, 8}, TScoreboard {slow, 1}};
    }

    SessionModel m;
    int32_t leader = 0;
    int32_t close = 0;
    int32_t far = 0;
    int32_t slow = 0;
};

TEST_F(LeaderProjection, ProjectsTheFinishAndTheFieldBehind)
{
    m.LiveSessionInfo.LeaderLapsToGo = 5;
    m.LiveSessionInfo.ProjectedFinishTime = 0;

    UpdateLapsToGo(m, at(m, leader), ViewSource::Live);

    EXPECT_EQ(at(m, leader).LapsToGo, 20);
    EXPECT_EQ(m.LeaderLapTime, 100000);
    EXPECT_EQ(m.LiveSessionInfo.LeaderLapsToGo, 20);
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.ProjectedFinishTime, 3000.0);
    EXPECT_EQ(at(m, close).LapsToGo, 19); // (3000 - 990) s / 110 s = 18.27
    EXPECT_EQ(at(m, far).LapsToGo, 20); // from the leader's 1000 s: 20 + 1, capped
    EXPECT_EQ(at(m, slow).LapsToGo, 7);
    EXPECT_DOUBLE_EQ(m.ViewSessionInfo.ProjectedFinishTime, 3000.0); // view follows
}

TEST_F(LeaderProjection, KeepsLeaderLapsToGoUnderOtherFlags)
{
    m.LiveSessionInfo.TrackStatus = u"K"_s;
    m.LiveSessionInfo.LeaderLapsToGo = 5;

    UpdateLapsToGo(m, at(m, leader), ViewSource::Live);

    EXPECT_EQ(m.LiveSessionInfo.LeaderLapsToGo, 5);
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.ProjectedFinishTime, 1500.0); // 5 laps from 1000 s
}

TEST_F(LeaderProjection, OverflowOfTheLeadersProductIsReported)
{
    m.LiveSessionInfo.LapsToGo = 99998;
    m.LiveSessionInfo.RaceLaps = 0;

    EXPECT_THROW(UpdateLapsToGo(m, at(m, leader), ViewSource::Live), OverflowError);
}

TEST_F(LeaderProjection, ReplayWritesOnlyTheReplayHeader)
{
    m.ReplayState.Active = 1;
    m.ReplayState.Competitors = m.LiveCompetitors.copy();
    m.ReplayState.OverallScoreboard = m.OverallScoreboard.copy();
    m.ReplayState.SessionInfo = m.LiveSessionInfo;
    m.LiveSessionInfo.LeaderLapsToGo = 3;
    m.LiveSessionInfo.ProjectedFinishTime = 99.0;

    UpdateLapsToGo(m, m.ReplayState.Competitors[leader], ViewSource::Replay);

    EXPECT_EQ(m.ReplayState.SessionInfo.LeaderLapsToGo, 20);
    EXPECT_DOUBLE_EQ(m.ReplayState.SessionInfo.ProjectedFinishTime, 3000.0);
    EXPECT_EQ(m.ReplayState.Competitors[close].LapsToGo, 19);
    EXPECT_EQ(m.LiveSessionInfo.LeaderLapsToGo, 3);
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.ProjectedFinishTime, 99.0);
    EXPECT_NE(at(m, close).LapsToGo, 19);
    EXPECT_EQ(m.ViewSessionInfo.LeaderLapsToGo, 20); // the view shows the replay
}

} // namespace
