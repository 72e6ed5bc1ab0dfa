/*
 * Feeds $F records to ProcessFlag and checks the session, the flag periods in the model and the
 * rows meant for the database. A helper builds the record with defaults, so a test names just the
 * fields it changes, and another sets up a race under green. A status change closes the running
 * time, writes the note and message and opens a period; later records of the same status update
 * it. The statistics fields are read after that, in their order, up to an empty one.
 */
#include "sessionrecordfixture.h"

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

namespace {

class FlagRecord : public SessionRecordFixture
{
protected:
    // A $F record: status, green/yellow/red time (time units, hexadecimal), leader and speed.
    static QByteArray record(const QByteArray &status, const QByteArray &green = "EA60",
        const QByteArray &yellow = "4E20", const QByteArray &red = "0",
        const QByteArray &speed = "101.5", const QByteArray &operation = "N")
    {
        // Among the fixed fields, C stands for 12 green laps, 3 for the yellow laps, 2 for the
        // number of yellows, 27 for the leader and 5 for the lead changes.
        return feedRecord({"$F", operation, "7", "R1", status, "0", green, "C", yellow, "3", red,
            "2", "27", "5", speed});
    }

    void flag(const QByteArray &text) { ProcessFlag(*context, text); }

    // A race under green since 40 s, now at 100 s, 10 s of yellow behind it; lap 7 led.
    void greenRaceAt100()
    {
        info.RunType = u"R"_s;
        info.TrackStatus = u"G"_s;
        info.FlagStartTime = 40;
        info.YellowTime = 10;
        info.ElapsedSeconds = 100;
        info.LeaderCurrentLap = 7;
    }
};

TEST_F(FlagRecord, OperationRChangesNothing)
{
    greenRaceAt100();
    // Status, times and speed all differ from the prepared race, so a field applied by mistake
    // would show below.
    flag(record("Y", "EA60", "4E20", "0", "101.5", "R"));
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_EQ(info.GreenLaps, 0);
    EXPECT_EQ(info.AverageSpeed, 0.0);
    EXPECT_TRUE(model.FlagPeriods.isEmpty());
    EXPECT_TRUE(rows->flagRows.empty());
}

TEST_F(FlagRecord, GreenToYellowOpensAPeriodAndAYellowLaterUpdatesIt)
{
    greenRaceAt100();
    // Field 7 empty: the statistics stop there and the green time is the one the change left.
    flag(record("Y", ""));
    EXPECT_EQ(info.PrevTrackStatus, u"G"_s);
    EXPECT_EQ(gear.RecordNote, u"&YELLOW FLAG "_s);
    // The change comes at 100 s, shown as 1:40, and the green run since FlagStartTime 40 lasted 60
    // s.
    EXPECT_EQ(gear.RecordMessage, u"YELLOW Flag at Lap: 7 00:01:40.000 (00:01:00.000 G time)"_s);
    // The total is not that run alone: 100 s elapsed less the 10 s of yellow leave 90 s.
    EXPECT_DOUBLE_EQ(info.GreenTime, 90.0);
    EXPECT_EQ(info.GreenLaps, 0); // not reached
    EXPECT_EQ(info.FlagStartTime, 100.0);
    EXPECT_EQ(info.TrackStatus, u"Y"_s);
    EXPECT_EQ(info.PitLaneStatus, u'C');
    ASSERT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(model.FlagPeriods[0].TrackStatus, u"Y"_s);
    EXPECT_EQ(model.FlagPeriods[0].Leader, u"27"_s);
    EXPECT_EQ(model.FlagPeriods[0].Sequence, 7);
    ASSERT_EQ(rows->flagRows.size(), 1u);
    EXPECT_EQ(rows->flagRows[0].Duration, 0.0);
    EXPECT_EQ(rows->flagRows[0].Leader, u"27"_s);

    info.ElapsedSeconds = 130;
    flag(record("Y", "EA60", "9C40")); // 60 s green, 40 s yellow
    EXPECT_EQ(model.FlagPeriods.length(), 1);
    ASSERT_EQ(rows->flagRows.size(), 1u);
    // 130 - 100 = 30 s since the flag began; the period that is open keeps its one row, which now
    // has a duration.
    EXPECT_EQ(rows->flagRows[0].Duration, 30.0);
    EXPECT_DOUBLE_EQ(info.YellowTime, 10.0); // 40 s less the running 30 s
    EXPECT_DOUBLE_EQ(info.GreenTime, 60.0);
    EXPECT_EQ(info.GreenLaps, 12);
    EXPECT_EQ(info.YellowLaps, 3);
    EXPECT_EQ(info.NumYellows, 2);
    EXPECT_EQ(info.LeadChanges, 5);
    EXPECT_DOUBLE_EQ(info.AverageSpeed, 101.5);
    // The session counts in seconds and the row in time units, here milliseconds, so 10 s become
    // 10000.
    EXPECT_EQ(rows->flagRows[0].YellowTime, 10000);
    EXPECT_EQ(rows->flagRows[0].GreenTime, 60000);
    EXPECT_EQ(rows->flagRows[0].GreenLaps, 12);
}

struct NameCase
{
    const char *status;
    const char *note; // RecordNote after a change from "G"
    const char *statusText; // FeedStatusText begins with it
};

// FlagRecord already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class FlagNames : public FlagRecord, public testing::WithParamInterface<NameCase>
{
};

TEST_P(FlagNames, NameTheChange)
{
    const NameCase &c = GetParam();
    greenRaceAt100();
    // Cleared first, so that the text checked below can only come from this record.
    gear.FeedStatusText.clear();
    // A change to U still writes the status text but leaves the note empty.
    flag(record(c.status));
    EXPECT_EQ(gear.RecordNote, QString::fromLatin1(c.note)) << c.status;
    EXPECT_TRUE(gear.FeedStatusText.startsWith(QString::fromLatin1(c.statusText)))
        << gear.FeedStatusText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Letters, FlagNames,
    testing::Values(NameCase {"K", "&CHECKERED FLAG ", "CHECKERED Flag at: "},
        NameCase {"U", "", "UNFLAGGED Flag at: "}, NameCase {"R", "&RED FLAG ", "RED Flag at: "},
        NameCase {"W", "&WHITE FLAG ", "WHITE Flag at: "}));

TEST_F(FlagRecord, LetterOutsideTheTableKeepsTheStatusButAppliesTheStatistics)
{
    greenRaceAt100();
    flag(record("G"));
    flag(record("Z"));
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_TRUE(gear.RecordNote.isEmpty());
    EXPECT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(info.GreenLaps, 12);
}

TEST_F(FlagRecord, AverageSpeedThatIsNoNumberIsIgnored)
{
    info.AverageSpeed = 88.0;
    flag(record("G", "EA60", "4E20", "0", "fast"));
    // The speed is the last field, so a text there keeps the old average of 88 while the lead
    // changes before it are still applied.
    EXPECT_EQ(info.AverageSpeed, 88.0);
    EXPECT_EQ(info.LeadChanges, 5);
}

TEST_F(FlagRecord, TimeUnitTenthsOfMilliseconds)
{
    info.TimeUnit = 10;
    flag(record("Y", "3E8"));
    // 3E8 is 1000 units; at ten units to the millisecond that is 100 ms, or 0.1 s.
    EXPECT_DOUBLE_EQ(info.GreenTime, 0.1);
    ASSERT_EQ(rows->flagRows.size(), 1u);
    EXPECT_EQ(rows->flagRows[0].GreenTime, 1000); // back in time units
}

TEST_F(FlagRecord, PeriodTakesTheLeadersCurrentLap)
{
    TCompetitorInfo car;
    car.Number = u"27"_s;
    car.CurrentLap = 15;
    model.LiveCompetitors.append(car);
    // The scoreboard's 14 differs from the car's CurrentLap of 15, so the checks below show that
    // the period takes the car's own value.
    model.OverallScoreboard.append(TScoreboard {0, 14});
    flag(record("G"));
    ASSERT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(model.FlagPeriods[0].LeaderLap, 15);
    EXPECT_EQ(rows->flagRows[0].LeaderLap, 15);
}

TEST_F(FlagRecord, NoRowsWhileDatabaseWritesAreOff)
{
    gear.session().DatabaseLogging = false;
    flag(record("G"));
    // The switch holds back the row only; the period in the model is opened all the same.
    EXPECT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_TRUE(rows->flagRows.empty());
}

} // namespace
