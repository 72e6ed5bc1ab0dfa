/*
 * Checks that the view the displays read can be switched between the live session and a replay
 * copy, and that the two stay separate. The first test covers the switch itself. The second builds
 * a replay state, records what it shows, then runs the live updates on the same model and compares
 * the replay again. The calculations take a source argument or a car reference, and that choice
 * decides which copy they change while the replay stays selected.
 */
#include "model/replayview.h"

#include "fieldbuilder.h"
#include "model/lapstogo.h"
#include "model/runningorder.h"
#include "model/sortedorders.h"
#include "model/timelinerank.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

TEST(ViewSwitch, PointsTheViewAtTheCopyActiveSelects)
{
    SessionModel m;
    addCar(m, "1");
    m.LiveSessionInfo.Title = u"live"_s;
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {0, 3}};
    // Separate storage is essential here: if the replay shared the live list, the sharing checks
    // below could not tell which side the view points at.
    m.ReplayState.Competitors = m.LiveCompetitors.copy();
    m.ReplayState.OverallScoreboard = m.OverallScoreboard.copy();
    m.ReplayState.SessionInfo.Title = u"replay"_s;

    m.ReplayState.Active = 1;
    // Setting Active does not move the view by itself; this call applies it.
    ApplyViewSwitch(m);
    // Cars and scoreboard are shared with the selected source, while the session header is copied.
    EXPECT_TRUE(m.ViewCompetitors.sharesWith(m.ReplayState.Competitors));
    EXPECT_TRUE(m.ViewScoreboard.sharesWith(m.ReplayState.OverallScoreboard));
    EXPECT_EQ(m.ViewSessionInfo.Title, u"replay"_s);
    EXPECT_EQ(SelectedViewSource(m), ViewSource::Replay);

    m.ReplayState.Active = 0;
    ApplyViewSwitch(m);
    EXPECT_TRUE(m.ViewCompetitors.sharesWith(m.LiveCompetitors));
    EXPECT_TRUE(m.ViewScoreboard.sharesWith(m.OverallScoreboard));
    EXPECT_EQ(m.ViewSessionInfo.Title, u"live"_s);

    // The header is a copy: the view does not write through.
    m.ViewSessionInfo.Title = u"changed"_s;
    EXPECT_EQ(m.LiveSessionInfo.Title, u"live"_s);
}

// What the displays read of one car.
struct Shown
{
    int32_t runningPosition, lapsToGo, rollingAverage, lapsDown, currentLap, liveProjectedRank,
        projectedPosition;
    int64_t timeIntoLap;
    QString gapOnTrackText;
    bool operator==(const Shown &) const = default;
};

// Copies the values out, so the result stays as it was when the field is updated later.
std::vector<Shown> shown(const ArrayOfCompetitors &field)
{
    std::vector<Shown> cars;
    for (const TCompetitorInfo &c : field) {
        cars.push_back({c.RunningPosition, c.LapsToGo, c.RollingAverage, c.LapsDown, c.CurrentLap,
            c.LiveProjectedRank, c.ProjectedPosition, c.TimeIntoLap, c.GapOnTrackText});
    }
    return cars;
}

// Puts a car on a line by filling both the telemetry fields and the car's own LastLineElapsed,
// which must agree on the time.
void onLine(TCompetitorInfo &car, int32_t line, int32_t elapsed)
{
    car.Telemetry.TrackLineIndex = line;
    car.Telemetry.LastLineIndex = line;
    car.Telemetry.LastLineName = u"T1"_s;
    car.Telemetry.LastLineTime = elapsed;
    car.LastLineElapsed = elapsed;
    car.TrackStatus = u"G"_s;
}

// The replay remote shows the race as it stood after eight laps while the
// feed keeps delivering laps and crossings of the live race.
TEST(ViewSwitch, LiveFeedWhileReplayIsShown)
{
    SessionModel m;
    TSessionInfo &live = m.LiveSessionInfo;
    live.RunType = u"R"_s;
    live.TrackStatus = u"G"_s;
    live.TimeUnit = 1;
    live.Decimals = 3;
    live.LapsToGo = 20;
    live.RaceLaps = 30;
    m.TrackData.TimeLines.setLength(4);
    const int32_t leader = addCar(m, "1");
    const int32_t second = addCar(m, "2");
    addLaps(m.LiveCompetitors[leader],
        {100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000});
    addLaps(m.LiveCompetitors[second],
        {110000, 110000, 110000, 110000, 110000, 110000, 110000, 110000, 110000});
    m.LiveCompetitors[leader].Rank = 1;
    m.LiveCompetitors[second].Rank = 2;
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {leader, 10}, TScoreboard {second, 9}};

    // The replay copy, cut back to eight and seven laps, built and ordered by
    // the replay remote through the view.
    ArrayOfCompetitors replay = m.LiveCompetitors.copy();
    for (TCompetitorInfo &car : replay) {
        // Each car gets its own lap list before it is shortened, so the cut is made on the
        // replay's laps and the live ones keep theirs.
        car.LapList = car.LapList.copy();
        // Uses the lap count before it is lowered: 10 laps give 9 entries, 0 to 8, and the next
        // line sets Laps to 8, the last index.
        car.LapList.setLength(car.Laps - 1);
        car.Laps -= 2;
        car.ElapsedTime = car.LapList[car.Laps].ElapsedTime;
        car.CurrentLap = car.Laps + 1;
    }
    // 20 seconds past the end of lap 8 at 800000; car 2 is likewise 20 seconds past its lap 7, at
    // 770000.
    onLine(replay[leader], 2, 820000);
    onLine(replay[second], 1, 790000);
    m.ReplayState.Competitors = replay;
    m.ReplayState.OverallScoreboard = m.OverallScoreboard.copy();
    m.ReplayState.SessionInfo = live;
    m.ReplayState.SessionInfo.ElapsedText = u"0:13:40"_s;
    m.ReplayState.Active = 1;
    ApplyViewSwitch(m);
    UpdateRunningOrder(m, false, ViewSource::Replay);
    for (TCompetitorInfo &car : m.ReplayState.Competitors)
        UpdateLapsToGo(m, car, ViewSource::Replay);
    UpdateLineOrder(m);

    // The reference state, taken after the replay calculations and before any live update.
    const std::vector<Shown> replayCars = shown(m.ReplayState.Competitors);
    const TSessionInfo replayHeader = m.ReplayState.SessionInfo;
    const std::vector<int32_t> runningOrder = placed(m.RunningOrderScoreboard);
    const std::vector<int32_t> lineOrder = placed(m.LineOrderScoreboard);
    // Confirms that the replay values were really calculated; comparing untouched defaults later
    // would prove little.
    ASSERT_EQ(replayHeader.LeaderLapsToGo, 20);
    ASSERT_EQ(runningOrder, (std::vector<int32_t> {leader, second}));

    // Live: the leader completes lap 11 and crosses T1 0.3 s behind car "2",
    // which it is lapping; a new car appears.
    TCompetitorInfo &car = m.LiveCompetitors[leader];
    addLaps(car,
        {100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000});
    car.CurrentLap = 12;
    // Eleven laps of 100000. The crossing at 1125000 is therefore 25000 into lap 12, the
    // TimeIntoLap expected below.
    car.LapStartElapsed = 1100000;
    onLine(car, 1, 1125000);
    onLine(m.LiveCompetitors[second], 1, 1124700);
    m.LiveCompetitors[second].CurrentLap = 10;
    car.GapOnTrack = 300;
    const int32_t newcomer = addCar(m, "3");
    // Taken anew after addCar, because adding a car can move the list's storage and leave the
    // earlier reference behind.
    TCompetitorInfo &fed = m.LiveCompetitors[leader];

    UpdateLapsToGo(m, fed, ViewSource::Live);
    FormatGapOnTrack(m, fed);
    UpdateRunningOrder(m, false, ViewSource::Live);
    UpdateTimeLineRank(m, fed, QSqlDatabase()); // a race: no query

    // 30 race laps minus the 11 completed.
    EXPECT_EQ(fed.LapsToGo, 19);
    EXPECT_EQ(m.LiveSessionInfo.LeaderLapsToGo, 19);
    // In seconds: 1100 elapsed plus 19 laps of 100.
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.ProjectedFinishTime, 3000.0);
    // The gap of 300 is shown with three decimals, and the star appears here with a lapped car
    // ahead.
    EXPECT_EQ(fed.GapOnTrackText, u"*0.300"_s);
    EXPECT_EQ(fed.RunningPosition, 1);
    EXPECT_EQ(m.LiveCompetitors[newcomer].RunningPosition, 2);
    EXPECT_EQ(m.LiveCompetitors[second].RunningPosition, 3); // ahead on the road, being lapped
    EXPECT_EQ(fed.TimeIntoLap, 25000);
    EXPECT_EQ(fed.LiveProjectedRank, 1);

    // The live calls must leave the replay's cars, header and placings as recorded, even though
    // the live field has grown to three cars.
    EXPECT_EQ(shown(m.ReplayState.Competitors), replayCars);
    EXPECT_EQ(m.ReplayState.SessionInfo.LeaderLapsToGo, replayHeader.LeaderLapsToGo);
    EXPECT_EQ(m.ReplayState.SessionInfo.ProjectedFinishTime, replayHeader.ProjectedFinishTime);
    EXPECT_EQ(m.ReplayState.Competitors.length(), 2);
    EXPECT_EQ(placed(m.RunningOrderScoreboard), runningOrder);
    EXPECT_EQ(placed(m.LineOrderScoreboard), lineOrder);
    // The view still points at the replay; the live updates did not switch it back.
    EXPECT_TRUE(m.ViewCompetitors.sharesWith(m.ReplayState.Competitors));
    EXPECT_EQ(m.ViewSessionInfo.ElapsedText, u"0:13:40"_s);
}

} // namespace
