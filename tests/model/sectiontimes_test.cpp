/*
 * Drives RecordSectionCrossing with single crossings and checks what each one leaves behind. A
 * crossing ends the sections that finish at its line and starts those that begin there; a section
 * gets a time once both ends are known, and that time feeds the car's and the session's best
 * sections, the rolling averages and a log row. Crossings at the pit lines also move stints, fuel
 * and pit-lane passages. The car and the model carry the state from call to call, so the order of
 * crossings matters, while RecordingHooks catches what would go to the store and the stint code.
 */
#include "model/sectiontimes.h"

#include "platform/checked.h"
#include "sectiontestsupport.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vantrel;
using namespace vantrel::test;

namespace {


// A running session (clock above 0, so crossings count for CurrentLap).
SessionModel runningSession()
{
    // Tests that need crossings booked on lap 0 leave this out and use a plain SessionModel, whose
    // clock stands still.
    SessionModel m;
    standardTrack(m);
    m.LiveSessionInfo.ElapsedSeconds = 100;
    m.LiveSessionInfo.TrackStatus = QStringLiteral("G");
    return m;
}

TEST(RecordSectionCrossing, OneCrossingCompletesOneSectionAndStartsTheNext)
{
    SessionModel m = runningSession();
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.CurrentLap = 1;
    // The hooks refer back to this object, so it has to outlive the calls that use them.
    RecordingHooks rec;

    // The first control-line crossing: S1 starts on lap 1; S2 was never
    // started, so its passage before the line goes to lap 0, without a time.
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), rec.hooks());
    // The car came without laps: the crossing itself made room up to lap 1 and sized the lap's
    // lists to the four sections and four lines of the track.
    ASSERT_EQ(car.LapList.length(), 2);
    EXPECT_EQ(car.LapList[1].SectionTimes.length(), 4);
    EXPECT_EQ(car.LapList[1].Crossings.length(), 4);
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].StartTOD, 1000000);
    EXPECT_EQ(car.LapList[0].SectionTimes[S2].EndTOD, 1000000);
    EXPECT_EQ(car.LapList[0].SectionTimes[S2].SectionTime, 0);

    // T1 is the end of S1 and the start of S2, so the same time of day, 1,030,000, must appear in
    // both entries.
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 130000), rec.hooks());
    const TSectionTimes &s1 = car.LapList[1].SectionTimes[S1];
    EXPECT_EQ(s1.EndTOD, 1030000);
    EXPECT_EQ(s1.SectionTime, 30000);
    EXPECT_EQ(s1.ElapsedTime, 130000);
    EXPECT_EQ(s1.Lap, 1);
    EXPECT_EQ(s1.Section, QStringLiteral("S1"));
    const TSectionTimes &s2 = car.LapList[1].SectionTimes[S2];
    EXPECT_EQ(s2.StartTOD, 1030000);
    EXPECT_EQ(s2.EndTOD, 0);
    EXPECT_EQ(s2.SectionTime, 0);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 30000);
    // In live processing this field holds "7", the number of the car, and not the section's name
    // as after a rebuild.
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].Section, QStringLiteral("7"));
    EXPECT_EQ(car.OptimalLap.LapTime, 0); // S2 has no time yet
    EXPECT_EQ(m.SessionBestSections.SectionTimes[S1].SectionTime, 30000);
    EXPECT_TRUE(m.NewSplitFlag);

    // The lap count is raised before the crossing is handed over. S2 must still be closed on lap
    // 1, where it began, with 1,062,000 - 1,030,000 = 32,000, while S1 starts anew on lap 2.
    car.CurrentLap = 2;
    RecordSectionCrossing(m, car, crossingAt("SF", 1062000, 162000), rec.hooks());
    EXPECT_EQ(car.LapList[1].SectionTimes[S2].SectionTime, 32000);
    EXPECT_EQ(car.LapList[2].SectionTimes[S1].StartTOD, 1062000);
    // 30,000 + 32,000; the sum appears only now that both split sections have a time.
    EXPECT_EQ(car.OptimalLap.LapTime, 62000);
    EXPECT_EQ(m.SessionBestSections.LapTime, 62000);

    // "LAP" runs from SF to SF but never takes times from crossings.
    for (const TLapTimes &lap : car.LapList) {
        // A lap whose list is too short has no "LAP" entry to look at.
        if (lap.SectionTimes.length() <= LapSection)
            continue;
        EXPECT_EQ(lap.SectionTimes[LapSection].StartTOD, 0);
        EXPECT_EQ(lap.SectionTimes[LapSection].SectionTime, 0);
    }
    // Three crossings give two rows, since the first one completed nothing.
    ASSERT_EQ(rec.rows.size(), 2u);
    EXPECT_EQ(rec.rows[0].Section, QStringLiteral("S1"));
    EXPECT_EQ(rec.rows[0].SectionTime, 30000);
    EXPECT_EQ(rec.rows[1].Section, QStringLiteral("S2"));
    EXPECT_EQ(rec.rows[1].SectionTime, 32000);
    EXPECT_EQ(rec.rows[1].Lap, 1);
}

// The times of day, the session start and the expected results are counted in units of the
// session: timeUnit 1 means milliseconds, 10 means tenths of them, so a day is 86,400,000 or
// 864,000,000.
struct MidnightCase
{
    int32_t timeUnit;
    int32_t sessionStart;
    int64_t startTod;
    int64_t endTod;
    int32_t sectionTime;
    int32_t rowElapsed;
};

void PrintTo(const MidnightCase &c, std::ostream *os)
{
    *os << "unit " << c.timeUnit << ' ' << c.startTod << " to " << c.endTod;
}

class SectionAcrossMidnight : public testing::TestWithParam<MidnightCase>
{
};

TEST_P(SectionAcrossMidnight, AddsOneDayInTheSessionsTimeUnit)
{
    const MidnightCase &c = GetParam();
    SessionModel m = runningSession();
    m.LiveSessionInfo.TimeUnit = c.timeUnit;
    m.LiveSessionInfo.StartTime = c.sessionStart;
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = 1;
    RecordingHooks rec;
    // The elapsed times of the two crossings always differ by 15,000, so the expected 150,000 and
    // 5,000 can only come from the times of day.
    RecordSectionCrossing(m, car, crossingAt("SF", c.startTod, 100000), rec.hooks());
    RecordSectionCrossing(m, car, crossingAt("T1", c.endTod, 115000), rec.hooks());
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].SectionTime, c.sectionTime);
    ASSERT_FALSE(rec.rows.empty());
    EXPECT_EQ(rec.rows.back().SectionTime, c.sectionTime);
    EXPECT_EQ(rec.rows.back().ElapsedTime, c.rowElapsed);
}

// First case: 5,000 + 86,400,000 - 86,390,000 = 15,000 for the section, and 5,000 + 86,400,000 -
// 86,000,000 = 405,000 since the session start. In the last case the section needs no extra day,
// 86,395,000 - 86,390,000, but the start of 860,000,000 is later than the crossing, so the row
// gets one: 86,395,000 + 864,000,000 - 860,000,000 = 90,395,000.
INSTANTIATE_TEST_SUITE_P(Times, SectionAcrossMidnight,
    testing::Values(MidnightCase {1, 86000000, 86390000, 5000, 15000, 405000},
        MidnightCase {10, 860000000, 863900000, 50000, 150000, 4050000},
        // Same day: no wrap, but the row's elapsed time still wraps from the start.
        MidnightCase {10, 860000000, 86390000, 86395000, 5000, 90395000}));

TEST(RecordSectionCrossing, EndWithoutStartFromLapTwoOnGivesNoTimeButAveragesStillRun)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = carWithLaps(m, 4);
    // From lap 2 on, an end without a start stays on the car's current lap; on laps 0 and 1 it is
    // booked on lap 0.
    car.CurrentLap = 3;
    car.Laps = 3;
    // Lap 2's time came from a section record: timed, but no start crossing seen.
    TSectionTimes &lap2 = car.LapList[2].SectionTimes[S1];
    lap2.SectionTime = 31000;
    lap2.Status = QStringLiteral("T");
    lap2.TrackStatus = QStringLiteral("G");
    RecordingHooks rec;

    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 330000), rec.hooks());

    const TSectionTimes &e = car.LapList[3].SectionTimes[S1];
    EXPECT_EQ(e.EndTOD, 1030000);
    // The end is noted, but without a start there is nothing to subtract, and so no row, no best
    // and no new split.
    EXPECT_EQ(e.SectionTime, 0);
    EXPECT_EQ(car.LapList[0].SectionTimes[S1].EndTOD, 0); // lap 0 is not touched
    EXPECT_TRUE(rec.rows.empty());
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 0);
    EXPECT_EQ(m.SessionBestSections.SectionTimes[S1].SectionTime, 0);
    EXPECT_FALSE(m.NewSplitFlag);
    ASSERT_GE(m.GreenRollingLap.SectionTimes.length(), 1);
    // Lap 2 is the only timed lap, so the average equals its 31,000; the untimed passage on lap 3
    // must not pull it down.
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[S1].SectionTime, 31000);
    EXPECT_EQ(car.RollingLap.SectionTimes[S1].SectionTime, 31000);
}

// The program counted a lap at a control line moved away from the feed's, and the feed's lap
// record then set the count back: the passage begun on the lap after the crossing's is the one
// the crossing ends. A start made after the crossing is another passage.
TEST(RecordSectionCrossing, EndFindsThePassageBegunOnTheLapAfterItsOwn)
{
    // Both rounds book the S1 start on lap 4 and its end on lap 3; only the order of their times
    // of day differs.
    for (const bool startedBefore : {true, false}) {
        SessionModel m = runningSession();
        TCompetitorInfo car = carWithLaps(m, 5);
        car.CurrentLap = 4;
        RecordingHooks rec;
        RecordSectionCrossing(
            m, car, crossingAt("SF", startedBefore ? 1000000 : 1040000, 300000), rec.hooks());
        ASSERT_EQ(car.LapList[4].SectionTimes[S1].StartTOD, startedBefore ? 1000000 : 1040000);
        car.CurrentLap = 3; // the feed's count
        RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 330000), rec.hooks());
        if (startedBefore) {
            EXPECT_EQ(car.LapList[4].SectionTimes[S1].SectionTime, 30000);
            ASSERT_EQ(rec.rows.size(), 1u);
            // The row names the lap on which the passage began, not the car's count of 3.
            EXPECT_EQ(rec.rows[0].Lap, 4);
        } else {
            // The start at 1,040,000 lies after the end at 1,030,000. Joining them would look like
            // a passage over midnight and give 86,390,000.
            EXPECT_EQ(car.LapList[4].SectionTimes[S1].EndTOD, 0);
            EXPECT_TRUE(rec.rows.empty());
        }
    }
}

// A car that starts the race between the lines (from the grid or the pit lane) first crosses
// the end of a section it never entered: its time of day is no section time.
TEST(RecordSectionCrossing, EndWithoutStartOnLapsZeroAndOneGivesNoTime)
{
    // Both counts must lead to the same entry on lap 0, which is why the loop value is added to
    // the failure messages.
    for (const int32_t currentLap : {0, 1}) {
        SessionModel m = runningSession();
        TCompetitorInfo car = carWithLaps(m, 2);
        car.CurrentLap = currentLap;
        RecordingHooks rec;
        RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 30000), rec.hooks());
        // The passage before the first line belongs to lap 0.
        const TSectionTimes &e = car.LapList[0].SectionTimes[S1];
        EXPECT_EQ(e.EndTOD, 1030000) << currentLap;
        EXPECT_EQ(e.SectionTime, 0) << currentLap;
        EXPECT_TRUE(rec.rows.empty()) << currentLap;
        EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 0) << currentLap;
        EXPECT_EQ(m.SessionBestSections.SectionTimes[S1].SectionTime, 0) << currentLap;
        // With no timed lap the list of averages is not even created.
        EXPECT_EQ(car.RollingLap.SectionTimes.length(), 0) << currentLap;
    }
}

TEST(RecordSectionCrossing, RowsHoldTheColumnsOfTheirCrossing)
{
    SessionModel m;
    setTrack(m, {"SF", "T1"}, {{"S1", "SF", "T1", "S"}});
    TSessionInfo &s = m.LiveSessionInfo;
    s.TimeUnit = 1;
    s.SessionCode = QStringLiteral("R1");
    s.TrackStatus = QStringLiteral("Y");
    s.StartDateTime = 45000.5;
    s.StartTime = 1000000;
    // Two cars alike, each with lap lists of its own; the clock is not running, so crossings
    // count for lap 0.
    const auto makeCar = [&m] {
        // The times and texts differ from those of the crossings and the session, so a row shows
        // which of the three a column was taken from.
        TCompetitorInfo car = carWithLaps(m, 1);
        car.Driver = QStringLiteral("A. Driver");
        car.TransponderID = 1234;
        car.GapOnTrack = 1500;
        car.PriorCar = QStringLiteral("12");
        car.LapStatus = QStringLiteral("T");
        car.Tire = QStringLiteral("P");
        car.OTStatus = true;
        car.Telemetry.Double21 = 123456.0;
        return car;
    };
    TCompetitorInfo before = makeCar();
    TCompetitorInfo after = makeCar();
    RecordingHooks rec;

    // Start, then end: the end completes the section and writes row B.
    TCrossingInfo start = crossingAt("SF", 1000000, 0, "G");
    // 86,400,000 ms / 1024 is exactly 84,375, and a power of two has an exact binary fraction, so
    // the difference of the two dates suffers no rounding.
    start.CrossingDateTime = 45000.5 + 1.0 / 1024; // 84,375 ms after the session start
    TCrossingInfo end = crossingAt("T1", 1030000, 30000, "G");
    end.GapOnTrack = 2500;
    end.PriorCar = QStringLiteral("3");
    RecordSectionCrossing(m, before, start, rec.hooks());
    RecordSectionCrossing(m, before, end, rec.hooks());
    // End before start on the same lap: the end alone has no time and writes nothing; the
    // start completes the section and writes row A.
    RecordSectionCrossing(m, after, end, rec.hooks());
    // The one row is that of the first car; an end that comes first only leaves its time of day
    // for the start to find.
    ASSERT_EQ(rec.rows.size(), 1u);
    RecordSectionCrossing(m, after, start, rec.hooks());

    ASSERT_EQ(rec.rows.size(), 2u);
    const SectionLogRow &b = rec.rows[0];
    EXPECT_EQ(b.SessionCode, QStringLiteral("R1"));
    EXPECT_EQ(b.Number, QStringLiteral("7"));
    EXPECT_EQ(b.Driver, QStringLiteral("A. Driver"));
    EXPECT_EQ(b.TransponderID, 1234);
    EXPECT_EQ(b.Section, QStringLiteral("S1"));
    // The crossing's time of day less the session start, 1,030,000 - 1,000,000.
    EXPECT_EQ(b.ElapsedTime, 30000); // crossing TOD - session StartTime
    EXPECT_EQ(b.TOD, 1030000);
    EXPECT_EQ(b.SectionTime, 30000);
    EXPECT_EQ(b.Lap, 0);
    EXPECT_EQ(b.Status, QStringLiteral("T"));
    EXPECT_EQ(b.TrackStatus, QStringLiteral("G"));
    EXPECT_EQ(b.GapOnTrack, 2500);
    EXPECT_EQ(b.PriorCar, QStringLiteral("3"));
    EXPECT_EQ(b.LapStatus, QStringLiteral("T"));
    EXPECT_EQ(b.TireType, QStringLiteral("P"));
    EXPECT_TRUE(b.OT_Status);

    // When the start arrives last, the row describes the car as it stands now. Elapsed time comes
    // from the crossing's date less the session's, TOD from the telemetry sample, the flag from
    // the session, and gap and car ahead from the car.
    const SectionLogRow &a = rec.rows[1];
    EXPECT_EQ(a.Section, QStringLiteral("S1"));
    EXPECT_EQ(a.ElapsedTime, 84375);
    EXPECT_EQ(a.TOD, 123456);
    // The same 30,000 as in row B: the order of arrival does not change the section time.
    EXPECT_EQ(a.SectionTime, 30000);
    EXPECT_EQ(a.Lap, 0);
    EXPECT_EQ(a.Status, QStringLiteral("T"));
    EXPECT_EQ(a.TrackStatus, QStringLiteral("Y")); // the session's
    EXPECT_EQ(a.GapOnTrack, 1500); // the car's
    EXPECT_EQ(a.PriorCar, QStringLiteral("12"));
    EXPECT_EQ(a.Driver, QStringLiteral("A. Driver"));
    EXPECT_TRUE(a.OT_Status);
    EXPECT_EQ(after.LapList[0].SectionTimes[S1].SectionTime, 30000);
}

TEST(RecordSectionCrossing, RowALeavesColumnsEmptyWithoutStartDateOrUsableSample)
{
    SessionModel m;
    setTrack(m, {"SF", "T1"}, {{"S1", "SF", "T1", "S"}});
    m.LiveSessionInfo.TimeUnit = 1;
    TCompetitorInfo car = carWithLaps(m, 1);
    // Above the 32-bit limit of 2,147,483,647, so the sample cannot fill TOD. The column is left
    // empty and the row is still written.
    car.Telemetry.Double21 = 3.0e9;
    RecordingHooks rec;
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 30000), rec.hooks());
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 0), rec.hooks());
    ASSERT_EQ(rec.rows.size(), 1u);
    EXPECT_FALSE(rec.rows[0].ElapsedTime.has_value());
    EXPECT_FALSE(rec.rows[0].TOD.has_value());
}

TEST(RecordSectionCrossing, NoRowsWhileDatabaseLoggingIsOff)
{
    SessionModel m = runningSession();
    // Switches off the rows alone; the times are worked out as before.
    m.DatabaseLogging = false;
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = 1;
    RecordingHooks rec;
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), rec.hooks());
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 130000), rec.hooks());
    EXPECT_TRUE(rec.rows.empty());
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].SectionTime, 30000);
}

TEST(RecordSectionCrossing, FailedRowBShowsTheCarNumberAndTheSectionStillCounts)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = 1;
    RecordingHooks rec;
    rec.failWrites = true;
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), rec.hooks());
    // Drops anything the first crossing may have shown, so the text checked below belongs to the
    // failed row.
    rec.feedStatusText.clear();
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 130000), rec.hooks());
    EXPECT_EQ(rec.feedStatusText, QStringLiteral("7"));
    // The hook's exception must stay inside the call: the write fails, yet the best section is
    // updated.
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 30000);
}

TEST(RecordSectionCrossing, FailedRowAIsDroppedSilently)
{
    SessionModel m;
    setTrack(m, {"SF", "T1"}, {{"S1", "SF", "T1", "S"}});
    m.LiveSessionInfo.TimeUnit = 1;
    TCompetitorInfo car = carWithLaps(m, 1);
    RecordingHooks rec;
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 30000), rec.hooks());
    // Set only now, because the end crossing writes no row and the start is the one that completes
    // the section.
    rec.failWrites = true;
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 0), rec.hooks());
    EXPECT_TRUE(rec.feedStatusText.isEmpty());
    EXPECT_EQ(car.LapList[0].SectionTimes[S1].SectionTime, 30000);
}

// The expected best is 0 where the time must not be taken.
struct BestCase
{
    const char *trackStatus;
    bool ignoreInLap;
    const char *statusOfLapBefore;
    int32_t best;
};

void PrintTo(const BestCase &c, std::ostream *os)
{
    *os << '"' << c.trackStatus << "\" ignore=" << c.ignoreInLap
        << " before=" << c.statusOfLapBefore;
}

class LiveBestSection : public testing::TestWithParam<BestCase>
{
};

TEST_P(LiveBestSection, TakesOnlyTimesRunUnderAnAcceptedFlag)
{
    const BestCase &c = GetParam();
    SessionModel m = runningSession();
    m.IgnoreInLapSectionTimes = c.ignoreInLap;
    TCompetitorInfo car = carWithLaps(m, 6);
    car.CurrentLap = 5;
    car.LapList[4].LapStatus = QString::fromLatin1(c.statusOfLapBefore);
    car.LapList[5].LapStatus = QStringLiteral("P"); // the lap's own status is not what counts
    RecordingHooks rec;
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), rec.hooks());
    // The start was under "G" in every case, so it is the flag of the ending crossing that
    // decides.
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 130000, c.trackStatus), rec.hooks());
    // The lap keeps its time under any flag; only the bests are choosy.
    EXPECT_EQ(car.LapList[5].SectionTimes[S1].SectionTime, 30000);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, c.best);
    EXPECT_EQ(m.SessionBestSections.SectionTimes[S1].SectionTime, c.best);
}

// "G", "K", "W" and "Y" are accepted, "R" and an empty flag are not. The last two cases differ
// only in lap 4's status: "P" there costs lap 5 its best. Without the option an empty status does
// no harm.
INSTANTIATE_TEST_SUITE_P(Flags, LiveBestSection,
    testing::Values(BestCase {"G", false, "", 30000}, BestCase {"K", false, "", 30000},
        BestCase {"W", false, "", 30000}, BestCase {"Y", false, "", 30000},
        BestCase {"R", false, "", 0}, BestCase {"", false, "", 0},
        // Under "Ignore In Lap Section Times" the lap before must be on track.
        BestCase {"G", true, "T", 30000}, BestCase {"G", true, "P", 0}));

TEST(RecordSectionCrossing, RollingAveragesLeaveOutTimesFarAboveTheAverage)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = carWithLaps(m, 4);
    car.CurrentLap = 3;
    car.Laps = 3;
    for (int lap : {1, 2}) {
        TSectionTimes &e = car.LapList[lap].SectionTimes[S1];
        e.SectionTime = lap == 1 ? 90000 : 91000;
        e.Status = QStringLiteral("T");
        e.TrackStatus = QStringLiteral("G");
    }
    car.RollingLap.SectionTimes.setLength(1);
    // The average so far sets the limit for new times, here 1.5 x 90,500 = 135,750.
    car.RollingLap.SectionTimes[S1].SectionTime = 90500;
    RecordingHooks rec;
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), rec.hooks());
    RecordSectionCrossing(m, car, crossingAt("T1", 1200000, 300000), rec.hooks());
    // The slow time is kept on its lap, but in the average it would give (90,000 + 91,000 +
    // 200,000) div 3 = 127,000.
    EXPECT_EQ(car.LapList[3].SectionTimes[S1].SectionTime, 200000);
    // 1.5 x 90,500 is not above 200,000: (90,000 + 91,000) div 2.
    EXPECT_EQ(car.RollingLap.SectionTimes[S1].SectionTime, 90500);
    // The averages carry the lap after the three the car has done.
    EXPECT_EQ(car.RollingLap.SectionTimes[S1].Lap, 4);
    EXPECT_EQ(car.RollingLap.Lap, 4);
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[S1].SectionTime, 90500);
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[S1].Section, QStringLiteral("S1"));
}

struct PitStopCase
{
    int32_t minimumPitStopTime;
    double fuelAfter;
};

class PitLanePassage : public testing::TestWithParam<PitStopCase>
{
};

TEST_P(PitLanePassage, ResetsFuelSetsLastPitLapAndMovesTheStints)
{
    SessionModel m = runningSession();
    m.MinimumPitStopTime = GetParam().minimumPitStopTime;
    // Laps 0 to 12, so that the crossings' lap 12 is the last one in the list.
    TCompetitorInfo car = carWithLaps(m, 13);
    car.CurrentLap = 12;
    car.Laps = 11;
    car.Status = QStringLiteral("Active");
    car.TrackStatus = QStringLiteral("G");
    car.LastPitLap = 4;
    car.LapList[12].FuelUsed = 5.5;
    // An end time other than 0 marks this stint as finished, so the pit exit has to start another.
    TStint closed;
    closed.StartLap = 1;
    closed.EndTime = 290000;
    car.Stints.append(closed);
    RecordingHooks rec;

    RecordSectionCrossing(m, car, crossingAt("SF", 2000000, 300000, "G", 12), rec.hooks());
    RecordSectionCrossing(m, car, crossingAt("PI", 2050000, 350000, "G", 12), rec.hooks());
    TCrossingInfo out = crossingAt("PO", 2080000, 380000, "G", 12);
    // Differs from the "T" of the other crossings, which shows that the passage takes its status
    // from the crossing at PO.
    out.CrossingStatus = QStringLiteral("P");
    RecordSectionCrossing(m, car, out, rec.hooks());

    // The passage is recorded a second time on the car itself, besides the entry of lap 12, with
    // 2,080,000 - 2,050,000 = 30,000.
    ASSERT_EQ(car.PitLanePassages.length(), 1);
    const TSectionTimes &p = car.PitLanePassages[0];
    EXPECT_EQ(p.Lap, 12);
    EXPECT_EQ(p.Section, QStringLiteral("L2"));
    EXPECT_EQ(p.StartTOD, 2050000);
    EXPECT_EQ(p.EndTOD, 2080000);
    EXPECT_EQ(p.SectionTime, 30000);
    EXPECT_EQ(p.ElapsedTime, 380000);
    EXPECT_EQ(p.Status, QStringLiteral("P"));
    EXPECT_EQ(p.TrackStatus, QStringLiteral("G"));
    EXPECT_EQ(car.LapList[12].SectionTimes[L2].SectionTime, 30000);
    // Fuel goes back to 0 only when the passage is longer than the minimum: 30,000 is above 29,999
    // but not above 30,000.
    EXPECT_EQ(car.LapList[12].FuelUsed, GetParam().fuelAfter);
    // Moves from 4 to 12 in each case, also when the stop is too short to count as refuelling.
    EXPECT_EQ(car.LastPitLap, 12);
    const std::vector<std::string> calls = {"SetStintDriver '' -1 -1 -1 -1 -1",
        "CloseStint 350000 12 -1 -1 -1", "StartStint 380000 12 -1 -1"};
    // The order matters as well as the values: the old stint is closed with the elapsed time at
    // PI, 350,000, before the next is started with that at PO, 380,000.
    EXPECT_EQ(rec.stintCalls, calls);
}

INSTANTIATE_TEST_SUITE_P(MinimumTimes, PitLanePassage,
    testing::Values(PitStopCase {0, 0.0}, PitStopCase {29999, 0.0},
        PitStopCase {30000, 5.5})); // not longer than the minimum: no refuelling

// The flag is given twice, for the car and for the crossing, because either one can keep a stint
// from being moved.
struct StintCase
{
    const char *line;
    const char *carTrackStatus;
    const char *crossingTrackStatus;
    const char *carStatus;
    int32_t stintEndTime; // -1: the car has no stint
    int32_t stintStartLap;
    std::vector<std::string> calls;
};

void PrintTo(const StintCase &c, std::ostream *os)
{
    *os << c.line << " car " << c.carTrackStatus << " crossing " << c.crossingTrackStatus << ' '
        << c.carStatus;
}

class StintBookkeeping : public testing::TestWithParam<StintCase>
{
};

TEST_P(StintBookkeeping, FollowsThePitLines)
{
    const StintCase &c = GetParam();
    SessionModel m;
    standardTrack(m);
    TCompetitorInfo car = carWithLaps(m, 1);
    car.TrackStatus = QString::fromLatin1(c.carTrackStatus);
    car.Status = QString::fromLatin1(c.carStatus);
    // An end time of 0 makes an open stint; a negative one leaves the car without any.
    if (c.stintEndTime >= 0) {
        TStint stint;
        stint.EndTime = c.stintEndTime;
        stint.StartLap = c.stintStartLap;
        car.Stints.append(stint);
    }
    RecordingHooks rec;
    RecordSectionCrossing(
        m, car, crossingAt(c.line, 2000000, 380000, c.crossingTrackStatus, 12), rec.hooks());
    EXPECT_EQ(rec.stintCalls, c.calls);
}

// PI closes the stint unless the car is under "C" or "K". PO starts one when the car has none or
// is "IN PIT", but not if the car or the crossing is under "K". A line outside the pit lane
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Lines, StintBookkeeping,
    testing::Values(StintCase {"PI", "G", "G", "Active", 0, 1, {"CloseStint 380000 12 -1 -1 -1"}},
        StintCase {"PI", "C", "G", "Active", 0, 1, {}},
        StintCase {"PI", "K", "G", "Active", 0, 1, {}},
        StintCase {"PO", "G", "G", "Active", -1, 0, {"StartStint 380000 12 -1 -1"}},
        StintCase {"PO", "G", "G", "IN PIT", 0, 1, {"StartStint 380000 12 -1 -1"}},
        StintCase {"PO", "G", "K", "Active", -1, 0, {}},
        StintCase {"PO", "K", "G", "Active", -1, 0, {}},
        StintCase {"PO", "G", "G", "Active", 0, 3, {}}, // open stint from another lap
        StintCase {"T1", "G", "G", "Active", 0, 1, {}}));

TEST(RecordSectionCrossing, PitOutOnTheStintsOwnLapRestartsIt)
{
    // Without a session date the start is noon alone; with one, noon of that day.
    for (const auto &[startDateTime, startTOD] :
        std::vector<std::pair<double, double>> {{0.0, 0.5}, {46000.4, 46000.5}}) {
        // 46000.4 has a time of day of its own, which must be dropped: the expected 46000.5 is day
        // 46000 plus the half day of the crossing, 432,000,000 / 864,000,000.
        SessionModel m;
        standardTrack(m);
        m.LiveSessionInfo.TimeUnit = 10;
        m.LiveSessionInfo.StartDateTime = startDateTime;
        TCompetitorInfo car = carWithLaps(m, 1);
        car.Status = QStringLiteral("Active");
        TStint open;
        open.StartLap = 12;
        open.StartTime = 100;
        car.Stints.append(open);
        RecordingHooks rec;
        // Noon in tenths of a millisecond.
        RecordSectionCrossing(m, car, crossingAt("PO", 432000000, 380000, "G", 12), rec.hooks());
        // The stint began on lap 12, the lap of the crossing, so it is moved in place from 100 to
        // 380,000. No StartStint call may follow, or the lap would have two stints.
        EXPECT_EQ(car.Stints[0].StartTime, 380000);
        EXPECT_EQ(car.Stints[0].StartLap, 12);
        EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, startTOD);
        const std::vector<std::string> calls = {"SetStintDriver '' -1 -1 -1 -1 -1"};
        EXPECT_EQ(rec.stintCalls, calls);
    }
}

TEST(RecordSectionCrossing, RejectsACrossingBeyondTheSectionFieldsBeforeChangingAnything)
{
    SessionModel m = runningSession();
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.CurrentLap = 1;
    RecordingHooks rec;
    // 3,000,000,000 does not fit a 32-bit field. The check has to come before the lap list grows
    // and before PO starts a stint, so that a rejected crossing leaves no half-made state.
    EXPECT_THROW(RecordSectionCrossing(m, car, crossingAt("PO", 3000000000LL, 100000), rec.hooks()),
        OverflowError);
    EXPECT_EQ(car.LapList.length(), 0);
    EXPECT_TRUE(rec.stintCalls.empty());
}

} // namespace
