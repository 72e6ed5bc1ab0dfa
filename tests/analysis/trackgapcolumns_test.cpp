#include "analysis/results/columndispatch.h"
#include "model/replayview.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;

class TrackGapColumns : public testing_results::ResultsColumnsTest
{
protected:
    // The cell of `code` for the car at `index`, through the dispatch, with
    // the view pointed at the live field as the refresh does.
    QString cell(const QString &code, int32_t index)
    {
        ApplyViewSwitch(s.model);
        return ResultsColumnsTest::cell(code, index);
    }

    // Laps 0 to `laps` and the lap in progress.
    void giveLaps(int32_t index, int32_t laps)
    {
        s.car(index).Laps = laps;
        s.car(index).LapList.setLength(laps + 2);
    }
};

TEST_F(TrackGapColumns, CarsOffTheTrackShowTheirStatusInTheOnTrackGaps)
{
    const int32_t pit = s.addCar(u"4"_s, 2, u"In Pit"_s);
    const int32_t done = s.addCar(u"5"_s, 3, u"Finished"_s);
    const int32_t running = s.addCar(u"6"_s, 1);
    s.car(pit).GapOnTrack = 1500;
    s.car(running).GapOnTrack = 1500;
    s.model.RunningOrderScoreboard = ResultsSession::order({running, pit, done});
    EXPECT_EQ(cell(u"GapOnTrack"_s, pit), u"In Pit"_s);
    EXPECT_EQ(cell(u"GapToNext"_s, pit), u"In Pit"_s);
    EXPECT_EQ(cell(u"GapOnTrack"_s, done), u"Finished"_s);
    EXPECT_EQ(cell(u"GapToNext"_s, done), u"Finished"_s);
    EXPECT_EQ(cell(u"GapOnTrack"_s, running), u"1.500"_s);
    s.model.ShowMinutes = false;
    s.car(running).GapOnTrack = 61250;
    EXPECT_EQ(cell(u"GapOnTrack"_s, running), u"61.250"_s);
}

TEST_F(TrackGapColumns, GapToNextIsTheGapOfTheCarBehindInTheRunningOrder)
{
    const int32_t first = s.addCar(u"1"_s, 1);
    const int32_t second = s.addCar(u"2"_s, 2);
    const int32_t third = s.addCar(u"3"_s, 3);
    const int32_t fourth = s.addCar(u"4"_s, 4);
    s.car(first).GapOnTrack = 800;
    s.car(second).GapOnTrack = 1200;
    s.car(third).GapOnTrack = 2250;
    s.car(fourth).GapOnTrack = 3000;
    s.model.RunningOrderScoreboard = ResultsSession::order({first, second, third, fourth});
    s.car(first).RunningPosition = 1;
    s.car(second).RunningPosition = 2;
    s.car(third).RunningPosition = 3;
    s.car(fourth).RunningPosition = 4;

    EXPECT_EQ(cell(u"GapToNext"_s, first), u"1.200"_s);
    EXPECT_EQ(cell(u"GapToNext"_s, second), u"2.250"_s);
    // Behind the last car the order closes round to its first car.
    EXPECT_EQ(cell(u"GapToNext"_s, fourth), u"0.800"_s);
    // A car behind that is not running gives way to the first car too.
    s.car(fourth).Status = u"In Pit"_s;
    EXPECT_EQ(cell(u"GapToNext"_s, third), u"0.800"_s);
    // An empty entry behind the car: no car to show.
    s.model.RunningOrderScoreboard[2].CompetitorIndex = 9;
    EXPECT_EQ(cell(u"GapToNext"_s, first), u"-"_s);

    // An order of only its placeholder.
    s.car(fourth).Status = u"Active"_s;
    s.model.RunningOrderScoreboard = ResultsSession::order({});
    EXPECT_EQ(cell(u"GapToNext"_s, first), u"-"_s);
    EXPECT_EQ(cell(u"GapToNext"_s, fourth), u"-"_s);
}

TEST_F(TrackGapColumns, GapToNextReadsTheFieldTheRunningOrderIndexes)
{
    // The replay copy on view holds two cars in the other order than the live
    // field; the running order indexes the replay copy.
    const int32_t a = s.addCar(u"1"_s, 1);
    const int32_t b = s.addCar(u"2"_s, 2);
    s.car(a).GapOnTrack = 1000;
    s.car(b).GapOnTrack = 2000;
    TCompetitorInfo replayA = s.car(a);
    TCompetitorInfo replayB = s.car(b);
    replayA.GapOnTrack = 4000;
    replayB.GapOnTrack = 5000;
    replayB.RunningPosition = 1;
    s.model.ReplayState.Active = 1;
    s.model.ReplayState.SessionInfo = s.model.LiveSessionInfo;
    s.model.ReplayState.Competitors = ArrayOfCompetitors {replayB, replayA};
    ApplyViewSwitch(s.model);
    s.model.RunningOrderScoreboard = ResultsSession::order({0, 1});
    const ResolvedColumn column = ResolveResultsColumn(u"GapToNext"_s, s.model, s.options);
    EXPECT_EQ(FormatResultsCell(column, replayB, s.model.ViewSessionInfo, s.context()), u"4.000"_s);
}

TEST_F(TrackGapColumns, TowColumnsShowTheLeastGapOfTheFastAndLastLap)
{
    const int32_t car = s.addCar(u"8"_s, 1);
    giveLaps(car, 3);
    s.car(car).FastLap = 2;
    s.car(car).LapList[2].MinimumGap = 412;
    s.car(car).LapList[2].MinGapPriorCar = u"27"_s;
    s.car(car).LapList[3].MinimumGap = 61250;
    s.car(car).LapList[3].MinGapPriorCar = u"12"_s;

    struct Case
    {
        bool minutes, towCar;
        const char16_t *fastLap, *lastLap;
    };
    const Case cases[] = {
        {true, false, u"0.412", u"61.250"}, // the last lap's gap stays in seconds
        {true, true, u"0.412 [27]", u"61.250 [12]"},
        {false, false, u"0.412", u"61.250"},
    };
    for (const Case &c : cases) {
        s.model.ShowMinutes = c.minutes;
        s.options.IncludeTowCar = c.towCar;
        EXPECT_EQ(cell(u"Tow FL"_s, car), QString::fromUtf16(c.fastLap)) << caseText(c.fastLap);
        EXPECT_EQ(cell(u"Tow LL"_s, car), QString::fromUtf16(c.lastLap)) << caseText(c.lastLap);
    }
    s.model.ShowMinutes = true;
    s.options.IncludeTowCar = true;
    s.car(car).LapList[2].MinimumGap = 61250;
    s.car(car).LapList[3].MinimumGap = 1250;
    EXPECT_EQ(cell(u"Tow FL"_s, car), u"1:01.250 [27]"_s);
    EXPECT_EQ(cell(u"Tow LL"_s, car), u"1.250 [12]"_s);

    // Lap numbers beyond the list, the lap in progress being its last entry.
    s.car(car).FastLap = 5;
    s.car(car).Laps = 4;
    EXPECT_EQ(cell(u"Tow FL"_s, car), u"N/A"_s);
    EXPECT_EQ(cell(u"Tow LL"_s, car), u"0.000 []"_s);
    s.car(car).Laps = 5;
    EXPECT_EQ(cell(u"Tow LL"_s, car), u"N/A"_s);
    // A negative lap number is a bad index: the cell fails.
    s.car(car).FastLap = -1;
    EXPECT_THROW(cell(u"Tow FL"_s, car), std::exception);
}

class ProjectedLap : public TrackGapColumns
{
protected:
    void SetUp() override
    {
        // Crossed the line 100 s in after a 90 s lap; best 89.5 s; 2.5 miles.
        setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
        car = s.addCar(u"7"_s, 3);
        s.car(car).ElapsedTime = 100000;
        s.car(car).LapTime = 90000;
        s.car(car).FastTime = 89500;
        s.car(car).BestLap.LapTime = 89500;
        s.car(car).ProjectedLapTime = 89000;
        leader = s.addCar(u"1"_s, 1);
        s.car(leader).FastTime = 88000;
        s.model.OverallScoreboard = ResultsSession::order({leader, car});
    }

    void at(double seconds)
    {
        setSession([&](TSessionInfo &info) { info.ElapsedSeconds = seconds; });
    }

    int32_t car = -1;
    int32_t leader = -1;
};

TEST_F(ProjectedLap, HoldsTheCompletedLapThenShowsTheMarkedProjection)
{
    struct Case
    {
        double now;
        bool speed;
        const char16_t *text;
    };
    const Case cases[] = {
        {120.0, false, u"1:30.000"}, // within the hold: the lap just completed, unmarked
        {120.0, true, u"100.000"}, // 2.5 miles in 90 s
        {150.0, false, u"*1:29.000"}, // hold over: the projection beats the car's best
        {150.0, true, u"*101.124"},
        {45.0, false, u"*1:29.000"}, // the hold starts only once the session is past it
    };
    for (const Case &c : cases) {
        at(c.now);
        s.options.ShowAsSpeed = c.speed;
        EXPECT_EQ(cell(u"Proj."_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
    }

    // No hold time: the projection at once.
    at(120.0);
    s.options.ShowAsSpeed = false;
    s.options.HoldTime = 0;
    EXPECT_EQ(cell(u"Proj."_s, car), u"*1:29.000"_s);
    // Within the hold without a last lap: no speed to show.
    s.options.HoldTime = 50000;
    s.options.ShowAsSpeed = true;
    s.car(car).LapTime = 0;
    EXPECT_EQ(cell(u"Proj."_s, car), QString());
}

TEST_F(ProjectedLap, MarksTheProjectionAgainstOwnBestAndTheLeadersFastestLap)
{
    at(200.0);
    struct Case
    {
        int32_t projected;
        int64_t bestLap, fastTime, leaderFast;
        const char16_t *text;
    };
    const Case cases[] = {
        {89000, 89500, 89500, 88000, u"*1:29.000"},
        {89000, 89500, 89500, 89200, u"**1:29.000"}, // faster than the leader's best too
        {89000, 88500, 88500, 89200, u"**1:29.000"}, // "**" needs no personal best
        {89000, 88500, 88500, 88000, u"1:29.000"},
        {89000, 0, 89500, 88000, u"*1:29.000"}, // no best-lap record: the fast time counts
        {89000, 3600000, 89500, 88000, u"*1:29.000"},
        {89000, 0, 0, 0, u"1:29.000"},
        {89000, 89500, 89500, 3600000, u"*1:29.000"}, // the leader's bound is raw units
        {0, 89500, 89500, 88000, u""},
        {-1, 89500, 89500, 88000, u""},
        {3600000, 0, 0, 0, u""}, // an hour or more is no projection
        {3599999, 0, 0, 0, u"59:59.999"},
    };
    for (const Case &c : cases) {
        s.car(car).ProjectedLapTime = c.projected;
        s.car(car).BestLap.LapTime = c.bestLap;
        s.car(car).FastTime = c.fastTime;
        s.car(leader).FastTime = c.leaderFast;
        EXPECT_EQ(cell(u"Proj."_s, car), QString::fromUtf16(c.text))
            << c.projected << " " << c.bestLap << " " << c.leaderFast;
    }
}

TEST_F(ProjectedLap, OnlyRunningCarsAreProjectedAndTheLeaderMustBeAValidCar)
{
    at(200.0);
    s.car(car).Status = u"In Pit"_s;
    EXPECT_EQ(cell(u"Proj."_s, car), QString());
    s.car(car).Status = u"Active"_s;
    s.car(leader).FastTime = 89200;
    s.model.OverallScoreboard[1].CompetitorIndex = 17;
    EXPECT_EQ(cell(u"Proj."_s, car), u"*1:29.000"_s);
}

TEST_F(TrackGapColumns, ProjectedPlacesAgainstThePlaceHeldNow)
{
    const int32_t car = s.addCar(u"9"_s, 5);
    s.car(car).Int356 = 2; // place in class
    struct Case
    {
        const char16_t *status;
        int32_t projected, projectedInClass, liveRank;
        const char16_t *position, *classPosition;
    };
    const Case cases[] = {
        {u"Active", 3, 1, 0, u"*3", u"*1"},
        {u"Active", 5, 2, 0, u"5", u"2"},
        {u"Active", 7, 3, 0, u"7", u"3"},
        {u"Active", 0, 0, 4, u"4", u"4"}, // no projection: the live rank
        {u"Active", -1, 0, 0, u"", u""},
        {u"In Pit", 3, 1, 4, u"*3", u"*1"}, // the pit lane keeps the projection
        {u"In Pit", 0, 0, 4, u"", u""},
        {u"Finished", 3, 1, 4, u"", u""},
    };
    for (const Case &c : cases) {
        s.car(car).Status = QString::fromUtf16(c.status);
        s.car(car).ProjectedPosition = c.projected;
        s.car(car).ProjectedClassRank = c.projectedInClass;
        s.car(car).LiveRank = c.liveRank;
        EXPECT_EQ(cell(u"P+"_s, car), QString::fromUtf16(c.position))
            << caseText(c.status) << " " << c.projected;
        EXPECT_EQ(cell(u"PIC+"_s, car), QString::fromUtf16(c.classPosition))
            << caseText(c.status) << " " << c.projectedInClass;
    }
}

TEST_F(TrackGapColumns, OvalQualifyingPlacesComeFromTheLiveAndLineRanks)
{
    setSession([](TSessionInfo &info) { info.RunType = u"Q"_s; });
    const int32_t car = s.addCar(u"9"_s, 5);
    s.car(car).ProjectedClassRank = 1;
    struct Case
    {
        const char16_t *venue;
        bool debug;
        int32_t liveRank, lineRank, projected;
        const char16_t *text;
    };
    const Case cases[] = {
        {u"O", true, 4, 6, 3, u"4-6+3"}, {u"I", true, 4, 6, 3, u"4-6+3"},
        {u"O", false, 4, 6, 3, u"4"}, {u"O", true, 0, 6, 3, u"6+3"}, {u"O", true, 4, 6, 0, u"4-6"},
        {u"O", true, 0, 0, 3, u"-+3"}, {u"O", false, 0, -1, 3, u"-"},
        {u"R", true, 4, 6, 3, u"*3"}, // a road course projects as in any session
    };
    for (const Case &c : cases) {
        s.model.TrackData.Venue = QString::fromUtf16(c.venue);
        s.options.DebugMode = c.debug;
        s.car(car).LiveRank = c.liveRank;
        s.car(car).LineRank = c.lineRank;
        s.car(car).ProjectedPosition = c.projected;
        EXPECT_EQ(cell(u"P+"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
        if (c.venue != std::u16string_view(u"R")) {
            EXPECT_EQ(cell(u"PIC+"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
        }
    }
}

TEST_F(TrackGapColumns, LineOrderPlaceIsMarkedAgainstTheRank)
{
    const int32_t car = s.addCar(u"9"_s, 6);
    struct Case
    {
        int32_t linePlace, rank;
        const char16_t *text;
    };
    const Case cases[] = {
        {4, 6, u"*4"},
        {4, 2, u"-4"},
        {4, 4, u"4"},
        {4, 0, u"4"},
        {0, 6, u""},
        {-1, 6, u""},
    };
    for (const Case &c : cases) {
        s.car(car).LiveProjectedRank = c.linePlace;
        s.car(car).ProjectedPosition = 1; // not what the column shows
        s.car(car).Rank = c.rank;
        EXPECT_EQ(cell(u"LP+"_s, car), QString::fromUtf16(c.text)) << c.linePlace << "/" << c.rank;
    }
}

TEST_F(TrackGapColumns, ProjectedQualifyingTotalUntilTheRunIsComplete)
{
    setSession([](TSessionInfo &info) {
        info.QRunLaps = 4;
        info.TrackLength = 2.5;
    });
    const int32_t car = s.addCar(u"9"_s, 1);
    s.car(car).QLaps = 2;
    s.car(car).ProjectedQualTotal = 160000;

    EXPECT_EQ(cell(u"QTotal+"_s, car), u"160.000"_s); // seconds, whatever ShowMinutes says
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"QTotal+"_s, car), u"225.000"_s); // 10 miles in 160 s
    setSession([](TSessionInfo &info) { info.Metric = true; });
    EXPECT_EQ(cell(u"QTotal+"_s, car), u"362.102"_s);

    s.car(car).QLaps = 4;
    EXPECT_EQ(cell(u"QTotal+"_s, car), QString());
    s.car(car).QLaps = 3;
    s.car(car).ProjectedQualTotal = 0;
    EXPECT_EQ(cell(u"QTotal+"_s, car), QString());
}

class LapsToPass : public TrackGapColumns
{
protected:
    void SetUp() override
    {
        // The team car crossed 100 s in after a 90 s lap, averaging 90 s.
        team = s.addCar(u"1"_s, 1);
        s.car(team).ElapsedTime = 100000;
        s.car(team).LapTime = 90000;
        s.car(team).RollingAverage = 90000;
        other = s.addCar(u"2"_s, 2);
        s.model.TeamCarIndex = team;
        s.model.TeamCarInfo = s.car(team);
    }

    int32_t team = -1;
    int32_t other = -1;
};

TEST_F(LapsToPass, LapsUntilTheTeamCarMeetsTheCar)
{
    struct Case
    {
        int64_t elapsed;
        int32_t average;
        const char16_t *text;
    };
    const Case cases[] = {
        {102000, 89000, u"-2.000"}, // faster, 2 s behind: 2000 / (89000 - 90000)
        {95000, 89000, u"-85.000"}, // faster, 5 s ahead: a team-car lap is added
        {102000, 91000, u"88.000"}, // slower, 2 s behind: a team-car lap is added
        {95000, 91000, u"5.000"}, // slower, 5 s ahead
        {100000, 91000, u"-"}, // no gap
        {102000, 90000, u"-"}, // equal averages never meet
    };
    for (const Case &c : cases) {
        s.car(other).ElapsedTime = c.elapsed;
        s.car(other).RollingAverage = c.average;
        EXPECT_EQ(cell(u"L2Pass"_s, other), QString::fromUtf16(c.text))
            << c.elapsed << "/" << c.average;
    }
}

TEST_F(LapsToPass, NeedsATeamCarAndGivesUpOnAnOverflowingGap)
{
    s.car(other).ElapsedTime = 102000;
    s.car(other).RollingAverage = 89000;
    s.model.TeamCarInfo.Number.clear();
    EXPECT_EQ(cell(u"L2Pass"_s, other), u"-"_s);
    s.model.TeamCarInfo.Number = u"1"_s;
    s.model.TeamCarIndex = 5;
    EXPECT_EQ(cell(u"L2Pass"_s, other), u"-"_s);
    s.model.TeamCarIndex = -1;
    EXPECT_EQ(cell(u"L2Pass"_s, other), u"-"_s);

    s.model.TeamCarIndex = team;
    s.car(other).ElapsedTime = std::numeric_limits<int64_t>::min() + 5;
    EXPECT_EQ(cell(u"L2Pass"_s, other), u"-"_s);
}

} // namespace
} // namespace vantrel
