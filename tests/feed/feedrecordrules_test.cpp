/*
 * Checks the rules by which feed records are stored in laps, cars and sections. The first tests
 * fix which parts of a copied record stay shared: lists are shared until one side resizes or takes
 * its own, while plain values and embedded structures are separate. The next ones cover how the
 * lap array grows, with holes, zeroed elements and limits. The rest compute single fields: status
 * letters, push-to-pass use and times of day in the session's time units.
 */
#include "feed/feedrecordrules.h"

#include "feed/feedlimits.h"
#include "model/competitor.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Both lists are allocated here, so a plain copy of the returned lap shares them with it.
TLapTimes lapWithLists(int sections, int lines)
{
    TLapTimes lap;
    lap.SectionTimes.setLength(sections);
    lap.Crossings.setLength(lines);
    return lap;
}

// --- sharing of the lists --------------------------------------------------

TEST(LapRecordSharing, CopySeesEntriesWrittenLaterUntilItResizes)
{
    TLapTimes lap = lapWithLists(3, 2);
    TLapTimes best = lap; // a special-lap copy, as the best lap takes it

    // A section time and a crossing that arrive after the copy was taken.
    lap.SectionTimes[1].SectionTime = 31234;
    lap.Crossings[0].TimeLine = u"SF"_s;
    EXPECT_EQ(best.SectionTimes[1].SectionTime, 31234);
    EXPECT_EQ(best.Crossings[0].TimeLine, u"SF"_s);
    best.SectionTimes[2].Section = u"S3"_s; // writes through the copy go both ways
    EXPECT_EQ(lap.SectionTimes[2].Section, u"S3"_s);

    // Numbers and texts are the copy's own.
    best.LapTime = 90000;
    EXPECT_EQ(lap.LapTime, 0);

    // Resizing a list gives that record its own list; the other keeps the old one.
    best.SectionTimes.setLength(4);
    lap.SectionTimes[1].SectionTime = 40000;
    EXPECT_EQ(best.SectionTimes[1].SectionTime, 31234);
    EXPECT_EQ(lap.SectionTimes.length(), 3);
    lap.Crossings[1].Number = u"7"_s; // the other list is still shared
    EXPECT_EQ(best.Crossings[1].Number, u"7"_s);
}

TEST(LapRecordSharing, CarCopySharesLapsButNotItsTelemetrySample)
{
    TCompetitorInfo car;
    car.LapList.setLength(2);
    car.LapList[1] = lapWithLists(2, 1);
    car.LapList[1].TelemetryList = std::make_shared<TelemetrySampleList>();
    car.Telemetry.Speed = 180.5;

    // The copy shares the array of laps itself, so even a plain number such as LapTime shows
    // through it, unlike after copying a single TLapTimes.
    TCompetitorInfo view = car;
    car.LapList[1].LapTime = 81234;
    car.LapList[1].SectionTimes[0].SectionTime = 20000;
    // The sample list hangs on a shared_ptr inside the shared lap, so view sees the new sample
    // without being copied again.
    car.LapList[1].TelemetryList->samples.push_back(TTelemetryData {});
    EXPECT_EQ(view.LapList[1].LapTime, 81234);
    EXPECT_EQ(view.LapList[1].SectionTimes[0].SectionTime, 20000);
    EXPECT_EQ(view.LapList[1].TelemetryList->samples.size(), 1u);

    // The current sample is embedded: a copy is a value of its own.
    view.Telemetry.Speed = 0;
    EXPECT_EQ(car.Telemetry.Speed, 180.5);

    ArrayOfTelemetryData log;
    log.Samples.setLength(1);
    ArrayOfTelemetryData shown = log;
    log.Samples[0].RPM = 11000;
    EXPECT_EQ(shown.Samples[0].RPM, 11000);
}

TEST(LapRecordSharing, RollingLapAndLapZeroTakeListsOfTheirOwn)
{
    TLapTimes lap = lapWithLists(2, 2);
    TLapTimes rolling = lap;
    // The first flag separates SectionTimes, the second Crossings. With true and false a rolling
    // average can be written without touching the source lap, while later crossings still reach
    // both.
    TakeOwnLists(rolling, true, false);
    rolling.SectionTimes[0].SectionTime = 25000; // a rolling average
    EXPECT_EQ(lap.SectionTimes[0].SectionTime, 0);
    lap.Crossings[0].Number = u"9"_s;
    EXPECT_EQ(rolling.Crossings[0].Number, u"9"_s);

    TLapTimes lapZero = lap;
    TakeOwnLists(lapZero, true, true);
    lap.Crossings[1].Number = u"3"_s;
    lap.SectionTimes[1].Section = u"S2"_s;
    // These entries were written after both lists had been separated, so they must not appear in
    // lap zero.
    EXPECT_TRUE(lapZero.Crossings[1].Number.isEmpty());
    EXPECT_TRUE(lapZero.SectionTimes[1].Section.isEmpty());
    EXPECT_EQ(lapZero.Crossings[0].Number, u"9"_s); // contents copied
}

// --- growth of the lap array -----------------------------------------------

TEST(LapArrayGrowth, ArrivingLapBeyondTheEndLeavesHoles)
{
    TLapTimesArray laps;
    laps.setLength(3);
    laps[2].LapTime = 88000;

    EXPECT_TRUE(AddArrivingLap(laps, 5, 12, 20));
    // Laps are indexed by their number, so lap 5 needs 6 elements; 3 and 4 come into being as
    // holes without lists, and only lap 5 gets its 12 sections and 20 crossings.
    ASSERT_EQ(laps.length(), 6);
    EXPECT_EQ(laps[2].LapTime, 88000);
    for (int hole : {3, 4}) {
        EXPECT_EQ(laps[hole].LapTime, 0);
        EXPECT_TRUE(laps[hole].SectionTimes.isEmpty());
        EXPECT_TRUE(laps[hole].Crossings.isEmpty());
    }
    EXPECT_EQ(laps[5].SectionTimes.length(), 12);
    EXPECT_EQ(laps[5].Crossings.length(), 20);

    // A lap already there is left as it is; the array never shrinks.
    EXPECT_FALSE(AddArrivingLap(laps, 4, 12, 20));
    // A hole counts as a lap already there: the call returns false and does not give it lists, so
    // an index below the length is no proof that a lap has entries.
    EXPECT_TRUE(laps[4].SectionTimes.isEmpty());
    EXPECT_EQ(laps.length(), 6);
}

TEST(LapArrayGrowth, NewElementIsAllZero)
{
    TLapTimesArray laps;
    AddArrivingLap(laps, 0, 1, 1);
    const TLapTimes &lap = laps[0];
    EXPECT_EQ(lap.Rank, 0);
    EXPECT_EQ(lap.ElapsedTime, 0);
    EXPECT_TRUE(lap.Diff.isEmpty());
    EXPECT_TRUE(lap.LapStatus.isEmpty());
    EXPECT_EQ(lap.FuelUsed, 0.0);
    EXPECT_FALSE(lap.P2PUsed);
    EXPECT_FALSE(lap.TelemetryList);
    const TSectionTimes &section = lap.SectionTimes[0];
    EXPECT_EQ(section.Lap, 0);
    EXPECT_TRUE(section.Section.isEmpty());
    // The reserved bytes must be zero as well, not only the named fields.
    EXPECT_EQ(section.Reserved101, (std::array<uint8_t, 28> {}));
    const TCrossingInfo &crossing = lap.Crossings[0];
    EXPECT_EQ(crossing.ElapsedTime, 0);
    EXPECT_EQ(crossing.Reserved85, (std::array<uint8_t, 16> {}));
    EXPECT_EQ(crossing.Reserved105, (std::array<uint8_t, 8> {}));
}

TEST(LapArrayGrowth, OutOfRangeValuesFailTheRecord)
{
    TLapTimesArray laps;
    EXPECT_THROW(AddArrivingLap(laps, MaxFeedLaps + 1, 1, 1), FeedRecordError);
    EXPECT_THROW(AddArrivingLap(laps, -1, 1, 1), FeedRecordError);
    EXPECT_THROW(AddArrivingLap(laps, 1, MaxFeedSections + 1, 1), FeedRecordError);
    EXPECT_THROW(AddArrivingLap(laps, 1, 1, MaxFeedTimingLines + 1), FeedRecordError);
    // The limits are checked before the array grows, so a refused record leaves it as it was.
    EXPECT_TRUE(laps.isEmpty());
    // The limits themselves are allowed; the calls above failed at one more than each.
    EXPECT_TRUE(AddArrivingLap(laps, MaxFeedLaps, MaxFeedSections, MaxFeedTimingLines));
}

// --- field rules -----------------------------------------------------------

TEST(LapFieldRules, SectionStatusLetterOfTheLap)
{
    EXPECT_EQ(LapSectionStatus(u"Active"_s), u"T"_s);
    EXPECT_EQ(LapSectionStatus(u"In Pit"_s), u"P"_s);
    // The status text is matched with its case and in full. Other text, even the letter P that "In
    // Pit" gives, yields U.
    EXPECT_EQ(LapSectionStatus(u"active"_s), u"U"_s);
    EXPECT_EQ(LapSectionStatus(u"P"_s), u"U"_s);
    EXPECT_EQ(LapSectionStatus(QString()), u"U"_s);
}

TEST(LapFieldRules, PushToPassUsedOnlyFromADecrease)
{
    TLapTimes lap;
    // The second argument is the earlier count: 10 before and 7 now make DP2P 10 - 7 = 3.
    lap.PushToPass = 7;
    SetPushToPassUsed(lap, 10);
    EXPECT_EQ(lap.DP2P, 3);
    EXPECT_TRUE(lap.P2PUsed);

    lap.PushToPass = 12; // topped up
    SetPushToPassUsed(lap, 10);
    // A rise from 10 to 12 gives 0 and not -2, and it also clears the flag that the first call
    // set.
    EXPECT_EQ(lap.DP2P, 0);
    EXPECT_FALSE(lap.P2PUsed);

    lap.PushToPass = 10;
    SetPushToPassUsed(lap, 10);
    EXPECT_EQ(lap.DP2P, 0);
    EXPECT_FALSE(lap.P2PUsed);
}

TEST(RecordClocks, TimesOfDayFromTheSessionHeader)
{
    TSessionInfo session;
    session.TimeUnit = 1;
    session.StartTime = 36000000; // 10:00:00
    session.TODOffset = -1000;
    session.FeedTOD = 36500000;
    // Start plus elapsed time, moved by the offset: 36000000 + 5000 - 1000 = 36004000.
    EXPECT_EQ(LapTimeOfDay(session, 5000), 36004000);
    EXPECT_EQ(CrossingTimeOfDay(session, 5000), 36004000);
    EXPECT_EQ(CrossingTimeOfDay(session, 0), 36500000); // not started: the feed's clock
    EXPECT_EQ(CrossingTimeOfDay(session, -3), 36500000);
}

TEST(RecordClocks, CrossingDateTimeCountsInTimeUnits)
{
    TSessionInfo session;
    session.StartDate = 45000;
    session.TimeUnit = 1;
    session.StartTime = 43200000; // noon
    // The clock is 43200000 + 21600000 = 64800000 ms, which is 0.75 of a day of 86400000 ms;
    // StartDate supplies the whole days.
    EXPECT_DOUBLE_EQ(CrossingDateTime(session, 21600000), 45000.75);

    session.TimeUnit = 10;
    session.StartTime = 432000000; // noon in tenths of milliseconds
    // With ten units to the millisecond a day has 864000000 units, and 648000000 of them are again
    // 0.75.
    EXPECT_DOUBLE_EQ(CrossingDateTime(session, 216000000), 45000.75);
}

TEST(RecordClocks, SectionClockOfASectionRecord)
{
    TSectionTimes section;
    section.SectionTime = 1200;
    SetSectionClock(section, 50000);
    EXPECT_EQ(section.TOD, 50000);
    // The given clock is the end of the section, and the start lies SectionTime earlier: 50000 -
    // 1200 = 48800.
    EXPECT_EQ(section.StartTOD, 48800);
    EXPECT_EQ(section.EndTOD, 50000);
    // 2^32 needs more than 32 bits, and such a clock raises an error instead of being stored
    // wrapped.
    EXPECT_THROW(SetSectionClock(section, int64_t(1) << 32), OverflowError);
}

} // namespace
