#include "feed/overallrecord.h"

#include "feed/timegear.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using Fields = std::map<int, QByteArray>;

// A standard-layout $O record of car 7 (transponder 64) at position 3 with 5 laps, hexadecimal
// numbers; `changes` replaces fields by number, and `last` cuts the record after that field.
QByteArray overallRecord(const Fields &changes = {}, int last = 51)
{
    Fields f {{1, "$O"}, {2, "N"}, {3, "1"}, {4, "R1"}, {5, "64"}, {7, "12"}, {8, "3"}, {9, "2"},
        {10, "4"}, {11, "EA60"}, {12, "2"}, {13, "EB28"}, {14, "5"}, {15, "2BF20"}, {16, "0"},
        {17, "EA60"}, {18, "0"}, {19, "0"}, {20, "0"}, {21, "EA60"}, {22, "6E"}, {23, "1.234"},
        {24, "0.567"}, {26, "2"}, {27, "3"}, {30, "7"}, {31, "Ann"}, {32, "Arbor"}, {33, "IC"},
        {34, "D/H/F"}, {35, ""}, {36, "Team A"}, {37, "1"}, {38, "14"}, {40, "2"}, {41, "3"},
        {42, "0"}, {43, "5"}, {44, "1"}, {45, "2"}, {46, "180.5"}, {47, "179.25"}, {48, "x"},
        {49, "x"}, {50, "x"}, {51, "0"}};
    for (const auto &[n, value] : changes)
        f[n] = value;
    QByteArray text = f[1];
    for (int n = 2; n <= last; ++n)
        text += '\xA6' + (f.count(n) ? f[n] : QByteArray());
    return text;
}

constexpr double Now = 46000.5; // a date-time, days since 1899-12-30
constexpr double OneMinute = 1.0 / 1440.0;

class OverallRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { log << line; });
        TSessionInfo &info = model.LiveSessionInfo;
        info.RunType = u"P"_s;
        info.Decimals = 3;
        info.TimeUnit = 1;
        info.TrackLength = 2.5;
        info.TimeOfDayText = u"0:00:00"_s;
        model.TrackData.Venue = u"R"_s;
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        hooks.displayDigits = [] { return 3; };
        hooks.now = [] { return Now; };
    }

    int32_t process(const QByteArray &record) { return ProcessOverall(gear, record, hooks); }
    TCompetitorInfo &car(int index = 0) { return model.LiveCompetitors[index]; }
    TCompetitorInfo &enter()
    {
        return car(FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, {}));
    }

    SessionModel model;
    TTimeGear gear {model};
    StandingRecordHooks hooks;
    QStringList log;
};

TEST_F(OverallRecordTest, StandardLayoutFillsTheCarAndTheOrders)
{
    ASSERT_EQ(process(overallRecord()), 100);
    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.Marker, 12);
    EXPECT_EQ(c.Rank, 3);
    EXPECT_EQ(c.QualifyingPosition, 2);
    EXPECT_EQ(c.StartPosition, 4);
    EXPECT_EQ(c.QLaps, 5);
    EXPECT_EQ(c.Laps, 5);
    EXPECT_EQ(c.LapTime, 60200);
    EXPECT_EQ(c.FastTime, 60000);
    EXPECT_EQ(c.QLapTimes[1].LapTime, 60000);
    EXPECT_EQ(c.QTotalTime, 60000);
    EXPECT_EQ(c.QStatus, u"Withdrawn"_s); // 6E read as hexadecimal before protocol 1.5.3
    EXPECT_EQ(c.Diff, u"1.234"_s);
    EXPECT_EQ(c.ElapsedTime, 180000);
    EXPECT_EQ(c.PitStops, 2);
    EXPECT_EQ(c.LastPitLap, 3);
    EXPECT_EQ(c.Make, u"D/H/F"_s);
    EXPECT_EQ(c.Engine, u"Honda"_s);
    EXPECT_TRUE(c.Chassis.isEmpty());
    EXPECT_EQ(c.Points, 20);
    EXPECT_EQ(c.EnginePoints, 3);
    EXPECT_EQ(c.Driver, u"Ann Arbor"_s);
    EXPECT_EQ(c.PushToPassRemaining, 5); // no telemetry yet: stale
    EXPECT_TRUE(c.OTStatus);
    EXPECT_EQ(c.Tire, u"Wo"_s);
    EXPECT_DOUBLE_EQ(c.BestLapSpeed, 180.5);
    EXPECT_DOUBLE_EQ(c.LastLapSpeed, 179.25);
    EXPECT_EQ(c.CurrentDriverIndex, 0);
    // The only car of the field: its stated places are the first of each order, with no
    // blank place before them.
    ASSERT_EQ(model.OverallScoreboard.length(), 2);
    EXPECT_EQ(model.OverallScoreboard[1].CompetitorIndex, 0);
    ASSERT_EQ(model.QualifyingScoreboard.length(), 2);
    EXPECT_EQ(model.QualifyingScoreboard[1].Value, 5);
    EXPECT_EQ(log, QStringList {u"using eMav $O P2P for Car #7 Push2Pass:0 new P2P:5"_s});
}

// The record's fields are read as views of its bytes: what the car keeps must be copies, so a
// buffer reused for the next line (as the feed's read buffer is) leaves the car as it was. A
// quoted driver name goes through the quoted-field path of the cutting.
// Before the start an overall record gives every car it names an elapsed time of 0: that is no
// crossing, and the running order keeps such a car on no lap yet.
TEST_F(OverallRecordTest, CarNamedBeforeTheStartIsOnNoLapYet)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    enter().Status = u"Active"_s;
    ASSERT_EQ(car().ElapsedTime, -1);
    ASSERT_EQ(process(overallRecord({{14, "0"}, {15, "0"}})), 100);
    ASSERT_EQ(car().ElapsedTime, 0);
    UpdateRunningOrder(model, false, ViewSource::Live);
    EXPECT_EQ(car().CurrentLap, 0);
}

TEST_F(OverallRecordTest, CarKeepsNothingOfTheRecordBuffer)
{
    QByteArray record = overallRecord({{31, "\"Ann\""}, {35, "Rookie"}});
    ASSERT_EQ(process(record), 100);
    record.fill('9');
    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.Driver, u"Ann Arbor"_s);
    EXPECT_EQ(c.QStatus, u"Withdrawn"_s);
    EXPECT_EQ(c.Diff, u"1.234"_s);
    EXPECT_EQ(c.Make, u"D/H/F"_s);
    EXPECT_TRUE(c.Rookie);
    EXPECT_EQ(c.Tire, u"Wo"_s);
    EXPECT_DOUBLE_EQ(c.BestLapSpeed, 180.5);
}

TEST_F(OverallRecordTest, CorvoQualifyingIsSkipped)
{
    model.LiveSessionInfo.RunName = u"Corvo Qualifying"_s;
    EXPECT_EQ(process(overallRecord()), -1);
    model.LiveSessionInfo.RunName = u"Qualifying"_s;
    model.LiveSessionInfo.Series = u"CORVO"_s;
    model.LiveSessionInfo.RunType = u"Q"_s;
    model.TrackData.Venue = u"I"_s;
    EXPECT_EQ(process(overallRecord()), -1);
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
    model.TrackData.Venue = u"O"_s;
    EXPECT_EQ(process(overallRecord()), 100);
}

TEST_F(OverallRecordTest, QualifyingVenueTakesOnlyGrowingLaps)
{
    model.LiveSessionInfo.RunType = u"Q"_s;
    model.TrackData.Venue = u"I"_s;
    TCompetitorInfo &c = enter();
    c.Laps = 5;
    process(overallRecord());
    EXPECT_EQ(c.LapTime, 0); // laps did not grow
    EXPECT_EQ(c.QualifyingPosition, 0);
    process(overallRecord({{14, "6"}}));
    EXPECT_EQ(car().Laps, 6);
    EXPECT_EQ(car().LapTime, 60200);
    EXPECT_EQ(car().QualifyingPosition, 0);
    EXPECT_TRUE(car().QStatus.isEmpty());
}

TEST_F(OverallRecordTest, StandingRules)
{
    TCompetitorInfo &c = enter();
    c.PitStops = 3;
    c.Diff = u"old"_s;
    model.LiveSessionInfo.RunType = u"R"_s;
    model.LiveSessionInfo.TimeOfDayText = u"14:02:11"_s;
    process(overallRecord());
    EXPECT_EQ(car().PitStops, 3); // 2 is not more
    EXPECT_EQ(car().LastPitLap, 3);
    EXPECT_EQ(car().Diff, u"old"_s); // races keep their gap texts
    EXPECT_EQ(car().Rank, 0); // a running road-course clock: the rank is not the record's

    model.LiveSessionInfo.RunType = u"P"_s;
    model.TrackData.IsOval = true;
    process(overallRecord({{8, "1A"}, {23, "+1 Lap"}, {24, "1.5"}}));
    EXPECT_EQ(car().Rank, 26);
    EXPECT_EQ(car().Diff, u"+1 Lap"_s);
    EXPECT_EQ(car().Gap, u"1.5"_s);

    // From protocol 1.5.3 the same position is no number: the record ends there.
    gear.setProtocolVersion("1.5.3");
    EXPECT_THROW(process(overallRecord(
                     {{8, "1A"}, {11, "60000"}, {13, "60200"}, {17, "60000"}, {21, "60000"}})),
        FeedConversionError);
    EXPECT_EQ(car().Rank, 26);
}

// The session sent again from its start (a reconnect) repeats each car's overall records: one
// of fewer laps, or of the same laps and an earlier elapsed time, than the car's latest, or that
// record itself, leaves the car and the orders where they were; a forgotten session takes it.
TEST_F(OverallRecordTest, StandingSentAgainLeavesTheCarAndTheOrders)
{
    model.TrackData.IsOval = true; // the record's position is taken whatever the clock
    FindOrAddCompetitor(model, u"8"_s, -1, true, -1, -1, false, {});
    const QByteArray lap4 = overallRecord({{8, "2"}, {14, "4"}, {15, "2A300"}, {23, "0.5"}});
    const QByteArray lap5 = overallRecord({{8, "1"}, {23, "Leader"}});
    const QByteArray other = overallRecord({{8, "2"}, {30, "8"}, {5, "65"}, {14, "5"}});
    ASSERT_EQ(process(lap4), 101);
    ASSERT_EQ(process(lap5), 101);
    ASSERT_EQ(process(other), 100);
    const auto standing = [this] {
        const TCompetitorInfo &c = car(1);
        return u"rank %1 qlaps %2 laps %3 diff %4 first %5"_s.arg(c.Rank)
            .arg(c.QLaps)
            .arg(c.Laps)
            .arg(c.Diff)
            .arg(model.OverallScoreboard[1].CompetitorIndex);
    };
    const QString latest = standing();
    ASSERT_EQ(latest.toStdString(), "rank 1 qlaps 5 laps 5 diff Leader first 1");

    const QByteArray earlier = overallRecord({{8, "2"}, {14, "5"}, {15, "2BE00"}});
    for (const QByteArray &record : {lap4, earlier, lap5}) {
        EXPECT_EQ(process(record), 0);
        EXPECT_EQ(standing().toStdString(), latest.toStdString());
    }
    // A new standing of the same moment is taken: positions change while a car is on its lap.
    EXPECT_EQ(process(overallRecord({{8, "2"}, {23, "0.1"}})), 101);
    EXPECT_EQ(car(1).Diff, u"0.1"_s);

    gear.forgetSessionSent();
    EXPECT_EQ(process(lap4), 101);
    EXPECT_EQ(car(1).QLaps, 4);
}

TEST_F(OverallRecordTest, EmptyQualifyingPositionEndsTheRecordButPassesAreSummed)
{
    enter().Passes = 4;
    FindOrAddCompetitor(model, u"8"_s, -1, true, -1, -1, false, {});
    car(1).Passes = 3;
    EXPECT_THROW(process(overallRecord({{9, ""}, {30, "8"}})), FeedConversionError);
    EXPECT_EQ(car(1).StartPosition, 0);
    EXPECT_EQ(car(1).Rank, 0);
    EXPECT_EQ(model.LiveSessionInfo.Int1109, 7);
}

// The short layouts and the push-to-pass and tyre values under the telemetry rule.
TEST_F(OverallRecordTest, ShortLayoutsTakePassesAndStaleTelemetryValues)
{
    TCompetitorInfo &c = enter();
    c.PushToPassRemaining = 7;
    process(overallRecord({{46, "C"}, {47, "3"}, {48, "1"}}, 48));
    EXPECT_EQ(car().Passes, 12);
    EXPECT_EQ(car().PushToPassRemaining, 3);
    EXPECT_EQ(car().Tire, u"Ao"_s);
    EXPECT_EQ(model.LiveSessionInfo.Int1109, 12);
    EXPECT_EQ(log, QStringList {u"using $O P2P for Car #7 Push2Pass:7 new P2P:3"_s});

    // Passes layout: roster index 4, passes made and passed, push-to-pass from 48, speeds worked
    // out from the lap times.
    log.clear();
    process(
        overallRecord({{46, "E"}, {47, "2"}, {48, "9"}, {49, "P"}, {50, "4"}, {51, "171.234"}}));
    EXPECT_EQ(car().CurrentDriverIndex, 4);
    EXPECT_EQ(car().Passes, 14);
    EXPECT_EQ(car().TimesPassed, 2);
    EXPECT_EQ(car().PushToPassRemaining, 9);
    EXPECT_FALSE(car().OTStatus);
    EXPECT_EQ(car().Tire, u"P"_s);
    EXPECT_DOUBLE_EQ(car().LastLapSpeed, 2.5 / 60.2 * 3600.0);
    EXPECT_DOUBLE_EQ(car().BestLapSpeed, 150.0);
    EXPECT_EQ(log, QStringList {u"using eMav $O P2P for Car #7 Push2Pass:3 new P2P:9"_s});

    // Fresh telemetry with a count of its own keeps push-to-pass and tyre.
    car().Telemetry.SampleTime = Now - OneMinute;
    car().Telemetry.PushToPassRemain = 0;
    process(overallRecord({{43, "1"}, {45, "3"}}));
    EXPECT_EQ(car().PushToPassRemaining, 9);
    EXPECT_EQ(car().Tire, u"P"_s);

    // Equal count in a long layout: set again, nothing logged.
    car().Telemetry.SampleTime = 0;
    log.clear();
    process(overallRecord({{43, "9"}}));
    EXPECT_EQ(car().PushToPassRemaining, 9);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OverallRecordTest, RawStatusLayoutAndSpeedsWithoutATrack)
{
    enter();
    model.LiveSessionInfo.TrackLength = 0;
    // Field 51 empty and 50 set: 42 to 50 move up one place, the status is a text.
    process(overallRecord(
        {{22, "Q1"}, {42, "1"}, {46, "120.5"}, {47, ""}, {49, "x"}, {50, "2"}, {51, ""}}));
    EXPECT_EQ(car().QStatus, u"Q1"_s);
    EXPECT_FALSE(car().OffTrack); // field 42 became empty
    EXPECT_EQ(car().CurrentDriverIndex, 2);
    EXPECT_DOUBLE_EQ(car().LastLapSpeed, 120.5); // field 46 moved to 47
    EXPECT_DOUBLE_EQ(car().BestLapSpeed, 2.0);
    EXPECT_EQ(car().Tire, u"Ao"_s);

    // Without a track length an empty speed field keeps the speed.
    process(overallRecord({{47, ""}}));
    EXPECT_DOUBLE_EQ(car().LastLapSpeed, 120.5);
    EXPECT_DOUBLE_EQ(car().BestLapSpeed, 180.5);
}

} // namespace
