#include "feed/sectiontimerecord.h"

#include "feed/timegear.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "tracklinefixture.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::feedRecord;

// A session on the five-line track (S1 .. S5, S5 ends at the control line SF)
// with car 7 on the field, running green, and a SectionLog stand-in.
class SectionTimeRecordTest : public testing::Test
{
protected:
    SectionTimeRecordTest()
    {
        test::buildFiveLineTrack(model);
        model.LiveSessionInfo.TrackStatus = u"G"_s;
        model.LiveSessionInfo.ElapsedSeconds = 600;
        model.LiveSessionInfo.RunType = u"R"_s;
        car7 = FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, CarSettingsFolders {});
        car().Status = u"Active"_s;
        hooks.putSectionLogRow = [this](const SectionLogRow &row) {
            rows.push_back(row);
            return true;
        };
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
    }

    TCompetitorInfo &car() { return model.LiveCompetitors[car7]; }

    // "$S" for car number `number`, transponder 0x65.
    void send(const QByteArray &section, const QByteArray &tod, const QByteArray &time,
        const QByteArray &laps, const QByteArray &op = "N", const QByteArray &number = "7")
    {
        ProcessSectionTime(gear,
            feedRecord({"$S", op, "x", "24R", number, " 65 ", section, tod, time, laps}), hooks);
    }

    // Puts a section time into lap `lap` of car 7 as an earlier record would have.
    void fileTime(int32_t lap, int32_t section, int32_t time, const QString &status,
        const QString &trackStatus = u"G"_s)
    {
        if (car().LapList.length() <= lap)
            car().LapList.setLength(lap + 1);
        TLapTimes &l = car().LapList[lap];
        if (l.SectionTimes.length() < 5)
            l.SectionTimes.setLength(5);
        l.SectionTimes[section].SectionTime = time;
        l.SectionTimes[section].Status = status;
        l.SectionTimes[section].TrackStatus = trackStatus;
    }

    SessionModel model;
    TTimeGear gear {model};
    SectionTimeHooks hooks;
    std::vector<SectionLogRow> rows;
    int32_t car7 = -1;
};

TEST_F(SectionTimeRecordTest, FilesTheTimeInTheLapAndWritesItsRow)
{
    model.LiveSessionInfo.StartTime = 36000000;
    car().GapOnTrack = 1500;
    car().PriorCar = u"9"_s;
    car().Driver = u"Ann Lee"_s;
    send("S2", "2263B60", "7530", "2"); // 10:01:00.000, 30.000 s, 2 laps done

    ASSERT_EQ(car().LapList.length(), 4);
    const TSectionTimes &s = car().LapList[3].SectionTimes[1];
    EXPECT_EQ(s.Section, u"S2"_s);
    EXPECT_EQ(s.Lap, 3);
    EXPECT_EQ(s.SectionTime, 30000);
    EXPECT_EQ(s.ElapsedTime, 60000);
    EXPECT_EQ(s.TOD, 36060000);
    EXPECT_EQ(s.StartTOD, 36030000);
    EXPECT_EQ(s.EndTOD, 36060000);
    EXPECT_EQ(s.Status, u"T"_s);
    EXPECT_EQ(s.TrackStatus, u"G"_s);
    EXPECT_EQ(s.GapOnTrack, 1500);
    EXPECT_EQ(car().MinimumGap, 1500); // a car without a minimum takes the first gap
    EXPECT_EQ(car().SectionPriorCar, u"9"_s);

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].SessionCode, u"24R"_s);
    EXPECT_EQ(rows[0].Number, u"7"_s);
    EXPECT_EQ(rows[0].TransponderID, 0x65);
    EXPECT_EQ(rows[0].Driver, u"Ann Lee"_s);
    EXPECT_EQ(rows[0].Section, u"S2"_s);
    EXPECT_EQ(rows[0].Lap, 3);
    EXPECT_EQ(rows[0].SectionTime, 30000);
    EXPECT_EQ(rows[0].ElapsedTime, 60000);
    EXPECT_EQ(rows[0].TOD, 36060000);
    EXPECT_EQ(rows[0].Status, u"Active"_s);
}

TEST_F(SectionTimeRecordTest, IgnoredRecordsChangeNothing)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    car().ElapsedTime = -1; // would otherwise note "not crossed S/F yet"
    gear.FeedStatusText = u">"_s;
    for (const QByteArray &time : {QByteArray("0"), QByteArray()})
        send("S2", "2263B60", time, "2");
    send("S2", "2263B60", "7530", "2", "R");
    EXPECT_EQ(gear.FeedStatusText, u">"_s);
    EXPECT_EQ(car().LastCrossingTOD, 0);
    EXPECT_TRUE(car().LapList.isEmpty());
    EXPECT_TRUE(rows.empty());
}

TEST_F(SectionTimeRecordTest, AddsAnUnknownCarOnlyForVersionOneThree)
{
    send("S1", "2263B60", "7530", "2", "N", "12");
    EXPECT_EQ(model.LiveCompetitors.length(), 1);
    EXPECT_TRUE(rows.empty());

    gear.VersionText = "1.3";
    send("S1", "2263B60", "7530", "2", "N", "12");
    ASSERT_EQ(model.LiveCompetitors.length(), 2);
    EXPECT_EQ(model.LiveCompetitors[1].Number, u"12"_s);
    EXPECT_EQ(model.LiveCompetitors[1].TransponderID, 0x65);
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(SectionTimeRecordTest, LapIndexFollowsTheSessionClock)
{
    model.LiveSessionInfo.ElapsedSeconds = 0;
    send("S1", "2263B60", "7530", "3");
    ASSERT_EQ(car().LapList.length(), 4);
    EXPECT_EQ(car().LapList[3].SectionTimes[0].SectionTime, 30000);

    // Without a readable lap count the car's own laps are taken.
    model.LiveSessionInfo.ElapsedSeconds = 600;
    car().Laps = 4;
    send("S1", "2263B60", "7531", "zz");
    ASSERT_EQ(car().LapList.length(), 6);
    EXPECT_EQ(car().LapList[5].SectionTimes[0].SectionTime, 30001);
}

TEST_F(SectionTimeRecordTest, GrowsTheLapListLeavingSkippedLapsEmpty)
{
    car().LapList.setLength(3);
    send("S1", "2263B60", "7530", "6");
    ASSERT_EQ(car().LapList.length(), 8);
    for (int lap = 3; lap <= 6; ++lap)
        EXPECT_TRUE(car().LapList[lap].SectionTimes.isEmpty()) << lap;
    EXPECT_EQ(car().LapList[7].SectionTimes.length(), 5);
}

TEST_F(SectionTimeRecordTest, UnknownSectionStillWritesItsRow)
{
    send("Q9", "2263B60", "7530", "2");
    EXPECT_TRUE(car().LapList.isEmpty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Section, u"Q9"_s);
    EXPECT_EQ(rows[0].Lap, 3);
}

TEST_F(SectionTimeRecordTest, RowsWaitForDatabaseWritesAndSurviveAFailingTable)
{
    gear.session().DatabaseLogging = false;
    send("S1", "2263B60", "7530", "2");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(car().LapList[3].SectionTimes[0].SectionTime, 30000);

    gear.session().DatabaseLogging = true;
    hooks.putSectionLogRow
        = [](const SectionLogRow &) -> bool { throw std::runtime_error("disk I/O error"); };
    EXPECT_NO_THROW(send("S2", "2263B60", "7530", "2"));
}

// The first section to end at the control line after the car crossed it fixes
// the session's start time of day.
TEST_F(SectionTimeRecordTest, CalibratesTheStartTimeAtTheControlLine)
{
    model.LiveSessionInfo.StartDate = 46000;
    car().ElapsedTime = 60000;
    car().Telemetry.LastLineName = u"L4"_s;
    send("S5", "2932DFC", "7530", "0"); // just before noon
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 0) << "the car was not last seen at SF";

    car().Telemetry.LastLineName = u"SF"_s;
    send("S5", "2932E00", "7530", "0"); // noon
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 43140000);
    EXPECT_DOUBLE_EQ(model.LiveSessionInfo.StartDateTime, 46000 + 43140000 / 86400000.0);

    // Under a red flag a later mismatch moves the time-of-day offset instead.
    model.LiveSessionInfo.RedTime = 300;
    send("S5", "2933DA0", "7531", "0"); // 4 s later by the clock, same elapsed time
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 43140000);
    EXPECT_EQ(model.LiveSessionInfo.TODOffset, 4000);
}

TEST_F(SectionTimeRecordTest, PaceRatioComparesTheBestLapWithTheCurrentOne)
{
    car().Laps = 2;
    car().BestLap.SectionTimes.setLength(5);
    car().BestLap.SectionTimes[0].SectionTime = 27000;
    send("S1", "2263B60", "7530", "1"); // lap 2, 30 s against a best of 27 s
    EXPECT_DOUBLE_EQ(car().Telemetry.Double348, 0.9);

    // A crossing newer than the section's end leaves the ratio unknown.
    car().Telemetry.LastLineTime = 5;
    send("S1", "2263B64", "7530", "1"); // the next passage: the one before is held
    EXPECT_DOUBLE_EQ(car().Telemetry.Double348, 1.0);
}

TEST_F(SectionTimeRecordTest, CarBeforeItsFirstCrossingInARaceIsNoted)
{
    model.LiveSessionInfo.RunType = u"r"_s;
    car().ElapsedTime = -1;
    send("S1", "2263B60", "7530", "0");
    EXPECT_EQ(gear.FeedStatusText, u"not crossed S/F yet"_s);
    EXPECT_EQ(car().LastCrossingTOD, 36060000);
    EXPECT_EQ(rows.size(), 1u); // the record is still filed
}

struct AverageCase
{
    const char *name;
    std::vector<std::tuple<int32_t, int32_t, const char *>> earlier; // lap, time, status
    const char *time; // the record's section time, hexadecimal
    int32_t expected;
};

class SectionTimeAverages : public SectionTimeRecordTest,
                            public testing::WithParamInterface<AverageCase>
{
};

// Car 7 has 4 laps done; its record for S1 (not ending at SF) is filed in lap 5,
// where the walk back over LapsToAverage = 3 green laps on track starts.
TEST_P(SectionTimeAverages, AverageTheLastGreenLapsOnTrack)
{
    const AverageCase &c = GetParam();
    car().Laps = 4;
    for (const auto &[lap, time, status] : c.earlier)
        fileTime(lap, 0, time, QString::fromLatin1(status));
    send("S1", "2263B60", c.time, "4");
    ASSERT_GE(car().RollingLap.SectionTimes.length(), 1);
    EXPECT_EQ(car().RollingLap.SectionTimes[0].SectionTime, c.expected);
    EXPECT_EQ(car().RollingLap.Lap, 5);
    EXPECT_EQ(model.GreenRollingLap.SectionTimes[0].SectionTime, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Laps, SectionTimeAverages,
    testing::Values(
        AverageCase {"ThreeGreenLaps", {{4, 31000, "T"}, {3, 32000, "T"}}, "7530", 31000},
        AverageCase {"PitLapSkipped", {{4, 31000, "P"}, {3, 32000, "T"}, {2, 29000, "Active"}},
            "7530", 30333},
        AverageCase {"TruncatingDivision", {{4, 30003, "T"}, {3, 0, "T"}}, "7530", 30001}),
    [](const testing::TestParamInfo<AverageCase> &info) { return info.param.name; });

TEST_F(SectionTimeRecordTest, GreenReferenceKeepsItsFirstAverage)
{
    car().Laps = 4;
    send("S1", "2263B60", "7530", "4");
    send("S1", "2263B60", "4E20", "4"); // 20 s, a faster average
    EXPECT_EQ(car().RollingLap.SectionTimes[0].SectionTime, 20000);
    EXPECT_EQ(model.GreenRollingLap.SectionTimes[0].SectionTime, 30000);
}

TEST_F(SectionTimeRecordTest, YellowReferenceOnlyTheLeaderReplaces)
{
    model.LiveSessionInfo.TrackStatus = u"Y"_s;
    car().Laps = 4;
    car().Rank = 2;
    send("S1", "2263B60", "9C40", "4"); // 40 s under yellow
    ASSERT_GE(model.YellowRollingLap.SectionTimes.length(), 1);
    EXPECT_EQ(model.YellowRollingLap.SectionTimes[0].SectionTime, 40000);
    EXPECT_EQ(model.YellowRollingLap.SectionTimes[0].Section, u"S1"_s);

    send("S1", "2263B60", "AFC8", "4"); // 45 s
    EXPECT_EQ(model.YellowRollingLap.SectionTimes[0].SectionTime, 40000);
    car().Rank = 1;
    send("S1", "2263B64", "AFC8", "4"); // the next passage: the one before is held
    EXPECT_EQ(model.YellowRollingLap.SectionTimes[0].SectionTime, 45000);
}

struct PitPassCase
{
    const char *secondLaps; // laps done at the second pass, hexadecimal
    int64_t passages;
};

class SectionTimePitLane : public SectionTimeRecordTest,
                           public testing::WithParamInterface<PitPassCase>
{
};

// With separate start/finish and pit start/finish lines, a pass on the lap after
// a stop still belongs to that stop.
TEST_P(SectionTimePitLane, OnePassagePerStop)
{
    model.PitLaneSection = u"S3"_s;
    model.TrackData.PitControlLine = u"PF"_s;
    send("S3", "2263B60", "7530", "9"); // lap 10
    send("S3", "22725C0", "7530", GetParam().secondLaps);
    EXPECT_EQ(car().PitLanePassages.length(), GetParam().passages);
    EXPECT_EQ(car().PitLanePassages[0].Lap, 10);
    EXPECT_EQ(car().PitLanePassages[0].Section, u"S3"_s);
    EXPECT_EQ(car().LastPitLap, car().PitLanePassages.length() == 1 ? 11 : 12);
}

INSTANTIATE_TEST_SUITE_P(
    Laps, SectionTimePitLane, testing::Values(PitPassCase {"A", 1}, PitPassCase {"B", 2}));

TEST_F(SectionTimeRecordTest, OnlyARealStopResetsTheFuelEstimate)
{
    model.PitLaneSection = u"S3"_s;
    model.MinimumPitStopTime = 20000;
    model.PitInLineIndex = 2; // L2, where S3 starts
    car().Laps = 3;
    fileTime(3, 2, 0, u"T"_s);
    car().LapList[3].FuelUsed = 5.0;
    car().LapList[3].Crossings.setLength(5);
    car().LapList[3].Crossings[2].TrackStatus = u"R"_s;

    send("S3", "2263B60", "3A98", "2"); // lap 3, 15 s: a drive-through
    EXPECT_DOUBLE_EQ(car().LapList[3].FuelUsed, 5.0);
    send("S3", "2263B60", "7530", "2"); // 30 s, but stopped under red
    EXPECT_DOUBLE_EQ(car().LapList[3].FuelUsed, 5.0);
    car().LapList[3].Crossings[2].TrackStatus = u"G"_s;
    send("S3", "2263B64", "7530", "2"); // the next passage: the one before is held
    EXPECT_DOUBLE_EQ(car().LapList[3].FuelUsed, 0.0);
}

} // namespace
} // namespace vantrel
