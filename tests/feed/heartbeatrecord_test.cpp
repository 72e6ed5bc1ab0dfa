/*
 * Feeds $H records to ProcessHeartbeat and checks the clock, status, laps, time to go and flag
 * periods they leave in the session. The tests show the order of the steps: the time of day comes
 * first, then the check against the system clock and the session filter, and only then status and
 * elapsed time. A step that stops the record leaves the earlier fields set and the later ones
 * untouched. Since an equal elapsed time needs a higher number to count as later, tests that
 * repeat one raise sequence first.
 */
#include "sessionrecordfixture.h"

#include "common/timetext.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

namespace {

// 2026-12-14 11:00:00 UTC as Unix seconds: an hour before the fixture's clock.
constexpr int64_t FeedSeconds = 1797246000;

class Heartbeat : public SessionRecordFixture
{
protected:
    // A heartbeat with status, elapsed milliseconds and laps to go; the time to go (ms) only
    // when given.
    QByteArray record(const QByteArray &status, int64_t elapsedMs, const QByteArray &laps = "0",
        std::optional<int64_t> timeToGoMs = std::nullopt, const QByteArray &code = "R1",
        const QByteArray &tod = hex(FeedSeconds))
    {
        QByteArray text
            = feedRecord({"$H", "N", hex(sequence), code, status, tod, hex(elapsedMs), laps});
        // Without a value the record ends after the laps field, which is not the same input as an
        // empty or zero time to go.
        if (timeToGoMs)
            text += TTimeGear::FieldSeparator + hex(*timeToGoMs);
        return text;
    }

    void heartbeat(const QByteArray &text) { ProcessHeartbeat(*context, text); }

    // The heartbeats' number: one sent at the same elapsed time as the last is a later one only
    // with a higher number.
    int64_t sequence = 0x2A;

    // A race under way under status, the previous heartbeat at elapsed seconds.
    void raceUnder(const QByteArray &status, int64_t elapsedMs)
    {
        // The run type must be set before the heartbeat, as flag periods and the pit lane letter
        // are kept in races only.
        info.RunType = u"R"_s;
        heartbeat(record(status, elapsedMs));
    }
};

TEST_F(Heartbeat, WithoutTimeOfDayChangesNothing)
{
    // The other fields are filled in, so the checks show that an empty time of day stops the
    // record before it reads them.
    heartbeat(record("G", 5000, "0", 1000, "R1", ""));
    EXPECT_FALSE(gear.HeartbeatSeen);
    EXPECT_TRUE(info.TrackStatus.isEmpty());
    EXPECT_EQ(info.ElapsedSeconds, 0.0);
    EXPECT_EQ(info.TimeOfDay, 0.0);
}

TEST_F(Heartbeat, TimeOfDayGivesClockTextFeedTimeAndStartDate)
{
    for (const int32_t unit : {1, 10}) {
        info.TimeUnit = unit;
        // Reset in each round, so that the date checked below is set by this heartbeat and not
        // left from the round before.
        info.StartDate = 0;
        info.TimeZoneHours = 0;
        // The system clock is moved next to the feed's day, since a clock days behind would stop
        // the record.
        now = day(1970, 1, 2);
        // The elapsed time stays at 0, so only a higher number makes this a later heartbeat.
        ++sequence;
        // 15F90 is 90000 s, one day of 86400 s and 3600 s more: one o'clock on 2 January 1970.
        heartbeat(record("G", 0, "0", std::nullopt, "R1", "15F90"));
        EXPECT_EQ(info.TimeOfDayText, u"1:00:00"_s) << unit;
        EXPECT_EQ(info.FeedTOD, 3600LL * 1000 * unit) << unit;
        EXPECT_EQ(info.StartDate, int32_t(day(1970, 1, 2))) << unit;
        EXPECT_TRUE(gear.HeartbeatSeen);
    }
    // The time-zone hours move the text, not the feed time of day.
    info.TimeZoneHours = -5;
    ++sequence;
    heartbeat(record("G", 0, "0", std::nullopt, "R1", "15F90"));
    // One o'clock less five hours wraps to 20:00 of the day before.
    EXPECT_EQ(info.TimeOfDayText, u"20:00:00"_s);
}

TEST_F(Heartbeat, ClockDaysBehindTheFeedStopsTheRecordAndWarnsOnce)
{
    now = day(2026, 12, 10); // four days behind the feed
    heartbeat(record("G", 60000));
    heartbeat(record("Y", 70000));
    // Both heartbeats were stopped, but the second did not warn again.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].startsWith(u"System Clock ("_s)) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].endsWith(u"), please check system clock."_s));
    // The time of day is stored before the clocks are compared, so it survives the stop; status
    // and elapsed time come later and stay unset.
    EXPECT_DOUBLE_EQ(info.TimeOfDay, UnixSecondsToDateTime(FeedSeconds));
    EXPECT_TRUE(info.TrackStatus.isEmpty());
    EXPECT_EQ(info.ElapsedSeconds, 0.0);
    EXPECT_FALSE(gear.HeartbeatSeen);
}

TEST_F(Heartbeat, SessionFilter)
{
    gear.setSessionFilter("abc");
    heartbeat(record("G", 60000, "0", std::nullopt, "XYZ"));
    // A filtered session shows its own code in place of a track status, and its elapsed time is
    // not taken.
    EXPECT_EQ(info.TrackStatus, u"SESSION XYZ FILTERED"_s);
    EXPECT_EQ(info.ElapsedSeconds, 0.0);
    EXPECT_FALSE(info.TimeOfDayText.isEmpty()); // the clock fields come first
    EXPECT_FALSE(gear.HeartbeatSeen);

    // The filter ignores case: "Abc" passes "abc".
    heartbeat(record("G", 60000, "0", std::nullopt, "Abc"));
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_EQ(info.ElapsedSeconds, 60.0);
    EXPECT_TRUE(info.SessionCode.isEmpty()); // a filtered session keeps its code

    gear.setSessionFilter("");
    heartbeat(record("G", 60000, "0", std::nullopt, "Q9"));
    EXPECT_EQ(info.SessionCode, u"Q9"_s);
}

TEST_F(Heartbeat, FinishedSessionFreezesElapsedTime)
{
    heartbeat(record("G", 3723000));
    // 3723 s are 3600 + 120 + 3, that is 1:02:03.
    EXPECT_EQ(info.ElapsedText, u"1:02:03"_s);
    EXPECT_EQ(info.StateText, u"In Progress"_s);
    heartbeat(record("C", 4000000));
    // The record says 4000 s, but under status C the last running value stays.
    EXPECT_EQ(info.ElapsedSeconds, 3723.0);
    EXPECT_EQ(info.StateText, u"FINISHED"_s);
}

// Once another session is put in place of the feed's, the feed's idle heartbeat of the session
// it had live changes nothing, whatever its clock says; the first heartbeat that says anything
// else of its session ends the hold.
TEST_F(Heartbeat, HeldIdleHeartbeatChangesNothingUntilAnotherComes)
{
    info.RunType = u"R"_s;
    heartbeat(record("G", 990000));
    heartbeat(record("K", 1000000));
    // The hold is on the last heartbeat received, K at 1000 s. The values set next stand for the
    // session put in its place and must survive.
    gear.holdIdleHeartbeat();
    info.TrackStatus = u"G"_s;
    info.ElapsedSeconds = 8445;
    info.TimeOfDayText = u"15:20:45"_s;
    const qsizetype periods = model.FlagPeriods.length();

    // Same status, elapsed time and session with a clock one minute on: still the held heartbeat,
    // so not even the time of day is taken.
    heartbeat(record("K", 1000000, "0", std::nullopt, "R1", hex(FeedSeconds + 60)));
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_EQ(info.ElapsedSeconds, 8445.0);
    EXPECT_EQ(info.TimeOfDayText, u"15:20:45"_s);
    EXPECT_EQ(model.FlagPeriods.length(), periods);

    // One more second of elapsed time makes it a different heartbeat; it is applied in full and
    // the held state is emptied.
    heartbeat(record("K", 1001000, "0", std::nullopt, "R1", hex(FeedSeconds + 61)));
    EXPECT_EQ(info.ElapsedSeconds, 1001.0);
    EXPECT_EQ(info.TrackStatus, u"K"_s);
    EXPECT_TRUE(gear.HeldHeartbeatState.isEmpty());
}

struct LapsCase
{
    const char *runType;
    const char *field;
    int32_t lapsToGo;
};

class HeartbeatLaps : public Heartbeat, public testing::WithParamInterface<LapsCase>
{
};

TEST_P(HeartbeatLaps, AreReadInRacesOnly)
{
    const LapsCase &c = GetParam();
    info.RunType = QString::fromLatin1(c.runType);
    // 99 marks an untouched value: it remains for Q and P, while in a race an empty field and FFFF
    // both give 0.
    info.LapsToGo = 99;
    heartbeat(record("G", 1000, c.field));
    EXPECT_EQ(info.LapsToGo, c.lapsToGo) << c.runType << ' ' << c.field;
}

INSTANTIATE_TEST_SUITE_P(Fields, HeartbeatLaps,
    testing::Values(LapsCase {"R", "FFFF", 0}, LapsCase {"R", "1F", 31}, LapsCase {"R", "0", 0},
        LapsCase {"R", "", 0}, LapsCase {"Q", "1F", 99}, LapsCase {"P", "FFFF", 99}));

TEST_F(Heartbeat, RaceLapCountGrowsAndAStaleCountIsReset)
{
    info.RunType = u"R"_s;
    heartbeat(record("G", 1000, "A"));
    EXPECT_EQ(info.RaceLaps, 10);
    ++sequence;
    heartbeat(record("G", 1000, "8"));
    // There is no leader yet, so the second count would be 8, which is below the 10 already held.
    EXPECT_EQ(info.RaceLaps, 10); // only grows

    model.OverallScoreboard.append(TScoreboard {0, 20}); // a leader on 20 laps
    // The bound is 6000 inclusive: 6001 is taken as stale and set to 0, while 6000 is kept, being
    // above the new count.
    for (const auto &[before, after] : {std::pair {6001, 0}, std::pair {6000, 6000}}) {
        info.RaceLaps = before;
        ++sequence;
        heartbeat(record("G", 1000, "A"));
        EXPECT_EQ(info.RaceLaps, after) << before;
    }
}

TEST_F(Heartbeat, TimeToGoCountsDownFromTheScheduledEnd)
{
    heartbeat(record("G", 1000000, "0", 2600000)); // 1000 s in, 2600 s to go
    // The end is fixed once from elapsed plus time to go: 1000 + 2600 = 3600 s.
    EXPECT_DOUBLE_EQ(info.ScheduledDuration, 3600.0);
    heartbeat(record("G", 3000000));
    // This heartbeat carried no time to go, so it is derived from the end: 3600 - 3000 = 600 s.
    EXPECT_DOUBLE_EQ(info.TimeToGoSeconds, 600.0);
    EXPECT_EQ(info.TimeToGoText, u"10:00"_s);

    info.RunType = u"R"_s;
    // At 3700 s the scheduled end has passed and laps are still to go, so the schedule is dropped
    // and the time to go is 0, not -100.
    heartbeat(record("G", 3700000, "3"));
    EXPECT_EQ(info.ScheduledDuration, 0.0);
    EXPECT_EQ(info.TimeToGoSeconds, 0.0);
    EXPECT_EQ(info.TimeToGoText, u"0"_s);
}

TEST_F(Heartbeat, RecentSeriesHeartbeatOwnsTheTimeToGo)
{
    gear.Settings.UseMavixTimes = true;
    gear.SeriesHeartbeatSeen = true;
    // The clock counts in days, so 2.0 / 86400.0 puts the series heartbeat two seconds back.
    context->LastSeriesHeartbeatTime = now - 2.0 / 86400.0;
    info.TimeToGoSeconds = 125;
    heartbeat(record("G", 1000000, "0", 2600000));
    // The record's own 2600 s are passed over and set no schedule; the 125 s already there are
    // only turned into text, 2:05.
    EXPECT_EQ(info.TimeToGoSeconds, 125.0);
    EXPECT_EQ(info.TimeToGoText, u"2:05"_s);
    EXPECT_EQ(info.ScheduledDuration, 0.0);
}

TEST_F(Heartbeat, RaceStatusChangesOpenFlagPeriodsAndMovePitLaneLetter)
{
    raceUnder("G", 10000);
    EXPECT_TRUE(model.FlagPeriods.isEmpty()); // no status before: no change

    heartbeat(record("Y", 100000));
    ASSERT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(model.FlagPeriods[0].TrackStatus, u"Y"_s);
    EXPECT_EQ(model.FlagPeriods[0].Sequence, 0x2A);
    EXPECT_EQ(info.FlagStartTime, 100.0);
    EXPECT_EQ(info.PitLaneStatus, u'U');
    EXPECT_EQ(info.PrevTrackStatus, u"G"_s);
    ASSERT_EQ(rows->flagRows.size(), 1u);
    EXPECT_EQ(rows->flagRows[0].TrackStatus, u"Y"_s);
    EXPECT_EQ(rows->flagRows[0].Duration, 0.0);
    // A heartbeat does not name a leader, so the row's leader stays unset, unlike in a row written
    // from a $F record.
    EXPECT_FALSE(rows->flagRows[0].Leader);

    heartbeat(record("Y", 110000));
    // A repeated status is no change: neither a period nor a row is added.
    EXPECT_EQ(model.FlagPeriods.length(), 1);
    EXPECT_EQ(rows->flagRows.size(), 1u);
    EXPECT_EQ(info.PitLaneStatus, u'U');

    heartbeat(record("G", 130000));
    EXPECT_EQ(model.FlagPeriods.length(), 2);
    // The letter is C on the heartbeat that brings green back and turns to U with the next green
    // one.
    EXPECT_EQ(info.PitLaneStatus, u'C');
    heartbeat(record("G", 140000));
    EXPECT_EQ(info.PitLaneStatus, u'U');
}

TEST_F(Heartbeat, OutsideRacesNoFlagPeriodsAndNoPitLaneLetter)
{
    info.RunType = u"Q"_s;
    heartbeat(record("G", 10000));
    heartbeat(record("Y", 20000));
    EXPECT_TRUE(model.FlagPeriods.isEmpty());
    EXPECT_TRUE(rows->flagRows.empty());
    EXPECT_EQ(info.PitLaneStatus, 0);
    // The previous status is still tracked outside races; only the periods, rows and letter are
    // left out.
    EXPECT_EQ(info.PrevTrackStatus, u"G"_s);
}

TEST_F(Heartbeat, BadNumberKeepsWhatCameBeforeAndStillCounts)
{
    // A time of day that is no number differs from an empty one: the record is given up at that
    // field but counts as a heartbeat.
    heartbeat(record("G", 60000, "0", std::nullopt, "R1", "ZZ"));
    EXPECT_TRUE(gear.HeartbeatSeen);
    EXPECT_EQ(info.TimeOfDay, 0.0);
    gear.HeartbeatSeen = false;
    heartbeat(feedRecord({"$H", "N", "1", "R1", "G", hex(FeedSeconds), "nope", "0"}));
    EXPECT_TRUE(gear.HeartbeatSeen);
    EXPECT_GT(info.TimeOfDay, 0.0);
    // The status stands before the elapsed time in the record but is applied after it has been
    // read, so a bad elapsed time leaves the status unset.
    EXPECT_TRUE(info.TrackStatus.isEmpty());
}

} // namespace
