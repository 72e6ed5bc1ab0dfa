#include "model/sessionclock.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A race of 50 laps to go whose car 7 has run 10 laps: a typed length of 30 laps leaves it 20;
// a duration alone keeps the race length.
TEST(SessionLength, ProjectsEveryCarsLapsToGoAgain)
{
    SessionModel m;
    TSessionInfo &info = m.LiveSessionInfo;
    info.RunType = u"R"_s;
    info.LapsToGo = 50;
    info.RaceLaps = 40;
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Laps = 10;
    car.LapList.setLength(11);
    car.LapsToGo = -1;
    m.LiveCompetitors.append(car);

    SetSessionLength(m, 0.0, std::nullopt);
    EXPECT_EQ(info.RaceLaps, 40);
    EXPECT_EQ(m.LiveCompetitors[0].LapsToGo, 30);

    SetSessionLength(m, std::nullopt, 30);
    EXPECT_EQ(info.ScheduledDuration, 0.0);
    EXPECT_EQ(info.RaceLaps, 30);
    EXPECT_EQ(m.LiveCompetitors[0].LapsToGo, 20);
}

// A restored session is shown as it stood at its last flag: a finished race is no session
// waiting to begin.
TEST(RestoreFlagState, TheLastFlagSetsTheSessionState)
{
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"K", u"In Progress"}, {u"Y", u"In Progress"}, {u"C", u"FINISHED"},
        {u"U", u"Waiting to Begin"}};
    for (const auto &[status, state] : cases) {
        SessionModel m;
        ResetSessionInfo(m);
        TFlagInfo green;
        green.TrackStatus = u"G"_s;
        TFlagInfo last;
        last.TrackStatus = QString::fromUtf16(status);
        last.StartElapsed = 1000;
        ArrayOfFlagInfo periods;
        periods.append(green);
        periods.append(last);
        RestoreFlagState(m, periods, 2.0);
        EXPECT_EQ(m.LiveSessionInfo.StateText, QString::fromUtf16(state))
            << QString::fromUtf16(status).toStdString();
    }
}

// The status refresh works on a copy of the viewed header while the decoder may write the
// original: only the clock fields go back, to the header the copy came from, and the view
// takes the copy whole.
TEST(StoreViewedClock, ClockFieldsGoBackToTheHeaderTheViewCameFrom)
{
    for (const bool replay : {false, true}) {
        SessionModel model;
        model.ReplayState.Active = replay ? 1 : 0;
        TSessionInfo &source = replay ? model.ReplayState.SessionInfo : model.LiveSessionInfo;
        TSessionInfo &other = replay ? model.LiveSessionInfo : model.ReplayState.SessionInfo;
        source.RunName = u"Race"_s;
        TSessionInfo view = source;
        view.TimeOfDayText = u"14:02:11"_s;
        view.ElapsedSeconds = 600.5;
        view.ElapsedText = u"10:00"_s;
        view.TimeToGoSeconds = 1200;
        view.TimeToGoText = u"20:00"_s;
        view.LapsToGo = 4;
        view.RaceLaps = 30;
        view.TrackStatus = u"Y"_s; // worked out, but the feed's to write
        source.RunName = u"Race 2"_s; // the decoder wrote meanwhile

        StoreViewedClock(model, view);
        EXPECT_EQ(source.TimeOfDayText, u"14:02:11"_s) << replay;
        EXPECT_EQ(source.ElapsedSeconds, 600.5);
        EXPECT_EQ(source.ElapsedText, u"10:00"_s);
        EXPECT_EQ(source.TimeToGoSeconds, 1200);
        EXPECT_EQ(source.TimeToGoText, u"20:00"_s);
        EXPECT_EQ(source.LapsToGo, 4);
        EXPECT_EQ(source.RaceLaps, 30);
        EXPECT_TRUE(source.TrackStatus.isEmpty());
        EXPECT_EQ(source.RunName, u"Race 2"_s);
        EXPECT_TRUE(other.ElapsedText.isEmpty());
        EXPECT_EQ(model.ViewSessionInfo.TrackStatus, u"Y"_s);
        EXPECT_EQ(model.ViewSessionInfo.RunName, u"Race"_s);
    }
}

struct LapTimeOfDayCase
{
    int64_t elapsed;
    int64_t tod;
    int64_t expected;
    bool placed;
};

class LapTimeOfDay : public testing::TestWithParam<LapTimeOfDayCase>
{
};

TEST_P(LapTimeOfDay, OnlyALapWithoutElapsedTimeIsPlaced)
{
    const LapTimeOfDayCase &c = GetParam();
    SessionModel model;
    model.LiveSessionInfo.StartTime = 36000000; // 10:00 in milliseconds
    TCompetitorInfo car;
    car.LapList.setLength(2);
    car.LapList[1].ElapsedTime = c.elapsed;
    car.LapList[1].TOD = c.tod;
    model.LiveCompetitors.append(car);
    EXPECT_EQ(PlaceLapByTimeOfDay(model, 0, 1), c.placed);
    EXPECT_EQ(model.LiveCompetitors[0].LapList[1].ElapsedTime, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Laps, LapTimeOfDay,
    testing::Values(LapTimeOfDayCase {0, 36095000, 95000, true},
        LapTimeOfDayCase {-1, 36095000, 95000, true}, LapTimeOfDayCase {0, 0, 0, false},
        LapTimeOfDayCase {94000, 36095000, 94000, false}));

struct FlagLapsCase
{
    const char16_t *status;
    const char16_t *previous; // the flag a white flag came under
    const char16_t *led; // the status the leader's lap since the report was led under
    int32_t green, yellow;
};

class FlagLapsUnderTheRunningFlag : public testing::TestWithParam<FlagLapsCase>
{
};

// The running flag was reported as the leader began lap 5, with 4 green laps and 1 yellow lap
// counted; the leader has completed lap 5 since.
TEST_P(FlagLapsUnderTheRunningFlag, AddTheLeadersLapsSinceTheReport)
{
    const FlagLapsCase &c = GetParam();
    SessionModel model;
    TSessionInfo &view = model.ViewSessionInfo;
    view.TrackStatus = QString::fromUtf16(c.status);
    view.PrevTrackStatus = QString::fromUtf16(c.previous);
    view.GreenLaps = 4;
    view.YellowLaps = 1;
    TFlagInfo period;
    period.TrackStatus = view.TrackStatus;
    period.LeaderLap = 5;
    model.FlagPeriods.append(period);
    model.LapChartPositions.setLength(6);
    for (int64_t lap = 1; lap <= 5; ++lap) {
        DynArray<TLapInfo> positions;
        positions.setLength(2);
        positions[1].TrackStatus = lap == 5 ? QString::fromUtf16(c.led) : u"G"_s;
        model.LapChartPositions[lap] = positions;
    }
    const FlagLapCounts counts = FlagLapsNow(model, view);
    EXPECT_EQ(counts.Green, c.green);
    EXPECT_EQ(counts.Yellow, c.yellow);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagLapsUnderTheRunningFlag,
    testing::Values(FlagLapsCase {u"G", u"", u"G", 5, 1}, FlagLapsCase {u"Y", u"", u"Y", 4, 2},
        // The last lap counts with the flag the white one came under, as its time does.
        FlagLapsCase {u"W", u"G", u"W", 5, 1}, FlagLapsCase {u"W", u"Y", u"W", 4, 2},
        FlagLapsCase {u"W", u"R", u"W", 4, 1}, FlagLapsCase {u"W", u"", u"W", 4, 1},
        FlagLapsCase {u"R", u"", u"G", 4, 1}));

TEST(PlaceLapByTimeOfDay, BadIndexesThrow)
{
    SessionModel model;
    model.LiveCompetitors.append(TCompetitorInfo());
    EXPECT_THROW(PlaceLapByTimeOfDay(model, 0, 0), RangeError);
    EXPECT_THROW(PlaceLapByTimeOfDay(model, 1, 0), RangeError);
}

} // namespace
