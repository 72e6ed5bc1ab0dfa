/*
 * Drives ProcessSeriesHeartbeat with $X records built from an array of fields and checks its
 * return value, the session info, the flag periods and the captured flag rows. Tests start from
 * one valid green-flag record, vary its fields and send it, in several cases more than once, since
 * the outcome depends on the flag start and status already stored. Values are stored as the record
 * is worked through, so one that fails midway leaves its earlier values in place.
 */
#include "sessionrecordfixture.h"

#include "model/orders.h"

#include <array>

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

namespace {

// The fields of a $X record, 1 to 25; numbers decimal (protocol 1.5.3).
using Fields = std::array<QByteArray, 26>;

class SeriesHeartbeat : public SessionRecordFixture
{
protected:
    void SetUp() override
    {
        SessionRecordFixture::SetUp();
        gear.setProtocolVersion("1.5.3");
        // While this is off, a recent heartbeat can hold back the clock of a $X record;
        // RecentHeartbeatKeepsStatusAndClock turns it on to show the difference.
        gear.Settings.UseMavixTimes = false;
    }

    // Index 0 stays empty so that the indexes match the field numbers. Time units are thousandths
    // of a second, so the flag start of 720000 is 720 s.
    static Fields fields()
    {
        Fields f;
        f[1] = "$X";
        f[2] = "N";
        f[3] = "1";
        f[4] = "R1";
        f[5] = "Corvo 500";
        f[6] = "Corvo Speedway";
        f[7] = "2.5";
        f[8] = "Oval";
        f[9] = "600"; // green, yellow, red seconds
        f[10] = "120";
        f[11] = "0";
        f[12] = "G";
        f[13] = "720000"; // flag start, time units
        f[14] = "1800"; // time to go, seconds
        return f;
    }

    // Trailing empty fields are dropped, so the record's length follows the highest field a test
    // fills: 14 by default, 18 in the extended form, 25 in the series form. Empty fields in
    // between keep their separators; otherwise the later ones would shift.
    static QByteArray record(const Fields &f)
    {
        QByteArray text = f[1];
        int last = 25;
        while (last > 1 && f[size_t(last)].isEmpty())
            --last;
        for (int i = 2; i <= last; ++i)
            text += TTimeGear::FieldSeparator + f[size_t(i)];
        return text;
    }

    int32_t series(const Fields &f) { return ProcessSeriesHeartbeat(*context, record(f)); }
};

// A missing status gives -1, but what was read before that point stays, including the time of this
// heartbeat.
TEST_F(SeriesHeartbeat, WithoutStatusFailsButKeepsEventAndTrack)
{
    Fields f = fields();
    f[12] = "";
    EXPECT_EQ(series(f), -1);
    EXPECT_TRUE(gear.SeriesHeartbeatSeen);
    EXPECT_DOUBLE_EQ(context->LastSeriesHeartbeatTime, now);
    EXPECT_EQ(info.EventName, u"Corvo 500"_s);
    EXPECT_EQ(info.Title2, u"Corvo Speedway"_s);
    EXPECT_TRUE(model.TrackData.IsOval);
    EXPECT_DOUBLE_EQ(info.TrackLength, 2.5);
    EXPECT_TRUE(info.TrackStatus.isEmpty());
}

TEST_F(SeriesHeartbeat, EventAndTrackFields)
{
    Fields f = fields();
    info.EventName = u"kept"_s;
    f[5] = "unknown";
    f[7] = "0";
    series(f);
    EXPECT_EQ(info.EventName, u"kept"_s);
    EXPECT_EQ(info.TrackLength, 0.0);
    f[5] = "";
    series(f);
    EXPECT_TRUE(info.EventName.isEmpty());

    for (const auto &[type, oval] :
        {std::pair {"O", true}, std::pair {"I", true}, std::pair {"Corvo", true},
            std::pair {"Road", false}, std::pair {"", false}, std::pair {"oval", false}}) {
        f[8] = type;
        series(f);
        EXPECT_EQ(model.TrackData.IsOval, oval) << type;
    }
}

TEST_F(SeriesHeartbeat, AccumulatorsClockAndFlagStart)
{
    info.ElapsedSeconds = 900;
    const double start = day(2026, 12, 14) + 13.0 / 24.0; // the green at 13:00:00
    info.StartDateTime = start;
    Fields f = fields();
    EXPECT_EQ(series(f), 5); // a first flag start is announced
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_EQ(info.StateText, u"In Progress"_s);
    EXPECT_DOUBLE_EQ(info.GreenTime, 600.0); // the running flag's, at its start
    EXPECT_DOUBLE_EQ(info.YellowTime, 120.0);
    EXPECT_DOUBLE_EQ(info.FlagStartTime, 720.0);
    EXPECT_DOUBLE_EQ(info.TimeToGoSeconds, 1800.0);
    EXPECT_EQ(info.TimeToGoText, u"30:00"_s);
    EXPECT_EQ(info.ElapsedText, u"15:00"_s);
    // 900 s elapsed plus 1800 s to go.
    EXPECT_DOUBLE_EQ(info.ScheduledDuration, 2700.0);
    EXPECT_EQ(gear.FeedStatusText, u"FLAG -> G flag at ElapsedTime: 00:12:00.000"_s);
    ASSERT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(model.FlagPeriods[0].StartElapsed, 720000);
    ASSERT_EQ(rows->flagRows.size(), 1u);
    EXPECT_EQ(rows->flagRows[0].TrackStatus, u"G"_s);
    EXPECT_EQ(rows->flagRows[0].ElapsedTime, 720000.0);
    // The time of day the period began: 13:12:00.
    EXPECT_DOUBLE_EQ(rows->flagRows[0].TOD.value_or(0), start + 720.0 / 86400.0);

    // The same flag start again: nothing announced.
    gear.FeedStatusText.clear();
    f[9] = "999";
    EXPECT_EQ(series(f), 0);
    EXPECT_TRUE(gear.FeedStatusText.isEmpty());
    EXPECT_DOUBLE_EQ(info.GreenTime, 600.0); // the running green is not taken from the record

    // A yellow from 1000 s: a new period, announced.
    f[12] = "Y";
    // 1000 s is 16:40. Green is no longer the running flag, so its total is now taken from the
    // record and becomes 999.
    f[13] = "1000000";
    EXPECT_EQ(series(f), 5);
    EXPECT_EQ(gear.FeedStatusText, u"FLAG -> Y flag at ElapsedTime: 00:16:40.000"_s);
    EXPECT_DOUBLE_EQ(info.GreenTime, 999.0);
    EXPECT_EQ(model.FlagPeriods.length(), 2);
    ASSERT_EQ(rows->flagRows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows->flagRows[1].TOD.value_or(0), start + 1000.0 / 86400.0);
    EXPECT_EQ(rows->flagRows[1].ElapsedTime, 1000000.0);
}

// Field 17 holds the elapsed seconds here but the Unix time in the series form, so the two layouts
// must be kept apart. 1234 s is 20:34, and 39600000 is 11 x 3600 x 1000.
TEST_F(SeriesHeartbeat, ExtendedFormSetsLapsElapsedAndStart)
{
    info.StartDate = int32_t(day(2026, 12, 14));
    Fields f = fields();
    f[15] = "200";
    f[16] = "1797246000"; // 11:00:00 UTC
    f[17] = "1234";
    f[18] = "39600000"; // 11:00 in time units
    series(f);
    EXPECT_EQ(info.RaceLaps, 200);
    EXPECT_EQ(info.ElapsedSeconds, 1234.0);
    // The clock shown and the scheduled end are the record's own moment, not the one before.
    EXPECT_EQ(info.ElapsedText, u"20:34"_s);
    EXPECT_DOUBLE_EQ(info.ScheduledDuration, 1234.0 + 1800.0);
    EXPECT_EQ(info.StartTime, 39600000);
    EXPECT_DOUBLE_EQ(info.StartDateTime, day(2026, 12, 14) + 11.0 / 24.0);
    EXPECT_EQ(info.FeedTOD, 39600000);
    EXPECT_EQ(info.TimeOfDayText, u"11:00:00"_s);
}

TEST_F(SeriesHeartbeat, SeriesFormFields)
{
    Fields f = fields();
    f[15] = "200";
    f[17] = "1797246000";
    f[18] = "321";
    f[20] = "41";
    f[22] = "R";
    f[23] = "Caution";
    f[25] = "14:05:06.00";
    series(f);
    EXPECT_EQ(info.RaceLaps, 200);
    // The leader is on the lap after the 41 given in field 20.
    EXPECT_EQ(info.LeaderCurrentLap, 42);
    EXPECT_EQ(info.ElapsedSeconds, 321.0);
    EXPECT_EQ(info.ElapsedText, u"5:21"_s);
    EXPECT_DOUBLE_EQ(info.ScheduledDuration, 321.0 + 1800.0);
    EXPECT_EQ(info.RunType, u"R"_s);
    EXPECT_EQ(info.StateText, u"Caution"_s);
    EXPECT_EQ(info.TimeOfDayText, u"14:05:06"_s);
}

// Names are trimmed, the empty one is skipped, and an underscore follows each name that is left,
// the last one too.
TEST_F(SeriesHeartbeat, SeriesNameFromTheClasses)
{
    info.Series = u"Series"_s;
    for (const char *name : {" GTLM ", "", "LMP2"}) {
        TClassLeader leader;
        leader.Name = QString::fromLatin1(name);
        model.ClassList.append(leader);
    }
    series(fields());
    EXPECT_EQ(info.Series, u"GTLM_LMP2_"_s);
}

TEST_F(SeriesHeartbeat, RecentHeartbeatKeepsStatusAndClock)
{
    gear.Settings.setSwitch(TimeGearSettings::SwitchH, true);
    info.TimeOfDayText = u"10:59:58"_s;
    info.TrackStatus = u"Y"_s;
    // Times are counted in days, so this heartbeat is two seconds old.
    context->LastHeartbeatTime = now - 2.0 / 86400.0;
    Fields f = fields();
    f[14] = "60";
    EXPECT_EQ(series(f), 5);
    EXPECT_EQ(info.TrackStatus, u"Y"_s);
    EXPECT_EQ(info.TimeToGoSeconds, 0.0);
    EXPECT_EQ(info.TimeOfDayText, u"10:59:58"_s);
    EXPECT_DOUBLE_EQ(info.YellowTime, 120.0); // the accumulators are still applied
    ASSERT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(model.FlagPeriods[0].TrackStatus, u"Y"_s); // compared with the heartbeat's status

    gear.Settings.UseMavixTimes = true;
    series(f);
    EXPECT_EQ(info.TimeToGoSeconds, 60.0);
}

// A bad field 10 stops the record before its status is accepted, hence -1. A bad field 14 stops it
// after the flag start is stored but before the change is announced, hence 0 and not 5.
TEST_F(SeriesHeartbeat, BadNumberEndsTheRecordWithTheResultReached)
{
    Fields f = fields();
    f[10] = "x";
    EXPECT_EQ(series(f), -1);
    f = fields();
    f[14] = "x";
    EXPECT_EQ(series(f), 0);
    EXPECT_DOUBLE_EQ(info.FlagStartTime, 720.0);
}

} // namespace
