/*
 * Checks what a Results object, the standing of one car, does to the session: scoreboards, lap
 * records, fuel, lap chart, reference laps, session rows and the limits on laps, ranks and cars.
 * The first tests call single steps on a bare SessionModel; the qualifying tests read Lap rows
 * from the bridge database; the handler tests send objects as text and look at the model, the
 * session tables and the reports. A last test plays one script in both thread forms and compares
 * the outcome. Times are microseconds in the objects and the Lap table, milliseconds in the model.
 */
#include "feedreader.h"
#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinmodule.h"
#include "support/eventwait.h"

#include "bridge/tavrinresultslaps.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/laplist.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A model with cars "1" .. "count" and the session values the steps read.
class TavrinResultsLapsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The C locale keeps number texts, such as the decimal point in "1.500", the same on every
        // machine.
        QLocale::setDefault(QLocale::c());
        model.LiveSessionInfo.SessionCode = u"R1"_s;
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        model.LiveSessionInfo.RunType = u"R"_s;
        model.LiveSessionInfo.TrackLength = 2.5;
        for (int i = 1; i <= 3; ++i) {
            TCompetitorInfo car;
            car.Number = QString::number(i);
            car.Status = u"Active"_s;
            model.LiveCompetitors.append(car);
        }
    }
    TCompetitorInfo &car(int index = 0) { return model.LiveCompetitors[index]; }
    // Laps 0 .. times.size() - 1 with the given lap times (ms) and track statuses.
    void laps(int index, const QList<int64_t> &times, const QString &statuses = {})
    {
        TCompetitorInfo &c = car(index);
        // Just Lap, LapTime and the statuses given are written. A test that calls this again for
        // the same car has to set any other field it depends on, such as FuelUsed, itself.
        c.LapList.setLength(times.size());
        for (int i = 0; i < times.size(); ++i) {
            c.LapList[i].Lap = i;
            c.LapList[i].LapTime = times[i];
            if (i < statuses.size())
                c.LapList[i].TrackStatus = statuses.mid(i, 1);
        }
    }

    SessionModel model;
};

TEST_F(TavrinResultsLapsTest, ScoreboardsTakeTheCarAtItsRankAndQualifyingPosition)
{
    // Car 0 holds place 1 of both orders; car 1 states place 3, which follows the last car
    // without leaving a blank place 2.
    model.OverallScoreboard.setLength(2);
    // The index is the place, so a length of 2 means one place beside element 0. Its fresh entry
    // has CompetitorIndex 0, which is what makes car 0 the holder of place 1.
    model.QualifyingScoreboard.setLength(2);
    car(1).Rank = 3;
    car(1).QualifyingPosition = 3;
    car(1).Laps = 57;
    TavrinResultsScoreboards(model, 1);
    // Place 3 was stated but one place was taken, so the car lands at index 2 and the list ends
    // there.
    ASSERT_EQ(model.OverallScoreboard.length(), 3);
    ASSERT_EQ(model.QualifyingScoreboard.length(), 3);
    EXPECT_EQ(model.OverallScoreboard[2].CompetitorIndex, 1);
    EXPECT_EQ(model.OverallScoreboard[2].Value, 57);
    EXPECT_EQ(model.QualifyingScoreboard[2].CompetitorIndex, 1);
    EXPECT_EQ(model.QualifyingScoreboard[2].Value, 57);

    // Now first in both: car 0 moves down, its stated places follow, and neither car is listed
    // twice.
    car(0).Rank = 1;
    car(0).QualifyingPosition = 1;
    car(1).Rank = 1;
    car(1).QualifyingPosition = 1;
    TavrinResultsScoreboards(model, 1);
    for (const TArrayOfScoreboard *order : {&model.OverallScoreboard, &model.QualifyingScoreboard}) {
        ASSERT_EQ(order->length(), 3);
        EXPECT_EQ((*order)[1].CompetitorIndex, 1);
        EXPECT_EQ((*order)[2].CompetitorIndex, 0);
    }
    EXPECT_EQ(car(0).Rank, 2);
    EXPECT_EQ(car(0).QualifyingPosition, 2);

    // Rank 0 writes element 0 of both; a negative rank or one beyond the positions a list may
    // hold touches neither.
    car(2).Laps = 9;
    // Car 2 was given neither a rank nor a qualifying position, so both are still 0 here.
    TavrinResultsScoreboards(model, 2);
    EXPECT_EQ(model.OverallScoreboard[0].CompetitorIndex, 2);
    EXPECT_EQ(model.QualifyingScoreboard[0].Value, 9);
    for (int32_t rank : {-1, 1000000}) {
        car(0).Rank = rank;
        car(0).QualifyingPosition = rank;
        // The step has to throw before it grows a list: with a rank of 1000000 a late check would
        // leave a million blank places behind. The lengths of 3 below show that it does.
        EXPECT_ANY_THROW(TavrinResultsScoreboards(model, 0)) << rank;
        EXPECT_EQ(model.OverallScoreboard.length(), 3);
        EXPECT_EQ(model.QualifyingScoreboard.length(), 3);
    }
    // Without a car nothing happens.
    TavrinResultsScoreboards(model, -1);
    EXPECT_EQ(model.OverallScoreboard.length(), 3);
}

// A car's object states its new rank before the object of the car it passed comes: the passed
// car moves down a place at once instead of leaving the order (a blank results row) while the
// passing car stands at both places.
TEST_F(TavrinResultsLapsTest, APassingCarMovesThePassedOneDownInTheOverallOrder)
{
    for (int i = 0; i < 3; ++i) {
        car(i).Rank = i + 1;
        car(i).Laps = 4;
        TavrinResultsScoreboards(model, i);
    }
    const auto order = [this] {
        // Writes the order as "number/rank" from place 1 on. Reading the rank from the car and not
        // from the index shows whether a car that was moved had its own Rank rewritten too.
        QString text;
        for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p)
            text += car(model.OverallScoreboard[p].CompetitorIndex).Number + u'/'
                + QString::number(car(model.OverallScoreboard[p].CompetitorIndex).Rank) + u' ';
        return text.trimmed();
    };
    EXPECT_EQ(order(), u"1/1 2/2 3/3"_s);
    car(2).Rank = 1; // "3" passes both
    car(2).Laps = 5;
    TavrinResultsScoreboards(model, 2);
    // Car "3" leaves place 3 and goes in at place 1, so "1" slides from 1 to 2 and "2" from 2 to
    // 3, with their ranks following although no object for them has come.
    EXPECT_EQ(order(), u"3/1 1/2 2/3"_s);
    car(0).Rank = 3; // "1" then falls behind "2" as well
    TavrinResultsScoreboards(model, 0);
    // Car "1" goes from place 2 to 3, and "2" closes the gap by moving up from 3 to 2.
    EXPECT_EQ(order(), u"3/1 2/2 1/3"_s);
}

TEST_F(TavrinResultsLapsTest, LapRecordTakesTheCarsValuesAndPushToPassUse)
{
    // The lap record takes its sections from the track's list, so this one entry is what gives the
    // record SectionTimes[0] with the name "LAP".
    TSectionData lapSection;
    lapSection.Name = u"LAP"_s;
    model.TrackData.SectionList.append(lapSection);
    model.TrackData.Sections = 1;
    model.LiveSessionInfo.TrackTemp = 31.5;
    model.LiveSessionInfo.WindDirection = u"NW"_s;

    TCompetitorInfo &c = car();
    c.FuelGreen = 3.25;
    c.PushToPassRemaining = 10;
    // Lap 0 has no lap before it to compare with, so the 10 uses left must not be read as a use,
    // and no fuel is charged.
    c.Laps = 0;
    c.LapStatus = u"T"_s;
    TavrinResultsLapRecord(model, 0);
    ASSERT_EQ(c.LapList.length(), 1);
    EXPECT_EQ(c.LapList[0].DP2P, 0);
    EXPECT_FALSE(c.LapList[0].P2PUsed);
    EXPECT_EQ(c.LapList[0].FuelUsed, 0);

    laps(0, {0, 90000, 90000, 90000, 90000});
    // Lap 4 ended with 10 uses left and the car now states 8, so lap 5 used 10 - 8 = 2. Laps 0 to
    // 4 exist, and the record for lap 5 is added by the step.
    c.LapList[4].PushToPass = 10;
    c.Laps = 5;
    c.Rank = 2;
    c.LapTime = 91000;
    c.ElapsedTime = 455000;
    c.PushToPassRemaining = 8;
    c.LapStatus = u"P"_s;
    c.TrackStatus = u"Y"_s;
    TavrinResultsLapRecord(model, 0);
    const TLapTimes &lap = c.LapList[5];
    EXPECT_EQ(lap.Lap, 5);
    EXPECT_EQ(lap.Rank, 2);
    EXPECT_EQ(lap.LapTime, 91000);
    EXPECT_EQ(lap.TrackStatus, u"Y"_s);
    EXPECT_EQ(lap.PushToPass, 8);
    EXPECT_EQ(lap.DP2P, 2);
    EXPECT_TRUE(lap.P2PUsed);
    EXPECT_EQ(lap.TrackTemp, 31.5);
    EXPECT_EQ(lap.WindDirection, u"NW"_s);
    EXPECT_EQ(lap.SectionTimes[0].Section, u"LAP"_s);
    // The lap's start is the elapsed time less the lap time, 455000 - 91000 = 364000. No session
    // start time or offset is set in this test, so nothing is added to it.
    EXPECT_EQ(lap.SectionTimes[0].StartTOD, 364000);
    // The standing step's letters name the place of the lap.
    EXPECT_EQ(lap.SectionTimes[0].Status, u"P"_s);
    c.LapStatus = u"T"_s;
    // Recording lap 5 a second time writes over the entry in place, so a corrected object changes
    // the lap instead of adding another.
    TavrinResultsLapRecord(model, 0);
    EXPECT_EQ(c.LapList[5].SectionTimes[0].Status, u"T"_s);
    EXPECT_TRUE(model.TrackData.SectionList[0].Enabled);
}

TEST_F(TavrinResultsLapsTest, FuelOfTheLatestLap)
{
    struct Case
    {
        const char *name;
        QString statuses; // of laps 0 .. 2
        QString lapStatus; // of lap 2
        QString pitInStatus; // track status at the pit-in line on lap 2
        double expected; // fuel of lap 2, lap 1 holding 1.0
    };
    // A lap costs the track length divided by the economy of its flag: 2.5 / 3.25, about 0.769,
    // under green and 2.5 / 5.0 = 0.5 under yellow.
    const double green = 2.5 / 3.25;
    const double yellow = 2.5 / 5.0;
    // Lap 2's own flag does not decide alone. With "GYG" lap 2 is green but follows a yellow lap,
    // so it is charged 0.5 and ends at 1.5. A pit lap starts again from 0.0, except when the
    // pit-in line was crossed under red: then the lap is charged like any other.
    const Case cases[] = {
        {"green after green", u"GGG"_s, u"T"_s, u"G"_s, 1.0 + green},
        {"first green after a yellow", u"GYG"_s, u"T"_s, u"G"_s, 1.0 + yellow},
        {"yellow", u"GGY"_s, u"T"_s, u"G"_s, 1.0 + yellow},
        {"pit lap refuels", u"GGG"_s, u"P"_s, u"G"_s, 0.0},
        {"pit-in under red is charged", u"GGY"_s, u"P"_s, u"R"_s, 1.0 + yellow},
    };
    // Index 0 points at the single crossing set up below, so its TrackStatus is the one read for
    // the pit-in line.
    model.PitInLineIndex = 0;
    for (const Case &c : cases) {
        TCompetitorInfo &car = this->car();
        laps(0, {0, 90000, 90000}, c.statuses);
        car.FuelGreen = 3.25;
        car.FuelYellow = 5.0;
        car.Laps = 2;
        car.LapList[1].FuelUsed = 1.0;
        // A leftover value that no case expects, so a step that fails to write lap 2 is noticed,
        // also where the answer is 0.0.
        car.LapList[2].FuelUsed = 7.0;
        car.LapList[2].LapStatus = c.lapStatus;
        car.LapList[2].Crossings.setLength(1);
        car.LapList[2].Crossings[0].TrackStatus = c.pitInStatus;
        TavrinResultsLapFuel(model, 0);
        EXPECT_NEAR(car.LapList[2].FuelUsed, c.expected, 1e-9) << c.name;
    }
    EXPECT_NEAR(green, 0.769, 0.0005);
}

TEST_F(TavrinResultsLapsTest, FuelOfLapsThatNeverArrivedStartsAfterTheStop)
{
    TCompetitorInfo &c = car();
    // Laps 1 .. 4 timed, 5 .. 9 missing, lap 10 the latest; the car stopped on lap 7.
    laps(0, {0, 90000, 90000, 90000, 90000, 0, 0, 0, 0, 0});
    // Marker values: a lap the step leaves alone still holds 100 plus its number afterwards.
    for (int i = 0; i < 10; ++i)
        c.LapList[i].FuelUsed = 100 + i;
    c.FuelGreen = 2.5;
    c.FuelYellow = 5.0;
    c.LastPitLap = 7;
    c.Laps = 10;
    // The leader ran lap 9 under yellow.
    model.LapChartPositions.setLength(10);
    model.LapChartPositions[9].setLength(2);
    model.LapChartPositions[9][1].TrackStatus = u"Y"_s;
    // Laps up to the stop on lap 7 keep their markers. From there the sum goes on: lap 8 is 107 +
    // 2.5 / 2.5 = 108, and lap 9, yellow for the leader, is 108 + 2.5 / 5.0 = 108.5.
    TavrinResultsLapRecord(model, 0);
    EXPECT_EQ(c.LapList[5].FuelUsed, 105);
    EXPECT_EQ(c.LapList[7].FuelUsed, 107);
    EXPECT_DOUBLE_EQ(c.LapList[8].FuelUsed, 108.0);
    EXPECT_DOUBLE_EQ(c.LapList[9].FuelUsed, 108.5);

    // A lap chart of a single entry gives no leader's status: the green economy.
    model.LapChartPositions[9].setLength(1);
    // Lap 9 is worked out afresh from lap 8: 108 + 1 = 109. It held 108.5 after the first call, so
    // the new value shows that the gap is filled again on a repeated call.
    TavrinResultsLapRecord(model, 0);
    EXPECT_DOUBLE_EQ(c.LapList[9].FuelUsed, 109.0);
}

TEST_F(TavrinResultsLapsTest, SecondFastestLap)
{
    // With 90100 the fastest, 90500 on lap 2 is next. Lap 0 has time 0 and must not be taken for a
    // fast lap, though SortedLaps counts it among its four entries.
    laps(0, {0, 90100, 90500, 91000});
    car().FastTime = 90100;
    TavrinResultsSecondFastest(model, 0);
    EXPECT_EQ(car().SecondBestLap, 2);
    EXPECT_EQ(car().SecondBestTime, 90500);
    EXPECT_EQ(car().SortedLaps.length(), 4);

    laps(0, {0, 90000, 90000, 91000});
    car().FastTime = 90000;
    // Laps 1 and 2 share the time 90000. FastLap names lap 1 as the best, so the second best is
    // the other lap with the same time, not the slower 91000.
    car().FastLap = 1;
    TavrinResultsSecondFastest(model, 0);
    EXPECT_EQ(car().SecondBestTime, 90000);
    EXPECT_EQ(car().SecondBestLap, 2);
}

TEST_F(TavrinResultsLapsTest, LapChartOnlyInRacesAndTheLeaderSetsTheSessionValues)
{
    laps(0, {0, 90000, 91000});
    TCompetitorInfo &c = car();
    c.Laps = 2;
    c.CurrentLap = 3;
    c.Rank = 1;
    c.ElapsedTime = 181000;

    model.LiveSessionInfo.RunType = u"P"_s;
    TavrinResultsLapChart(model, 0);
    EXPECT_TRUE(model.LapChartPositions.isEmpty());

    model.LiveSessionInfo.RunType = u"R"_s;
    // Rank 0 means that the car has no place yet, so even in a race it gets no chart entry.
    c.Rank = 0;
    TavrinResultsLapChart(model, 0);
    EXPECT_TRUE(model.LapChartPositions.isEmpty());

    c.Rank = 1;
    // 46800000 ms is 13:00 as a time of day. The 500 ms offset comes on top when the lap's time of
    // day is worked out: 181000 + 46800000 + 500 = 46981500.
    model.LiveSessionInfo.StartTime = 46800000;
    model.LiveSessionInfo.TODOffset = 500;
    TavrinResultsLapChart(model, 0);
    // The chart's first index is the lap and the second the rank. Lap 2 therefore needs rows 0 to
    // 2, and rank 1 needs a row of two entries.
    ASSERT_EQ(model.LapChartPositions.length(), 3);
    ASSERT_EQ(model.LapChartPositions[2].length(), 2);
    EXPECT_EQ(model.LapChartPositions[2][1].CarNumber, u"1"_s);
    EXPECT_EQ(model.LapChartPositions[2][1].ElapsedTime, 181000);
    // The lap's time of day where the chart readers (caution bands by time of day) look.
    EXPECT_EQ(LapInfoTimeOfDay(model.LapChartPositions[2][1]), 181000 + 46800000 + 500);
    EXPECT_EQ(model.LiveSessionInfo.LeaderCurrentLap, 3);
    EXPECT_EQ(model.LiveSessionInfo.LeaderNumber, u"1"_s);
    ASSERT_EQ(model.LapLeaderList.length(), 3);
    EXPECT_EQ(model.LapLeaderList[2].LapTime, 91000);

    // A rank beyond the positions a lap may hold fails the step without growing the chart.
    c.Rank = 5000;
    // The chart row for lap 2 already exists, so its unchanged length of 2 shows that the rank is
    // tested before the row is widened.
    EXPECT_ANY_THROW(TavrinResultsLapChart(model, 0));
    EXPECT_EQ(model.LapChartPositions[2].length(), 2);
}

TEST_F(TavrinResultsLapsTest, ActiveRunRecordsOrdersAndRunningState)
{
    model.LiveSessionInfo.RunType = u"P"_s;
    model.TowThreshold = 1000;
    model.TrackData.MinLapTime = 30000;
    laps(0, {0, 90000, 91000});
    laps(1, {0, 92000});
    car(1).Laps = 1;
    TCompetitorInfo &c = car();
    c.Laps = 2;
    c.Rank = 2;
    c.FastLap = 1;
    c.FastTime = 90000;
    c.LapTime = 91000;
    // The gap of 2000 is wider than the tow threshold of 1000, so the last lap, 91000, becomes the
    // non-tow best even though the fastest lap, 90000, is a different one.
    c.MinGapOnStraights = 2000;
    c.Status = u"In Pit"_s;
    // The last argument is a list of team car numbers split at commas. The blanks around " 1 "
    // must be dropped, or car "1" would not match and TeamCarInfo would stay unset.
    TavrinResultsActiveRun(model, 0, u" 1 ,7"_s);
    EXPECT_EQ(c.BestLap.LapTime, 90000);
    EXPECT_EQ(c.NonTowFastTime, 91000);
    EXPECT_EQ(c.NonTowFastLap, 2);
    EXPECT_TRUE(model.NewLapFlag);
    EXPECT_TRUE(model.NewBestLapFlag);
    EXPECT_EQ(model.LiveSessionInfo.RaceLaps, 3);
    // A car that completes a lap is running again, so "In Pit" gives way to "Active".
    EXPECT_EQ(c.Status, u"Active"_s);
    // Rank 2 of an order that holds no car yet is its first place: no place stays blank.
    ASSERT_EQ(model.OverallScoreboard.length(), 2);
    EXPECT_EQ(model.OverallScoreboard[1].CompetitorIndex, 0);
    EXPECT_EQ(model.OverallScoreboard[1].Value, 2);
    EXPECT_EQ(model.TeamCarInfo.Number, u"1"_s);

    // A faster non-tow lap than the best is no non-tow best; a race keeps its race laps; a rank
    // of 65,535 leaves the overall order.
    model.LiveSessionInfo.RunType = u"R"_s;
    model.LiveSessionInfo.RaceLaps = 50;
    c.NonTowFastTime = 0;
    c.LapTime = 89000;
    c.Rank = 65535;
    TavrinResultsActiveRun(model, 0, {});
    // 89000 is faster than the recorded best of 90000, so it is passed over and the 0 set above
    // stays.
    EXPECT_EQ(c.NonTowFastTime, 0);
    EXPECT_EQ(model.LiveSessionInfo.RaceLaps, 50);
    EXPECT_EQ(model.OverallScoreboard.length(), 2);
}

TEST_F(TavrinResultsLapsTest, ReferenceLapFromLapTwoWithOverTwoSections)
{
    struct Case
    {
        const char *name;
        int laps;
        int sections;
        QString trackStatus;
        bool oval;
        QString runType;
        bool taken;
    };
    const Case cases[] = {
        {"green lap 2", 2, 3, u"G"_s, false, u"R"_s, true},
        {"lap 1", 1, 3, u"G"_s, false, u"R"_s, false},
        {"two sections", 2, 2, u"G"_s, false, u"R"_s, false},
        {"yellow", 2, 3, u"Y"_s, false, u"R"_s, false},
        {"yellow in oval qualifying", 2, 3, u"Y"_s, true, u"Q"_s, true},
    };
    for (const Case &k : cases) {
        model.LiveSessionInfo.RunType = k.runType;
        model.TrackData.IsOval = k.oval;
        // The cases share one model, so both reference laps are cleared first; otherwise the lap
        // taken in the first case would still be there in the cases that must take none.
        model.GreenRollingLap = TLapTimes {};
        TCompetitorInfo &c = car();
        c.RollingLap = TLapTimes {};
        laps(0, {0, 90000, 91000});
        c.Laps = k.laps;
        c.FastLap = 1;
        c.Rank = 1;
        c.LapTime = 91000;
        // k.laps picks the entry that the step will look at, so the flag and the sections go to
        // lap 1 in the "lap 1" case and to lap 2 in the others.
        TLapTimes &lap = c.LapList[k.laps];
        lap.TrackStatus = k.trackStatus;
        lap.SectionTimes.setLength(k.sections);
        for (int i = 0; i < k.sections; ++i)
            lap.SectionTimes[i].SectionTime = 30000;
        TavrinResultsActiveRun(model, 0, {});
        // A reference lap that was not taken keeps its cleared state, whose Lap matches neither 1
        // nor 2, and the session's green lap then has no sections. Yellow is accepted in the case
        // that is both an oval and qualifying.
        EXPECT_EQ(c.RollingLap.Lap == k.laps, k.taken) << k.name;
        EXPECT_EQ(model.GreenRollingLap.SectionTimes.length(), k.taken ? k.sections : 0) << k.name;
    }
}

// The rolling lap starts as a copy of a lap; the rolling averages written into it later must
// not change the lap's own section times.
TEST_F(TavrinResultsLapsTest, TheRollingLapKeepsItsOwnSectionTimes)
{
    laps(0, {0, 90000, 91000}, u"GGG"_s);
    TCompetitorInfo &c = car();
    c.Laps = 2;
    c.FastLap = 1;
    c.Rank = 1;
    c.LapTime = 91000;
    c.LapList[2].SectionTimes.setLength(3);
    for (int i = 0; i < 3; ++i)
        c.LapList[2].SectionTimes[i].SectionTime = 30000 + 1000 * i;
    TavrinResultsActiveRun(model, 0, {});
    ASSERT_EQ(c.RollingLap.Lap, 2);
    // The sections of lap 2 are 30000, 31000 and 32000. Changing the middle one of the rolling lap
    // must show up neither in the lap nor in the session's green lap, so the three need section
    // lists of their own.
    c.RollingLap.SectionTimes[1].SectionTime = 27000;
    EXPECT_EQ(c.LapList[2].SectionTimes[1].SectionTime, 31000);
    EXPECT_EQ(model.GreenRollingLap.SectionTimes[1].SectionTime, 31000);
}

TEST_F(TavrinResultsLapsTest, SessionRowValues)
{
    // 50400000 ms is 14:00, and an hour of elapsed time makes the row's TOD 54000000, which is
    // 15:00.
    model.LiveSessionInfo.StartTime = 50400000;
    model.LiveSessionInfo.TODOffset = 0;
    TCompetitorInfo &c = car();
    c.ElapsedTime = 3600000;
    c.Laps = 2;
    c.PushToPassRemaining = 8;
    // Two laps are done, but the list ends at lap 1, so there is no record to read lap 2's values
    // from.
    laps(0, {0, 90000});
    CompletedLapRow row = TavrinResultsSessionRow(model, 0, QDateTime::currentDateTime());
    EXPECT_EQ(row.TOD, 54000000);
    // A lap list short of the lap: no weather, leader lap or push-to-pass use.
    EXPECT_FALSE(row.Weather);
    EXPECT_FALSE(row.LeaderLap);
    EXPECT_FALSE(row.DP2P);

    laps(0, {0, 90000, 91000});
    // Lap 1 ended with 10 uses and lap 2 with 8, so the row states 10 - 8 = 2.
    c.LapList[1].PushToPass = 10;
    c.LapList[2].PushToPass = 8;
    c.LapList[2].LeaderLap = 4;
    row = TavrinResultsSessionRow(model, 0, QDateTime::currentDateTime());
    EXPECT_EQ(row.DP2P, 2);
    EXPECT_EQ(row.LeaderLap, 4);
    EXPECT_TRUE(row.Weather);

    // 2^32 is one more than 32 bits can hold. The row is refused with an exception instead of
    // being built with a value that has wrapped round.
    c.ElapsedTime = int64_t(1) << 32;
    EXPECT_ANY_THROW(TavrinResultsSessionRow(model, 0, QDateTime::currentDateTime()));
}

TEST_F(TavrinResultsLapsTest, OverdueCars)
{
    struct Case
    {
        const char *name;
        int lines;
        int64_t lapTime;
        double silence; // seconds
        bool hide;
        QString status;
        bool overdue;
    };
    // With three timing lines the limit is three laps, 3 x 100 s = 300 s, so 301 is overdue and
    // 299 is not. With two lines it is one and a half laps, 150 s, which 151 exceeds.
    const Case cases[] = {
        {"three laps of silence", 3, 100000, 301, true, u"Active"_s, true},
        {"short of three laps", 3, 100000, 299, true, u"Active"_s, false},
        {"one and a half laps on two lines", 2, 100000, 151, true, u"Active"_s, true},
        {"Hide Inactive off", 2, 100000, 400, false, u"Active"_s, false},
        {"in pit", 2, 100000, 400, true, u"In Pit"_s, false},
    };
    for (const Case &k : cases) {
        model.HideInactive = k.hide;
        model.TrackData.TimeLines.setLength(k.lines);
        TCompetitorInfo &c = car();
        // Set again for each case, because a call that finds the car overdue also puts its status
        // in brackets.
        c.Status = k.status;
        c.Laps = 5;
        c.LastPitLap = 0;
        c.LapTime = k.lapTime;
        c.ElapsedTime = 1000000;
        // The car's elapsed time of 1000000 ms is 1000 s, so adding the silence puts the session
        // clock exactly that far past the car's last sign of life.
        model.LiveSessionInfo.ElapsedSeconds = 1000 + k.silence;
        EXPECT_EQ(TavrinResultsOverdue(model, 0), k.overdue) << k.name;
        EXPECT_EQ(c.Status, k.overdue ? u"(Active)"_s : k.status) << k.name;
    }

    // Without a lap time the leader's last lap is the limit.
    model.HideInactive = true;
    model.TrackData.TimeLines.setLength(3);
    model.OverallScoreboard.setLength(2);
    model.OverallScoreboard[1].CompetitorIndex = 1;
    car(1).LapTime = 90000;
    TCompetitorInfo &c = car();
    c.Status = u"Active"_s;
    c.LapTime = 0;
    // The last line was crossed at 1000 s. One lap of the leader, 90 s, is allowed here in spite
    // of the three timing lines: 89 s of silence passes and 91 s does not.
    c.Telemetry.LastLineTime = 1000000;
    model.LiveSessionInfo.ElapsedSeconds = 1089;
    EXPECT_FALSE(TavrinResultsOverdue(model, 0));
    model.LiveSessionInfo.ElapsedSeconds = 1091;
    EXPECT_TRUE(TavrinResultsOverdue(model, 0));
}

class TavrinResultsQualifyingLapsTest : public test::TavrinObjectTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        rig.model.LiveSessionInfo.TimeUnit = 1;
        rig.model.LiveSessionInfo.Decimals = 3;
        TCompetitorInfo car;
        // The double quote in the number shows that the number is matched as a plain value and
        // cannot break the text of the query.
        car.Number = u"7\"x"_s;
        rig.model.LiveCompetitors.append(car);
    }
    // Puts a row straight into the bridge's Lap table, with times in microseconds. The times are
    // QVariant so that a test can store a null, which is also what a diff left out becomes.
    void lapRow(int64_t runId, const QString &carNo, int lap, const QVariant &lapTime,
        const QVariant &diff = {})
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.prepare(
            u"INSERT INTO Lap (RunId, CarNo, LapCount, LapTime, DiffTime) VALUES (?, ?, ?, ?, ?)"_s));
        // The placeholders are positional, so the values must be bound in the order of the column
        // list above.
        query.addBindValue(qint64(runId));
        query.addBindValue(carNo);
        query.addBindValue(lap);
        query.addBindValue(lapTime);
        query.addBindValue(diff);
        ASSERT_TRUE(query.exec());
    }
    TLapTimesArray &qlaps() { return rig.model.LiveCompetitors[0].QLapTimes; }
};

TEST_F(TavrinResultsQualifyingLapsTest, LapRowsOfTheRunAndCarByLapNumber)
{
    const QString carNo = u"7\"x"_s;
    lapRow(12, carNo, 0, 41234567, 1500000);
    lapRow(12, carNo, 3, 50000000);
    // Rows for lap 9 of another run and of another car: if either were read, the list would have
    // ten entries instead of four.
    lapRow(13, carNo, 9, 1);
    lapRow(12, u"8"_s, 9, 1);
    TavrinResultsQualifyingLaps(rig.model, module.database().connection(), 0, 12);
    // The highest lap, 3, sets the length to 4, although laps 1 and 2 have no rows. 41234567
    // microseconds are cut down to 41234 ms, not rounded up to 41235.
    ASSERT_EQ(qlaps().length(), 4);
    EXPECT_EQ(qlaps()[0].LapTime, 41234);
    EXPECT_EQ(qlaps()[0].Diff, u"1.500"_s);
    EXPECT_EQ(qlaps()[3].LapTime, 50000);

    // Read again the rows give the same list; a null time keeps the lap's time.
    lapRow(12, carNo, 5, QVariant());
    TavrinResultsQualifyingLaps(rig.model, module.database().connection(), 0, 12);
    TavrinResultsQualifyingLaps(rig.model, module.database().connection(), 0, 12);
    ASSERT_EQ(qlaps().length(), 6);
    EXPECT_EQ(qlaps()[3].LapTime, 50000);
    EXPECT_EQ(qlaps()[5].LapTime, 0);
    // A value no row contains, so that it can be seen to outlast another read of the null time.
    qlaps()[5].LapTime = 777;
    TavrinResultsQualifyingLaps(rig.model, module.database().connection(), 0, 12);
    EXPECT_EQ(qlaps()[5].LapTime, 777);
}

// Results objects of car 12 in the active run 7, through the handler.
class TavrinResultsHandlerTest : public test::TavrinObjectTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        // The objects sent by these tests carry RunId 7, so they belong to the active run.
        module.activeRunId = 7;
        rig.model.LiveSessionInfo.SessionCode = u"R7"_s;
        rig.model.LiveSessionInfo.TimeUnit = 1;
        rig.model.LiveSessionInfo.Decimals = 3;
        rig.model.LiveSessionInfo.RunType = u"R"_s;
    }
    // Sends one Results object for car 12 with 100 s per lap, so three laps give a TotalTime of
    // 300000000. Extra members in more go before the closing brace; they are filled in last, so a
    // percent number in them is not taken for a placeholder.
    void car12(int laps, const QString &more = {})
    {
        line(u"Results"_s,
            u"{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":%1,\"Rank\":1,"
            "\"LastLap\":{\"Time\":100000000},\"TotalTime\":%2%3}"_s.arg(laps)
                .arg(int64_t(laps) * 100000000)
                .arg(more.isEmpty() ? QString() : u","_s + more));
    }
    // Reads one column of a session table as text, in the order of IDX. Column and table names
    // cannot be bound as values, so they go into the statement as quoted identifiers.
    QStringList sessionColumn(const QString &table, const QString &column)
    {
        QStringList values;
        QSqlQuery query(module.session().database().connection());
        EXPECT_TRUE(query.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY IDX"_s.arg(column, table)));
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    // The first car in the field, which exists once a first object has added it; send an object
    // before calling this.
    TCompetitorInfo &car() { return rig.model.LiveCompetitors[0]; }
};

TEST_F(TavrinResultsHandlerTest, OneSessionRowPerCarAndOneSessionLogRowPerLap)
{
    car12(3);
    // The same lap again: the Session row is kept up to date in place, and SessionLog gets no
    // second row for lap 3.
    car12(3);
    EXPECT_EQ(sessionColumn(u"Session"_s, u"Laps"_s), QStringList {u"3"_s});
    EXPECT_EQ(sessionColumn(u"SessionLog"_s, u"Laps"_s), QStringList {u"3"_s});
    car12(4);
    EXPECT_EQ(sessionColumn(u"Session"_s, u"Laps"_s), QStringList {u"4"_s});
    EXPECT_EQ(sessionColumn(u"SessionLog"_s, u"Laps"_s), (QStringList {u"3"_s, u"4"_s}));
    // 3 x 100000000 microseconds are stored as 300000 ms, and lap 4 as 400000.
    EXPECT_EQ(
        sessionColumn(u"SessionLog"_s, u"ElapsedTime"_s), (QStringList {u"300000"_s, u"400000"_s}));
    // The car's laps, scoreboard, lap chart and leader values followed the objects.
    ASSERT_EQ(car().LapList.length(), 5);
    EXPECT_EQ(car().LapList[4].LapTime, 100000);
    EXPECT_EQ(rig.model.OverallScoreboard[1].Value, 4);
    EXPECT_EQ(rig.model.LapChartPositions[4][1].CarNumber, u"12"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.LeaderNumber, u"12"_s);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u"\n"_s).toStdString();
}

TEST_F(TavrinResultsHandlerTest, DisableDBWritesNoRowsButTestsOverdueAndSendsTheLap)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    test::FeedReader reader(server.serverPort());
    // The reader must be connected before the object is sent, or the lap's line would go out with
    // no one to receive it.
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));

    rig.model.DatabaseLogging = false;
    rig.model.HideInactive = true;
    // The car's three laps end at 300 s, and 301 s of silence is longer than three laps of 100 s.
    rig.model.LiveSessionInfo.ElapsedSeconds = 300 + 301;
    car12(3);
    EXPECT_TRUE(sessionColumn(u"Session"_s, u"Laps"_s).isEmpty());
    EXPECT_TRUE(sessionColumn(u"SessionLog"_s, u"Laps"_s).isEmpty());
    EXPECT_EQ(car().Status, u"(Active)"_s);
    const QByteArray lap = reader.waitForLineStartingWith("$C");
    EXPECT_TRUE(lap.contains("12")) << lap.toStdString();
}

TEST_F(TavrinResultsHandlerTest, AnElapsedTimeBeyond32BitsFailsTheRowsAlone)
{
    rig.model.LiveSessionInfo.RunType = u"P"_s;
    car12(3);
    car().GapOnTrack = 500;
    // The new lap's minimum gap starts from the smaller of the last lap's gap and the car's; the
    // rows' step, which would reset it to the car's gap, does not run.
    car().LapList[3].GapOnTrack = 200;
    // 5000000000000 microseconds are 5000000000 ms, above the 4294967295 that 32 bits can hold, so
    // building the session row throws.
    line(u"Results"_s,
        u"{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":4,\"TotalTime\":5000000000000,"
        "\"Diff\":{\"Time\":0,\"Laps\":0}}"_s);
    EXPECT_EQ(sessionColumn(u"SessionLog"_s, u"Laps"_s), QStringList {u"3"_s});
    EXPECT_EQ(car().MinimumGap, 200);
    // Lap 4 is in the car's lap list even though its row is missing: the failure of the rows' step
    // does not undo the steps before it.
    EXPECT_EQ(car().LapList.length(), 5);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2) << lines.join(u"\n"_s).toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR ProcessResult update SessionLogs "_s))
        << lines[0].toStdString();
}

TEST_F(TavrinResultsHandlerTest, LapsAndRanksFarPastTheSessionAreRefusedAndLoggedOncePerCar)
{
    car12(3); // the session's longest lap list: laps 0 .. 3
    auto result = [&](int number, int laps, int rank) {
        line(u"Results"_s,
            u"{\"Id\":%1,\"RunId\":7,\"CarNo\":\"%1\",\"Laps\":%2,\"Rank\":%3}"_s.arg(number)
                .arg(laps)
                .arg(rank));
    };
    auto lapList = [&](const QString &number) {
        return rig.model.LiveCompetitors[FindLiveCar(rig.model, number)].LapList.length();
    };
    // The second round sends the same objects again; the refusal must not be logged a second time.
    for (int round = 0; round < 2; ++round) {
        for (int number = 20; number <= 22; ++number)
            result(number, 10000, 2);
    }
    // The cars themselves were added to the field; what was refused is the lap, so their lap lists
    // are empty.
    for (const QString &number : {u"20"_s, u"21"_s, u"22"_s})
        EXPECT_EQ(lapList(number), 0) << number.toStdString();
    // A car that shows up late may start as far past the leader as the margin allows.
    result(30, 253, 5);
    EXPECT_EQ(lapList(u"30"_s), 254);
    // Five cars: a rank of 1000 would give the lap's chart row a thousand places.
    car12(4, u"\"Rank\":1000"_s);
    // more repeats the Rank that the object already has, and the later 1000 is the one that
    // counts, as the report below shows. The second object is refused without a second line.
    car12(5, u"\"Rank\":1000"_s);
    // The upper bound is cut to the chart's length, so the loop does not read past the end if a
    // refused rank left no row for a lap.
    for (int64_t lap = 4; lap < std::min<int64_t>(6, rig.model.LapChartPositions.length()); ++lap)
        EXPECT_LT(rig.model.LapChartPositions[lap].length(), 100) << lap;
    // The reach is the session's longest lap plus 250, here 3 + 250 = 253, and for ranks the
    // number of cars plus 50, here 5 + 50 = 55.
    EXPECT_EQ(reports().filter(u"--- ERROR ProcessResult car"_s),
        QStringList({u"--- ERROR ProcessResult car 20: lap 10000 beyond the session's laps, 0..253;"
                     u" refused, and logged once for this car"_s,
            u"--- ERROR ProcessResult car 21: lap 10000 beyond the session's laps, 0..253;"
            u" refused, and logged once for this car"_s,
            u"--- ERROR ProcessResult car 22: lap 10000 beyond the session's laps, 0..253;"
            u" refused, and logged once for this car"_s,
            u"--- ERROR ProcessResult car 12: rank 1000 beyond the session's ranks, 0..55;"
            u" refused, and logged once for this car"_s}));
}

// Small objects walk the reach up: car 1 by 250 laps at a time to lap 10000, then every other
// car to lap 10000 in one object each. The field's lap records stop at their bound whatever the
// reach allows, and each car refused is logged once, with the reason.
TEST_F(TavrinResultsHandlerTest, AWalkedUpReachStopsAtTheSessionsLapRecords)
{
    auto result = [&](int number, int laps) {
        line(u"Results"_s,
            u"{\"Id\":%1,\"RunId\":7,\"CarNo\":\"%1\",\"Laps\":%2,\"Rank\":%3}"_s.arg(number)
                .arg(laps)
                .arg(std::min(number, 51)));
    };
    // Each step is as wide as the margin of 250, so each of the 40 objects is just within reach
    // and raises the limit for the next.
    for (int laps = 250; laps <= 10000; laps += 250)
        result(1, laps);
    for (int round = 0; round < 2; ++round) {
        for (int number = 2; number <= 22; ++number)
            result(number, 10000);
    }
    auto lapList = [&](int number) {
        return rig.model.LiveCompetitors[FindLiveCar(rig.model, QString::number(number))]
            .LapList.length();
    };
    // 19 cars of 10001 records each (laps 0 .. 10000) fit in 200000; the 20th would not.
    for (int number = 1; number <= 19; ++number)
        EXPECT_EQ(lapList(number), 10001) << number;
    // A 20th list would bring the total to 190019 + 10001 = 200020, over the bound of 200000, so
    // cars 20 to 22 keep empty lists.
    for (int number = 20; number <= 22; ++number)
        EXPECT_EQ(lapList(number), 0) << number;
    EXPECT_EQ(SessionLapRecords(rig.model), 190019);
    EXPECT_EQ(reports().filter(u"--- ERROR ProcessResult car"_s),
        QStringList({u"--- ERROR ProcessResult car 20: lap 10000 beyond the session's lap records,"
                     u" 190019 of 200000 held; refused, and logged once for this car"_s,
            u"--- ERROR ProcessResult car 21: lap 10000 beyond the session's lap records,"
            u" 190019 of 200000 held; refused, and logged once for this car"_s,
            u"--- ERROR ProcessResult car 22: lap 10000 beyond the session's lap records,"
            u" 190019 of 200000 held; refused, and logged once for this car"_s}));
}

TEST_F(TavrinResultsHandlerTest, CarsPastTheFieldLimitAreLoggedOncePerNumber)
{
    rig.model.LiveCompetitors.setLength(MaxFieldCars);
    // Fills the field with numbers below MaxFieldCars, so 2000 and 2001 match no car there and
    // would have to be added.
    for (int32_t i = 0; i < MaxFieldCars; ++i)
        rig.model.LiveCompetitors[i].Number = QString::number(i);
    for (int round = 0; round < 2; ++round) {
        for (const int number : {2000, 2001}) {
            line(u"Results"_s,
                u"{\"Id\":%1,\"RunId\":7,\"CarNo\":\"%1\",\"Laps\":1,\"Rank\":1}"_s.arg(number));
        }
    }
    EXPECT_EQ(rig.model.LiveCompetitors.length(), MaxFieldCars);
    EXPECT_EQ(reports().filter(u"--- ERROR ProcessResult"_s),
        QStringList({u"--- ERROR ProcessResult car 2000 not added: the field already holds 1000"
                     u" cars; its objects are refused, logged once for this car"_s,
            u"--- ERROR ProcessResult car 2001 not added: the field already holds 1000 cars; its"
            u" objects are refused, logged once for this car"_s}));
    // The bridge database keeps their rows all the same.
    EXPECT_EQ(rows(u"Results"_s, {u"CarNo"_s}), QStringList({u"CarNo=2000"_s, u"CarNo=2001"_s}));
}

// One script of Results objects through the worker and through the main thread: the same
// model values, session rows and "$C" lines.
QStringList tavrinResultsLapsScript(bool mainThread)
{
    // A fresh rig for each run, so the two thread forms share no model, database or port.
    test::TavrinRig rig;
    rig.module.activeRunId = 7;
    rig.rig.model.LiveSessionInfo.SessionCode = u"R7"_s;
    rig.rig.model.LiveSessionInfo.TimeUnit = 1;
    rig.rig.model.LiveSessionInfo.Decimals = 3;
    rig.rig.model.LiveSessionInfo.RunType = u"R"_s;
    TavrinFeedServer &server = rig.module.MLPServer();
    EXPECT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    test::FeedReader reader(server.serverPort());
    EXPECT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    TavrinBridgeWorker worker(rig.module, TavrinObjectHandlers(rig.module));
    worker.start(mainThread);
    const QString script
        = uR"(*a.b.Results:{"Id":1,"RunId":7,"CarNo":"12","Laps":1,"Rank":1,"LastLap":{"Time":90000000},"TotalTime":90000000}
*a.b.Results:{"Id":2,"RunId":7,"CarNo":"14","Laps":1,"Rank":2,"LastLap":{"Time":91000000},"TotalTime":91000000}
*a.b.Results:{"Id":1,"RunId":7,"CarNo":"12","Laps":2,"Rank":1,"LastLap":{"Time":89000000},"TotalTime":179000000}
*a.b.Results:{"Id":2,"RunId":7,"CarNo":"14","Laps":2,"Rank":2,"LastLap":{"Time":90000000},"TotalTime":181000000}
)"_s;
    // The whole script is queued before the worker is woken, so both forms start from the same
    // queue.
    test::QueueTavrinScript(rig.module, script);
    worker.wake();
    // Done when the fourth "$C" line has come.
    QStringList result;
    EXPECT_TRUE(test::waitFor([&] {
        // Lines are kept across polls, while result is built anew each time so that no line is
        // counted twice. The two characters cut off are the line ending.
        while (reader.socket->canReadLine())
            reader.lines.append(reader.socket->readLine().chopped(2));
        result.clear();
        for (const QByteArray &line : reader.lines) {
            if (line.startsWith("$C"))
                result << QString::fromLatin1(line);
        }
        return result.size() == 4;
    }));
    // The worker is stopped before the model and the log table are read, so nothing changes while
    // the result is put together.
    worker.stop();
    const QMutexLocker lock(&rig.rig.input.InputLock);
    for (const TCompetitorInfo &c : rig.rig.model.LiveCompetitors)
        result << c.Number + u':' + QString::number(c.Laps) + u'/'
                + QString::number(c.LapList.length()) + u'/' + QString::number(c.SecondBestTime)
                + u'/' + c.Status;
    result << rig.rig.model.LiveSessionInfo.LeaderNumber;
    QSqlQuery query(rig.rig.live.database().connection());
    // IDX gives the rows in the order they were written, which makes the two runs comparable line
    // by line.
    query.exec(u"SELECT Number, Laps, ElapsedTime FROM SessionLog ORDER BY IDX"_s);
    while (query.next())
        result << u"log "_s + query.value(0).toString() + u'/' + query.value(1).toString() + u'/'
                + query.value(2).toString();
    return result;
}

TEST(TavrinResultsLapsScript, GivesTheSameModelRowsAndLinesInBothThreadForms)
{
    const QStringList worker = tavrinResultsLapsScript(false);
    const QStringList mainThread = tavrinResultsLapsScript(true);
    EXPECT_EQ(worker, mainThread);
    // 4 "$C" lines, 2 cars, 1 leader number and 4 log rows make 11 entries. The count guards
    // against two runs that agree because both came out short.
    EXPECT_EQ(worker.size(), 4 + 2 + 1 + 4) << worker.join(u"; "_s).toStdString();
}

} // namespace
