/*
 * Checks how a refresh turns the session header and the leader into six status cells and a flag
 * box, and what it writes back into the header. A test changes the header through live() and the
 * leader through p1(), then calls refresh(), which hands the shown texts on to the next call.
 * Refreshes within one test therefore build on each other, through those texts and through the
 * header. The tests at the end cover free functions: the cell style by column and text, the end of
 * an announcement highlight and the day number of a date.
 */
#include "analysis/status/sessionstatus.h"

#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "platform/tcolor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMutexLocker>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {


// A live session in milliseconds, under way under green, with P1 at index 0 of the field. The
// feed counts as connected, so the clock texts stand as the header holds them.
class SessionStatusTest : public testing::Test
{
protected:
    SessionStatusTest()
    {
        TSessionInfo &info = live();
        info.TimeUnit = 1;
        info.Decimals = 3;
        info.RunType = u"P"_s;
        info.TrackStatus = u"G"_s;
        info.StateText = u"In Progress"_s;
        input.Options.FeedConnected = true;
        // Points in time are day numbers with the time of day as the fraction, so .5 is noon and
        // one second is 1 / 86400.
        input.Now = 46000.5; // some day at noon
        addCar(u"7"_s, 0);
        model.OverallScoreboard.append(TScoreboard {0, 0});
        // The view lists are assigned after the car is in, since they take the live lists as they
        // are at this point.
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
    }

    // A reference into the model, so a test can also read through it what a refresh wrote back.
    TSessionInfo &live() { return model.LiveSessionInfo; }
    TCompetitorInfo &p1() { return model.LiveCompetitors[0]; }

    void addCar(const QString &number, int32_t laps)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Laps = laps;
        car.Status = u"Active"_s;
        model.LiveCompetitors.append(car);
    }

    // The title of column 2 is an input too: it decides whether a race shows laps or time to go
    // there.
    void race(const QString &toGoTitle = u"Laps To Go"_s)
    {
        live().RunType = u"R"_s;
        input.Shown.Titles[2] = toGoTitle;
    }

    SessionStatus refresh()
    {
        SessionStatus status = UpdateSessionInfo(model, input);
        input.Shown = status.Shown; // the next refresh starts from what this one showed
        return status;
    }

    // Columns 0 to 5 are time of day, elapsed time, to go, and the green, yellow and red time.
    QString value(const SessionStatus &status, int column)
    {
        return status.Cells.at(0, column).Text;
    }

    SessionModel model;
    SessionStatusInput input;
};

TEST_F(SessionStatusTest, TimeToGoOutsideRacesIsTheWholeSeconds)
{
    live().TimeToGoText = u"0:12:34.567"_s;
    live().ElapsedText = u"1:02:03.4"_s;
    live().TimeOfDayText = u"14:05:00"_s;
    const SessionStatus status = refresh();
    EXPECT_EQ(value(status, 0), u"14:05:00"_s);
    EXPECT_EQ(value(status, 1), u"1:02:03"_s);
    // The fraction is cut off, not rounded: 34.567 s shows as 34.
    EXPECT_EQ(value(status, 2), u"0:12:34"_s);
    EXPECT_EQ(status.Cells.at(0, 2).Style.Background, Colors::Silver);
    EXPECT_EQ(status.Cells.title(2).Text, u"To Go"_s);
}

TEST_F(SessionStatusTest, WhiteAndCheckeredFlagsCountTheLeadersLaps)
{
    race();
    live().TrackStatus = u"W"_s;
    live().PrevTrackStatus = u"G"_s;
    // Under the white flag the leader is on the last lap, so 49 laps done make a race of 50 with 1
    // to go. Under the checkered flag the laps done are the race: 50 with 0 to go. Both results
    // are also stored in the header.
    p1().Laps = 49;
    SessionStatus status = refresh();
    EXPECT_EQ(value(status, 2), u"*1 / 50*"_s);
    EXPECT_EQ(status.Cells.at(0, 2).Style.Background, Colors::Blue);
    EXPECT_EQ(status.Cells.at(0, 2).Style.Font, Colors::White);
    EXPECT_EQ(live().LapsToGo, 1);
    EXPECT_EQ(live().RaceLaps, 50);
    EXPECT_EQ(status.Box.Text, u"GREEN"_s) << "the white flag shows the flag it came under";

    live().TrackStatus = u"K"_s;
    p1().Laps = 50;
    status = refresh();
    EXPECT_EQ(value(status, 2), u"*0 / 50*"_s);
    EXPECT_EQ(live().LapsToGo, 0);
    EXPECT_EQ(status.Box.Text, u"CHECKERED"_s);
    EXPECT_EQ(status.Box.Color, Colors::Black);
    EXPECT_EQ(status.Box.TextColor, Colors::White);
}

TEST_F(SessionStatusTest, DistanceRaceCountsDownPlainAndTimedProjectionIsStarred)
{
    race();
    input.Options.Mode = RaceMode::Distance;
    // Laps to go are the race laps less those the leader has done, 85 - 60 = 25. A plain text
    // without stars keeps the silver background.
    live().RaceLaps = 85;
    p1().Laps = 60;
    SessionStatus status = refresh();
    EXPECT_EQ(value(status, 2), u"25 / 85"_s);
    EXPECT_EQ(status.Cells.at(0, 2).Style.Background, Colors::Silver);
    EXPECT_EQ(live().LapsToGo, 25);

    input.Options.Mode = RaceMode::Timed;
    live().TimeToGoSeconds = 600;
    // In a timed race the total is a projection, 61 + 5 = 66, and the stars mark it as such and
    // turn the cell blue. With 600 s left there is no reason to change the mode.
    live().LeaderLapsToGo = 5;
    live().LeaderCurrentLap = 61;
    status = refresh();
    EXPECT_EQ(value(status, 2), u"*5 / 66*"_s);
    EXPECT_EQ(status.Cells.at(0, 2).Style.Background, Colors::Blue);
    EXPECT_FALSE(status.SwitchToTimeDistanceRace);
}

TEST_F(SessionStatusTest, TimedRaceOutOfTimeWithLapsToGoSwitchesModeAndKeepsTheCell)
{
    race();
    input.Options.Mode = RaceMode::Timed;
    // The kept text can come only from here: the header holds no race length that would give 62.
    input.Shown.Values[2] = u"*3 / 62*"_s;
    live().TimeToGoSeconds = 0;
    live().LapsToGo = 3;
    const SessionStatus status = refresh();
    EXPECT_TRUE(status.SwitchToTimeDistanceRace);
    EXPECT_EQ(value(status, 2), u"*3 / 62*"_s);
}

// The race ends on time when the leader's average lap says the distance cannot be made.
TEST_F(SessionStatusTest, TimeDistanceRaceProjectsTheFinishOnTime)
{
    race();
    // The duration and the elapsed time are in seconds, the lap time and the car's elapsed time in
    // milliseconds. That leaves 600 s, or 8 laps of 75 s, fewer than the 40 still to go, so time
    // decides and the race is projected to end on lap 60 + 8 = 68.
    live().ScheduledDuration = 3600;
    live().ElapsedSeconds = 3000;
    live().RaceLaps = 100;
    live().LapsToGo = 40;
    live().LeaderLapsToGo = 8;
    live().LeaderCurrentLap = 61;
    model.LeaderLapTime = 75000;
    p1().Laps = 60;
    p1().ElapsedTime = 3000000;
    // The constructor filled the view before the leader got these laps and this time, so it has to
    // be assigned again.
    model.ViewCompetitors = model.LiveCompetitors;
    SessionStatus status = refresh();
    EXPECT_EQ(value(status, 2), u"*8 / 68*"_s);

    live().TrackStatus = u"R"_s; // 600 s left at 75 s a lap: 8 laps
    status = refresh();
    EXPECT_EQ(value(status, 2), u"*8 / 68*"_s);

    // 4 laps to go fit in the 600 s left: the distance decides.
    live().LapsToGo = 4;
    live().RaceLaps = 64;
    status = refresh();
    // Four laps of 75 s take 300 s. The distance is not a projection, so the text has no stars.
    EXPECT_EQ(value(status, 2), u"4 / 64"_s);
}

TEST_F(SessionStatusTest, ClickedTitlesSwitchBetweenLapsAndTime)
{
    // The first click on "Laps To Go" leads to "LapsToGo"; from then on clicks alternate between
    // "LapsToGo" and "TimeToGo". Outside a race a click on "To Go" gives "TimeToGo".
    EXPECT_EQ(ToGoTitleAfterClick(u"Laps To Go"_s, u"R"_s), u"LapsToGo"_s);
    EXPECT_EQ(ToGoTitleAfterClick(u"LapsToGo"_s, u"R"_s), u"TimeToGo"_s);
    EXPECT_EQ(ToGoTitleAfterClick(u"TimeToGo"_s, u"R"_s), u"LapsToGo"_s);
    EXPECT_EQ(ToGoTitleAfterClick(u"To Go"_s, u"Q"_s), u"TimeToGo"_s);

    race(u"LapsToGo"_s);
    input.Options.Mode = RaceMode::Distance;
    live().RaceLaps = 85;
    p1().Laps = 60;
    live().TimeToGoText = u"0:10:00.000"_s;
    EXPECT_EQ(value(refresh(), 2), u"25 / 85"_s) << "LapsToGo still shows laps";
    // Set again after the refresh, because refresh() replaces the whole of Shown with what was
    // displayed.
    input.Shown.Titles[2] = u"TimeToGo"_s;
    EXPECT_EQ(value(refresh(), 2), u"0:10:00"_s);
}

// One header and the cells and box expected from it. The three times are the totals in seconds
// stored for each flag, without the stretch now running. The previous flag comes last with a
// default, so cases other than the white flag can leave it out.
struct FlagCase
{
    const char16_t *status;
    double green, yellow, red;
    const char16_t *greenCell, *yellowCell, *redCell;
    const char16_t *word;
    TColor box;
    const char16_t *previous = u""; // the flag a white flag came under
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FlagCells : public SessionStatusTest, public testing::WithParamInterface<FlagCase>
{
};

// Base 1000 s, 1234.8 s elapsed: the running flag has 234.8 s on top of its total.
TEST_P(FlagCells, ShowTheFlagTimesAndTheBox)
{
    const FlagCase &c = GetParam();
    live().TrackStatus = QString::fromUtf16(c.status);
    live().PrevTrackStatus = QString::fromUtf16(c.previous);
    live().GreenTime = c.green;
    live().YellowTime = c.yellow;
    live().RedTime = c.red;
    // The 234.8 s since the flag began go to the flag being run alone: green at 600 becomes 834.8
    // while yellow and red show their stored totals. Under K, C, U or X no total grows.
    live().FlagStartTime = 1000;
    live().ElapsedSeconds = 1234.8;
    const SessionStatus status = refresh();
    EXPECT_EQ(value(status, 3), QString::fromUtf16(c.greenCell));
    EXPECT_EQ(value(status, 4), QString::fromUtf16(c.yellowCell));
    EXPECT_EQ(value(status, 5), QString::fromUtf16(c.redCell));
    EXPECT_TRUE(status.DrawBox);
    EXPECT_EQ(status.Box.Text, QString::fromUtf16(c.word));
    EXPECT_EQ(status.Box.Color, c.box);
}

// Under a white flag the previous flag decides both which time runs on and what the box shows. A
// status without a word of its own, like X, shows as its letter on white.
INSTANTIATE_TEST_SUITE_P(Flags, FlagCells,
    testing::Values(
        // 834.8 s of green shows its whole seconds, 834.
        FlagCase {u"G", 600, 30, 0, u"13:54", u"30", u"0", u"GREEN", 0x00FF00},
        // 354.8 s of red: 354.
        FlagCase {u"R", 600, 30, 120, u"10:00", u"30", u"5:54", u"RED", Colors::Red},
        // 264.8 s of yellow: 4:24, as the clocks and the scoreboard show it.
        FlagCase {u"Y", 600, 30, 0, u"10:00", u"4:24", u"0", u"YELLOW", 0x00FFFF},
        // Totals of a finished session: whole seconds as a clock reads them (3725.5 s is
        // 1:02:05), hours only when there are some.
        FlagCase {
            u"K", 600, 125, 3725.5, u"10:00", u"2:05", u"1:02:05", u"CHECKERED", Colors::Black},
        FlagCase {u"C", 0, 0, 0, u"0", u"0", u"0", u"COLD", Colors::Blue},
        FlagCase {u"U", 0, 0, 0, u"0", u"0", u"0", u"UNFLAGGED", Colors::Aqua},
        FlagCase {u"X", 0, 0, 0, u"0", u"0", u"0", u"X", Colors::White},
        // The last lap keeps the time of the flag it is run under running.
        FlagCase {u"W", 600, 30, 0, u"13:54", u"30", u"0", u"GREEN", 0x00FF00, u"G"},
        FlagCase {u"W", 600, 30, 120, u"10:00", u"30", u"5:54", u"RED", Colors::Red, u"R"},
        FlagCase {u"W", 600, 30, 0, u"10:00", u"4:24", u"0", u"YELLOW", 0x00FFFF, u"Y"}));

TEST_F(SessionStatusTest, BoxWordsAndTheirColours)
{
    live().TrackStatus = u"C"_s;
    SessionStatus status = refresh();
    // Comparing the whole box also checks the text colour: white on blue, black on aqua.
    EXPECT_EQ(status.Box, (FlagBox {u"COLD"_s, Colors::Blue, Colors::White}));
    live().TrackStatus = u"U"_s;
    status = refresh();
    EXPECT_EQ(status.Box, (FlagBox {u"UNFLAGGED"_s, Colors::Aqua, Colors::Black}));

    live().StateText = u"Waiting to Begin"_s;
    status = refresh();
    EXPECT_EQ(status.Box.Text, u"Waiting to Begin"_s);
    EXPECT_EQ(status.Box.Color, Colors::Aqua) << "the state replaces the word, not the colour";

    // The state has to go back to "In Progress" first, or its text would go on replacing the
    // flag's word.
    live().StateText = u"In Progress"_s;
    live().TrackStatus = u"G"_s;
    model.ReplayState.Active = 1;
    // An active replay is shown from its own header, so that header has to be filled for the box
    // to have a flag.
    model.ReplayState.SessionInfo = live();
    status = refresh();
    EXPECT_EQ(status.Box.Text, u"[REPLAY] GREEN"_s);

    // The pit lane's state stands for the yellow word in the series' races.
    model.ReplayState.Active = 0;
    // The pit wording needs a race, this series and a yellow flag together; C then reads as closed
    // and P as open with a plus.
    race();
    live().Series = u"CORVO"_s;
    live().TrackStatus = u"Y"_s;
    live().PitLaneStatus = u'C';
    EXPECT_EQ(refresh().Box.Text, u"Pits CLOSED"_s);
    live().PitLaneStatus = u'P';
    EXPECT_EQ(refresh().Box.Text, u"Pits OPEN +"_s);
}

TEST_F(SessionStatusTest, WithoutTrackStatusTheFlagCellsAndBoxStay)
{
    // Without a flag the cells repeat what was shown before, so recognisable texts are put there
    // first.
    input.Shown.Values = {u"a"_s, u"b"_s, u"c"_s, u"1:00"_s, u"2:00"_s, u"3:00"_s};
    live().TrackStatus.clear();
    const SessionStatus status = refresh();
    EXPECT_FALSE(status.DrawBox);
    EXPECT_EQ(value(status, 3), u"1:00"_s);
    EXPECT_EQ(value(status, 5), u"3:00"_s);
}

TEST_F(SessionStatusTest, OvalQualifyingHidesTheFlagTimes)
{
    model.TrackData.IsOval = true;
    live().RunType = u"Q"_s;
    // On another track or in another session this green time would read 1:40. The dashes replace
    // the text but not the column's colour.
    live().GreenTime = 100;
    const SessionStatus status = refresh();
    for (int column = 3; column < 6; ++column)
        EXPECT_EQ(value(status, column), u"--.---"_s) << column;
    EXPECT_EQ(status.Cells.at(0, 3).Style.Background, TColor(0x00FF00));
}

TEST_F(SessionStatusTest, SystemClockOnlyForAStartOfTheLastThirtyDays)
{
    input.Options.UseSystemClock = true;
    input.Now = 46000.5; // 12:00:00
    live().TimeOfDayText = u"9:00:00"_s;
    live().ScheduledDuration = 2 * 86400;
    // A start 31 days back is too old for the system clock, so the time of day in the header stays
    // untouched.
    live().StartDateTime = input.Now - 31;
    refresh();
    EXPECT_EQ(live().TimeOfDayText, u"9:00:00"_s);

    live().StartDateTime = input.Now - 1;
    refresh();
    EXPECT_EQ(live().TimeOfDayText, u"12:00:00"_s);
    // One day has passed since the start, and the duration of two days leaves another one. Hours
    // run past 23 instead of turning into days.
    EXPECT_NEAR(live().ElapsedSeconds, 86400, 1e-3);
    EXPECT_EQ(live().ElapsedText, u"24:00:00.000"_s);
    EXPECT_EQ(live().TimeToGoText, u"24:00:00.000"_s);

    // A replay file plays its own clock.
    input.Options.ReplayFileOpen = true;
    live().TimeOfDayText = u"9:00:00"_s;
    refresh();
    EXPECT_EQ(live().TimeOfDayText, u"9:00:00"_s);
}

// With the feed gone quiet the clock texts are worked out from the elapsed time: a session with a
// scheduled duration counts its time down to 0, one without keeps the "0" of no time limit.
TEST_F(SessionStatusTest, QuietFeedKeepsTheTimeToGoOfASessionWithoutADuration)
{
    input.Options.FeedConnected = false;
    live().StartDateTime = 46000.5;
    live().Decimals = 4;
    live().ElapsedSeconds = 1000;
    live().TimeToGoText = u"0"_s;
    struct Case
    {
        double duration;
        const char16_t *timeToGo;
    };
    // The duration of 0 comes first, while the header still holds the "0" set above. 1200 - 1000
    // leaves 200 s, shown as 3:20 with the header's four decimals; 900 - 1000 would be negative
    // and stops at 0.
    for (const Case c : {Case {0, u"0"}, Case {1200, u"3:20.0000"}, Case {900, u"0.0000"}}) {
        live().ScheduledDuration = c.duration;
        refresh();
        EXPECT_EQ(live().TimeToGoText, QString::fromUtf16(c.timeToGo)) << c.duration;
    }
}

TEST_F(SessionStatusTest, SessionTimeCountsFromTheScheduledStart)
{
    input.Options.SessionTime = true;
    live().StartDateTime = 46000.5;
    // 754 s after the start is 12:34. The sum is a double in days, so the difference may lie a
    // tiny fraction of a second off 754 and must still read 12:34.
    live().TimeOfDay = 46000.5 + 754.0 / 86400;
    live().ElapsedText = u"0:05:00.000"_s;
    EXPECT_EQ(value(refresh(), 1), u"12:34"_s);
    live().TimeOfDay = 0; // no heartbeat yet: the elapsed time
    EXPECT_EQ(value(refresh(), 1), u"0:05:00"_s);
}

// The refresh writes back only what it computes, so a track status the decoder set after the
// view was taken survives it.
TEST_F(SessionStatusTest, KeepsWhatTheDecoderSetSinceTheViewWasTaken)
{
    // The view is taken before the flag changes and is therefore out of date. Copying it back as a
    // whole would bring the old flag and yellow time into the live header; instead the refresh
    // brings the view up to date.
    model.ViewSessionInfo = live();
    live().TrackStatus = u"Y"_s;
    live().YellowTime = 42;
    refresh();
    EXPECT_EQ(live().TrackStatus, u"Y"_s);
    EXPECT_EQ(live().YellowTime, 42);
    EXPECT_EQ(model.ViewSessionInfo.TrackStatus, u"Y"_s);

    // A second thread plays the decoder and changes the header between refreshes. Both sides hold
    // the lock while they touch the model. The counter is atomic because the loop reads it without
    // the lock.
    ModelLock inputLock;
    std::atomic<int> written {0};
    std::thread decoder([&] {
        for (int n = 1; n <= 500; ++n) {
            const QMutexLocker lock(&inputLock);
            live().TrackStatus = n % 2 ? u"G"_s : u"Y"_s;
            live().YellowLaps = n;
            written = n;
        }
    });
    while (written < 500) {
        const QMutexLocker lock(&inputLock);
        UpdateSessionInfo(model, input);
    }
    // The header is read without the lock below, so the thread must have ended. The last write is
    // 500, an even number, hence "Y".
    decoder.join();
    EXPECT_EQ(live().TrackStatus, u"Y"_s);
    EXPECT_EQ(live().YellowLaps, 500);
}

TEST_F(SessionStatusTest, ReplayViewWritesTheReplayHeader)
{
    race();
    input.Options.Mode = RaceMode::Distance;
    model.ReplayState.Active = 1;
    model.ReplayState.SessionInfo = live();
    // The replay's header differs from the live one in race laps, so a mix-up would show. Working
    // the laps out from the leader's 0 laps would give 30 to go, not 12.
    model.ReplayState.SessionInfo.RaceLaps = 30;
    model.ReplayState.SessionInfo.LapsToGo = 12;
    live().RaceLaps = 85;
    EXPECT_EQ(value(refresh(), 2), u"12 / 30"_s) << "a replay keeps its own laps to go";
    // The refresh writes to the header on view, so the live race length must not change during a
    // replay.
    EXPECT_EQ(live().RaceLaps, 85);
    EXPECT_EQ(model.ViewSessionInfo.RaceLaps, 30);
}

TEST_F(SessionStatusTest, TimeUnitBelowOneBecomesOne)
{
    live().TimeUnit = 0;
    refresh();
    // The corrected unit is stored in the live header itself, not just used for this refresh.
    EXPECT_EQ(live().TimeUnit, 1);
}

TEST(SessionStatusCells, BackgroundByColumnTitlesAndValuesAlike)
{
    // The column sets the colour, except in column 2, where the text counts as well: "N/A" is red
    // and a starred projection blue, both in white letters. Titles such as "Green" go through the
    // same function as values.
    EXPECT_EQ(SessionStatusCellStyle(0, u"Time"_s).Background, Colors::Silver);
    EXPECT_EQ(SessionStatusCellStyle(1, u"Elapsed"_s).Background, Colors::White);
    EXPECT_EQ(SessionStatusCellStyle(2, u"N/A"_s).Background, Colors::Red);
    EXPECT_EQ(SessionStatusCellStyle(2, u"N/A"_s).Font, Colors::White);
    EXPECT_EQ(SessionStatusCellStyle(2, u"*3 / 50*"_s).Background, Colors::Blue);
    EXPECT_EQ(SessionStatusCellStyle(2, u"3 / 50"_s).Font, Colors::Black);
    EXPECT_EQ(SessionStatusCellStyle(3, u"Green"_s).Background, TColor(0x00FF00));
    EXPECT_EQ(SessionStatusCellStyle(4, u"Yellow"_s).Background, TColor(0x00FFFF));
    EXPECT_EQ(SessionStatusCellStyle(5, u"Red"_s).Background, Colors::Red);
    EXPECT_EQ(SessionStatusCellStyle(5, u"Red"_s).Font, Colors::White);
    EXPECT_EQ(SessionStatusCellStyle(5, u"Red"_s).Align, CellAlign::Centre);
}

TEST(SessionStatusAnnouncements, HighlightEndsAfterTwoWholeSeconds)
{
    const double last = 46000.5;
    const double second = 1.0 / 86400;
    // Whole seconds are counted, so 2.5 s is still 2 and the highlight stays; it ends at 3. With
    // no highlight on there is nothing to end, however long ago the announcement was.
    EXPECT_FALSE(AnnouncementHighlightEnds(true, last, last + 2.5 * second));
    EXPECT_TRUE(AnnouncementHighlightEnds(true, last, last + 3 * second));
    EXPECT_FALSE(AnnouncementHighlightEnds(false, last, last + 60 * second));
    // Day 0 is 30 December 1899, so noon of the next day is 1.5.
    EXPECT_DOUBLE_EQ(DayNumber(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
}

} // namespace
} // namespace vantrel
