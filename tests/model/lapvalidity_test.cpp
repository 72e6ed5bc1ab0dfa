/*
 * Small hand-built sessions are run through UpdateBestValidLaps and AverageLapTime, and the fields
 * written back to the cars and the session are compared with values worked out by hand. Each test
 * of the update follows one order: lay out the track, add cars with their laps, set gaps, sections
 * or stale results, call viewLive, update, then read the same car records again. Milliseconds are
 * used throughout, with 0 standing for a missing time. The averaging tests need neither track nor
 * cars, as they pass a lap list straight in.
 */
#include "model/lapvalidity.h"

#include "fieldbuilder.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Timing lines SF (control line), T1 and X (not a tow line); split sections
// S1 (SF-T1) and S2 (T1-SF) without a 250-mph floor.
void towTrack(SessionModel &m)
{
    // The order fixes the indices used later: crossing slot 0 is SF, 1 is T1 and 2 is X.
    // TowCase::line and the direct accesses to Crossings rely on it.
    for (const char *name : {"SF", "T1", "X"}) {
        TTimeLine line;
        line.Name = QString::fromLatin1(name);
        m.TrackData.TimeLines.append(line);
    }
    for (const char *name : {"S1", "S2"}) {
        TSectionData section;
        section.Name = QString::fromLatin1(name);
        section.SectionType = u"S"_s;
        m.TrackData.SectionList.append(section);
    }
    m.TrackData.Sections = 2;
    m.TrackData.ControlLine = u"SF"_s;
    m.TrackData.ControlLineIndex = 0;
    // The new elements keep a time of zero, which leaves both sections without a floor until a
    // test sets one.
    m.MinSectionTimes.setLength(2);
    m.LiveSessionInfo.TimeUnit = 1;
}

// A car of the field with the given lap times; every lap has a slot per
// section and per timing line.
TCompetitorInfo &carWith(SessionModel &m, const char *number, std::initializer_list<int64_t> laps)
{
    // The returned reference points into the competitor list, so a test with several cars adds
    // them all first and takes its references afterwards, because growing the list may move its
    // elements.
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, number)];
    addLaps(car, laps);
    // Element 0, which precedes lap 1, gets its slots here too, so tests can loop over the whole
    // list and index sections and crossings without a length check.
    for (TLapTimes &lap : car.LapList) {
        lap.SectionTimes.setLength(2);
        lap.Crossings.setLength(3);
    }
    return car;
}

// Both gaps are set to 100000, well above the 70000 that still counts as towed, so a section
// counts unless a test lowers its gap. A time of 0 stands for a section that was not completed.
void setSections(TLapTimes &lap, int32_t s1, int32_t s2)
{
    lap.SectionTimes[0].Section = u"S1"_s;
    lap.SectionTimes[0].SectionTime = s1;
    lap.SectionTimes[0].GapOnTrack = 100000;
    lap.SectionTimes[1].Section = u"S2"_s;
    lap.SectionTimes[1].SectionTime = s2;
    lap.SectionTimes[1].GapOnTrack = 100000;
}

// One gap placed on a single crossing of a three-lap car, with the smallest straight-line gap
// expected for lap 2 and the lap expected to be the fastest without a tow.
struct TowCase
{
    const char *name;
    int line; // timing line of the gap, -1 for none
    int lapHoldingCrossing;
    int64_t gap;
    int32_t lap2MinGapOnStraights;
    int32_t nonTowLap;
    int32_t nonTowTime;
};

class TowGap : public testing::TestWithParam<TowCase>
{
};

TEST_P(TowGap, DecidesTheNonTowFastLap)
{
    const TowCase &c = GetParam();
    SessionModel m;
    towTrack(m);
    TCompetitorInfo &car = carWith(m, "7", {90000, 89000, 91000});
    // With line -1 no crossing gets a gap, which is the case where the last lap time has to stand
    // in.
    if (c.line >= 0)
        car.LapList[c.lapHoldingCrossing].Crossings[c.line].GapOnTrack = c.gap;
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(car.LapList[2].MinGapOnStraights, c.lap2MinGapOnStraights);
    EXPECT_EQ(car.NonTowFastLap, c.nonTowLap);
    EXPECT_EQ(car.NonTowFastTime, c.nonTowTime);
    EXPECT_EQ(car.NonTowFastLapRecord.Lap, c.nonTowLap);
    // The only car in the field must rank first, whichever of its laps was chosen.
    EXPECT_EQ(car.NonTowRank, 1);
}

// Lap 2 (89000) is the fastest, so it wins unless its gap marks it as towed, and then lap 1
// (90000) takes over. The threshold is inclusive: 70000 at T1 rules lap 2 out, 70001 keeps it. A
// gap of 1000 at X is ignored, so lap 2 falls back to 91000, the time of lap 3.
INSTANTIATE_TEST_SUITE_P(Laps, TowGap,
    testing::Values(
        // Without a gap the car's last lap time stands in for the gap.
        TowCase {"NoGap", -1, 0, 0, 91000, 2, 89000},
        TowCase {"AtThresholdIsTowed", 1, 2, 70000, 70000, 1, 90000},
        TowCase {"AboveThreshold", 1, 2, 70001, 70001, 2, 89000},
        TowCase {"NotATowLine", 2, 2, 1000, 91000, 2, 89000},
        // The control-line crossing that closes lap 2 is stored with lap 3.
        TowCase {"ClosingCrossingOnNextLap", 0, 3, 50000, 50000, 1, 90000}),
    [](const testing::TestParamInfo<TowCase> &info) { return info.param.name; });

// Laps 2 and 3 tie at 89000 and the expected lap is 3, so an equal time has to replace the one
// found earlier.
TEST(BestValidLaps, EqualLapTimesMakeTheLaterLapTheNonTowFastLap)
{
    SessionModel m;
    towTrack(m);
    TCompetitorInfo &car = carWith(m, "7", {90000, 89000, 89000});
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(car.NonTowFastLap, 3);
    EXPECT_EQ(car.NonTowFastTime, 89000);
}

// The two faster laps are excluded by status alone, as no gap is set, which leaves lap 3 although
// it is the slowest at 91000.
TEST(BestValidLaps, InvalidatedAndTowMarkedLapsNeverCount)
{
    SessionModel m;
    towTrack(m);
    TCompetitorInfo &car = carWith(m, "7", {90000, 89000, 91000});
    car.LapList[1].LapStatus = u"TOWLAP"_s;
    car.LapList[2].LapStatus = u"INVALIDATED"_s;
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(car.NonTowFastLap, 3);
}

// The parameter becomes IgnoreInLapSectionTimes, which decides whether sections of a pit lap may
// enter the ideal lap.
class OptimalLap : public testing::TestWithParam<bool>
{
};

// S1 of lap 1 lies below the section's 250-mph floor; lap 3 is a pit lap with
// the fastest S2.
TEST_P(OptimalLap, TakesPlausibleBestSectionsAndNeverAnHour)
{
    const bool ignoreInLaps = GetParam();
    SessionModel m;
    towTrack(m);
    m.IgnoreInLapSectionTimes = ignoreInLaps;
    // With this floor the 19000 of lap 1 is rejected for S1, so the best S1 of car 7 is 25000 from
    // lap 2.
    m.MinSectionTimes[0].SectionTime = 20000;
    carWith(m, "7", {60000, 66000, 80000});
    carWith(m, "9", {70000});
    TCompetitorInfo &a = m.LiveCompetitors[0];
    setSections(a.LapList[1], 19000, 40000);
    setSections(a.LapList[2], 25000, 41000);
    setSections(a.LapList[3], 26000, 30000);
    a.LapList[3].LapStatus = u"P"_s;
    a.OptimalLap.SectionTimes.setLength(2);
    TCompetitorInfo &b = m.LiveCompetitors[1];
    setSections(b.LapList[1], 24000, 0);
    b.OptimalLap.SectionTimes.setLength(2);
    b.OptimalLap.SectionTimes[1].SectionTime = 35000; // stale: b never ran S2
    viewLive(m);

    UpdateBestValidLaps(m);

    // Lap 3 is the pit lap. Its 30000 counts only when in-laps are not ignored; otherwise 40000
    // from lap 1 is best. The ideal lap of car 7 is therefore 65000 or 55000.
    const int32_t s2 = ignoreInLaps ? 40000 : 30000;
    EXPECT_EQ(a.OptimalLap.SectionTimes[0].SectionTime, 25000);
    EXPECT_EQ(a.OptimalLap.SectionTimes[1].SectionTime, s2);
    EXPECT_EQ(a.OptimalLap.LapTime, 25000 + s2);
    EXPECT_EQ(b.OptimalLap.SectionTimes[1].SectionTime, 0);
    EXPECT_EQ(b.OptimalLap.LapTime, 0); // a split without a time: no ideal lap

    // Session bests are picked across the field, and Section holds the number of the car that set
    // the time, not the section name. Car 9 supplies S1 with 24000 although it has no ideal lap of
    // its own, so the sum is 64000 or 54000.
    const TLapTimes &session = m.SessionBestSections;
    EXPECT_EQ(session.SectionTimes[0].SectionTime, 24000);
    EXPECT_EQ(session.SectionTimes[0].Section, u"9"_s);
    EXPECT_EQ(session.SectionTimes[1].SectionTime, s2);
    EXPECT_EQ(session.SectionTimes[1].Section, u"7"_s);
    EXPECT_EQ(session.LapTime, 24000 + s2);
}

INSTANTIATE_TEST_SUITE_P(InLapSections, OptimalLap, testing::Bool());

// The old 30000 for S2 must be cleared, or it would be added to the new 25000 and give an ideal
// lap of 55000 that nobody's sections support.
TEST(BestValidLaps, SessionIdealLapIsZeroWhileASplitHasNoTime)
{
    SessionModel m;
    towTrack(m);
    TCompetitorInfo &car = carWith(m, "7", {60000});
    setSections(car.LapList[1], 25000, 0);
    car.OptimalLap.SectionTimes.setLength(2);
    m.SessionBestSections.SectionTimes.setLength(2);
    m.SessionBestSections.SectionTimes[1].SectionTime = 30000; // from an earlier recompute
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(m.SessionBestSections.SectionTimes[1].SectionTime, 0);
    EXPECT_EQ(m.SessionBestSections.LapTime, 0);
}

// A gap of 1000 at T1 rules out both laps. Sections are judged by their own gaps: S1 at 70000 is
// towed and ends at 0, while S2 keeps its gap of 100000 and its 40000 still counts.
TEST(BestValidLaps, TowFilterWithEveryLapTowedClearsTheFastLap)
{
    SessionModel m;
    towTrack(m);
    m.TowFilter = true;
    TCompetitorInfo &car = carWith(m, "7", {90000, 89000});
    for (TLapTimes &lap : car.LapList) {
        lap.Crossings[1].GapOnTrack = 1000;
        setSections(lap, 25000, 40000);
        lap.SectionTimes[0].GapOnTrack = 70000; // towed through S1 as well
    }
    car.OptimalLap.SectionTimes.setLength(2);
    // A best lap is stored beforehand so that the test can see it being cleared.
    car.BestLap = car.LapList[2];
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(car.NonTowFastTime, 0);
    EXPECT_EQ(car.NonTowFastLap, 0);
    EXPECT_EQ(car.FastTime, 0);
    EXPECT_EQ(car.BestLap.Lap, 0);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].SectionTime, 0);
    EXPECT_EQ(car.OptimalLap.SectionTimes[1].SectionTime, 40000);
}

// The list holds element 0 alone. The stale S1 time must go, and the empty non-tow record must
// still have a slot for each of the two sections and three timing lines.
TEST(BestValidLaps, CarWithoutLapsHasNoValidLapAndNoIdealLap)
{
    SessionModel m;
    towTrack(m);
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
    car.LapList.setLength(1);
    car.OptimalLap.SectionTimes.setLength(2);
    car.OptimalLap.SectionTimes[0].SectionTime = 25000;
    viewLive(m);

    UpdateBestValidLaps(m);

    EXPECT_EQ(car.NonTowFastTime, 0);
    EXPECT_EQ(car.NonTowFastLap, 0);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].SectionTime, 0);
    EXPECT_EQ(car.OptimalLap.LapTime, 0);
    EXPECT_EQ(car.NonTowFastLapRecord.SectionTimes.length(), 2);
    EXPECT_EQ(car.NonTowFastLapRecord.Crossings.length(), 3);
}

// A lap list given by its times, with the limit and track status to filter by. Times at or above
// the limit are left out.
struct AverageCase
{
    const char *name;
    std::vector<int64_t> times; // element 0 included
    int32_t limit;
    const char *trackStatus;
    int32_t expected;
};

class Average : public testing::TestWithParam<AverageCase>
{
};

TEST_P(Average, OfTheLapsThatCount)
{
    const AverageCase &c = GetParam();
    SessionModel m;
    // This is the bound a limit of 0 falls back to: of 1000, 2000 and 3000 the last is dropped,
    // giving 1500.
    m.MaxLapTime = 2500;
    TLapTimesArray laps;
    for (size_t i = 0; i < c.times.size(); ++i) {
        TLapTimes lap;
        lap.LapTime = c.times[i];
        // Even elements are green and odd ones yellow, so a status filter selects by position.
        lap.TrackStatus = i % 2 == 0 ? u"G"_s : u"Y"_s;
        laps.append(lap);
    }
    EXPECT_EQ(AverageLapTime(m, laps, c.limit, QString::fromLatin1(c.trackStatus), QString()),
        c.expected);
}

// Halves go to the even neighbour: 1000.5 becomes 1000 and 1001.5 becomes 1002. A list with
// nothing to average gives 0, and a zero time is left out of the divisor too: (1000 + 1500) / 2 =
// 1250.
INSTANTIATE_TEST_SUITE_P(Laps, Average,
    testing::Values(AverageCase {"HalfToEven", {1000, 1001}, 5000, "", 1000},
        AverageCase {"HalfUpToEven", {1001, 1002}, 5000, "", 1002},
        AverageCase {"Nothing", {}, 5000, "", 0},
        AverageCase {"AllAtOrAboveLimit", {5000, 6000}, 5000, "", 0},
        AverageCase {"ZeroLimitMeansMaxLapTime", {1000, 2000, 3000}, 0, "", 1500},
        AverageCase {"NoTimeSkipped", {0, 1000, 1500}, 5000, "", 1250},
        AverageCase {"TrackStatusWithoutCase", {1000, 1500, 2000}, 5000, "g", 1500}),
    [](const testing::TestParamInfo<AverageCase> &info) { return info.param.name; });

// Each lap is below the limit and fits 32 bits, but their sum of 4000000000 exceeds 2147483647 and
// must throw instead of wrapping.
TEST(Average, SumBeyond32BitsIsARangeError)
{
    SessionModel m;
    TLapTimesArray laps;
    for (int i = 0; i < 2; ++i) {
        TLapTimes lap;
        lap.LapTime = 2000000000;
        laps.append(lap);
    }
    EXPECT_THROW(AverageLapTime(m, laps, 2100000000, QString(), QString()), OverflowError);
}

} // namespace
