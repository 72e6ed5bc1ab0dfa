/*
 * Checks how section times turn into a car's best and rolling sections, into the session's
 * reference laps, and into ranks among the cars. A test sets up a small track, fills in lap or
 * section times by hand, runs the update, and reads the result from the car, the session model or
 * both. The update functions work on the car passed in and write the session records in the model,
 * so only the ranking test puts its cars into the field. Lap lists have to be sized by carWithLaps
 * before setSectionOneTimes writes into them.
 */
#include "model/sectionbests.h"

#include "sectiontestsupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Two split sections, then the pit lane.
SessionModel twoSplitTrack()
{
    SessionModel m;
    // Sections 0 and 1 are of kind "S" and together make the lap; section 2, the pit lane, is of
    // kind "P" and must stay out of every lap sum.
    setTrack(m, {"SF", "T1", "PI", "PO"},
        {{"S1", "SF", "T1", "S"}, {"S2", "T1", "SF", "S"}, {"L2", "PI", "PO", "P"}});
    m.LiveSessionInfo.TimeUnit = 1;
    return m;
}

// One lap's entry for the first section. The defaults describe a plain green lap, so a case spells
// out only what differs.
struct LapTimeDef
{
    int32_t time;
    const char *trackStatus = "G";
    const char *lapStatus = "T";
    int32_t gap = 0;
};

// The index in the vector is the lap number, so the first element describes lap 0. The car's lap
// list must already hold that many laps. Only LapStatus is set here; the section's own Status is
// left alone.
void setSectionOneTimes(TCompetitorInfo &car, const std::vector<LapTimeDef> &laps)
{
    for (size_t n = 0; n < laps.size(); ++n) {
        TLapTimes &lap = car.LapList[int64_t(n)];
        lap.LapStatus = QString::fromLatin1(laps[n].lapStatus);
        TSectionTimes &e = lap.SectionTimes[0];
        e.SectionTime = laps[n].time;
        e.TrackStatus = QString::fromLatin1(laps[n].trackStatus);
        e.GapOnTrack = laps[n].gap;
        // Elapsed time and time of day differ for each lap, so a test can tell which lap a best
        // was copied from: lap 2 gives 200000 and 5000002.
        e.ElapsedTime = int32_t(100000 * n);
        e.TOD = 5000000 + int64_t(n);
    }
}

// A best time and best lap of 0 mean that no lap qualifies.
struct CandidateCase
{
    const char *what;
    std::vector<LapTimeDef> laps; // lap 0 first
    int32_t currentLap;
    bool ignoreInLap;
    bool towFilter;
    int32_t bestTime;
    int32_t bestLap;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description on failure
// instead of its raw bytes.
void PrintTo(const CandidateCase &c, std::ostream *os)
{
    *os << c.what;
}

class BestSectionCandidates : public testing::TestWithParam<CandidateCase>
{
};

TEST_P(BestSectionCandidates, PicksTheFastestQualifyingLap)
{
    const CandidateCase &c = GetParam();
    SessionModel m = twoSplitTrack();
    m.IgnoreInLapSectionTimes = c.ignoreInLap;
    m.TowFilter = c.towFilter;
    TCompetitorInfo car = carWithLaps(m, int(c.laps.size()));
    car.CurrentLap = c.currentLap;
    setSectionOneTimes(car, c.laps);

    UpdateBestSectionTimes(m, car, 0);

    const TSectionTimes &best = car.OptimalLap.SectionTimes[0];
    EXPECT_EQ(best.SectionTime, c.bestTime);
    EXPECT_EQ(best.Lap, c.bestLap);
    // The best must carry the times of the lap it came from, not just its duration. Without a
    // qualifying lap there is nothing to compare.
    if (c.bestLap > 0) {
        EXPECT_EQ(best.ElapsedTime, 100000 * c.bestLap);
        EXPECT_EQ(best.TOD, 5000000 + c.bestLap);
    }
}

// The rejected lap is often the faster one, so a filter that lets it through changes the result.
// With the tow filter on, the 29000 lap has a gap of exactly 70000 and is dropped, so the slower
// 30000 with 70001 wins. The last two cases pin the upper limit: 3599999 is the largest time
// accepted.
INSTANTIATE_TEST_SUITE_P(Laps, BestSectionCandidates,
    testing::Values(
        CandidateCase {"lap 0 never counts", {{20000}, {30000}}, 1, false, false, 30000, 1},
        CandidateCase {
            "laps beyond CurrentLap wait", {{0}, {30000}, {29000}}, 1, false, false, 30000, 1},
        CandidateCase {
            "equal times keep the earlier lap", {{0}, {30000}, {30000}}, 2, false, false, 30000, 1},
        CandidateCase {"tow gap 70000 fails, 70001 passes",
            {{0}, {29000, "G", "T", 70000}, {30000, "G", "T", 70001}}, 2, false, true, 30000, 2},
        CandidateCase {
            "a gap of 0 fails the tow filter", {{0}, {30000, "G", "T", 0}}, 1, false, true, 0, 0},
        CandidateCase {"in-lap ignored", {{0}, {29000, "G", "P"}, {30000, "G", "T"}}, 2, true,
            false, 30000, 2},
        CandidateCase {"in-lap counts while not ignored", {{0}, {29000, "G", "P"}, {30000}}, 2,
            false, false, 29000, 1},
        CandidateCase {
            "red flag times never count", {{0}, {29000, "R"}, {30000, "R"}}, 2, false, false, 0, 0},
        CandidateCase {"C, W and empty track states count",
            {{0}, {31000, "C"}, {30500, "W"}, {30000, ""}}, 3, false, false, 30000, 3},
        CandidateCase {"an hour is never a time", {{0}, {3600000}}, 1, false, false, 0, 0},
        CandidateCase {"just under an hour is", {{0}, {3599999}}, 1, false, false, 3599999, 1}));

TEST(UpdateBestSectionTimes, StoresNoPlaceholderAndFlagsOnlyChanges)
{
    SessionModel m = twoSplitTrack();
    TCompetitorInfo car = carWithLaps(m, 3);
    car.CurrentLap = 2;
    // S1 gets 30000 and 31000 on laps 1 and 2. S2 gets a single time, 32000 on lap 1, so the ideal
    // lap is 30000 + 32000 = 62000.
    setSectionOneTimes(car, {{0}, {30000}, {31000}});
    car.LapList[1].SectionTimes[1].SectionTime = 32000;
    car.LapList[1].SectionTimes[1].TrackStatus = QStringLiteral("G");

    // Section -1 updates both splits in one call; the later calls name section 0 alone.
    UpdateBestSectionTimes(m, car, -1);
    EXPECT_EQ(car.OptimalLap.LapTime, 62000);
    EXPECT_EQ(m.SessionBestSections.LapTime, 62000);
    EXPECT_TRUE(m.NewSplitFlag);

    // The flag is cleared by hand so that the next call shows whether it raises the flag again.
    m.NewSplitFlag = false;
    UpdateBestSectionTimes(m, car, 0);
    EXPECT_FALSE(m.NewSplitFlag) << "an unchanged best is no news";

    // The only S1 times turn out to be red-flag times: the best goes, and the
    // ideal lap with it.
    car.LapList[1].SectionTimes[0].TrackStatus = QStringLiteral("R");
    // Lap 2 has to turn red as well, or its 31000 would simply become the new best.
    car.LapList[2].SectionTimes[0].TrackStatus = QStringLiteral("R");
    UpdateBestSectionTimes(m, car, 0);
    EXPECT_TRUE(m.NewSplitFlag);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].SectionTime, 0);
    EXPECT_EQ(car.OptimalLap.LapTime, 0);
    for (const TSectionTimes &e : car.OptimalLap.SectionTimes)
        EXPECT_LT(e.SectionTime, 3600000);
    // The session keeps what was run.
    EXPECT_EQ(m.SessionBestSections.SectionTimes[0].SectionTime, 30000);
}

// For a session best, the Section field holds the number of the car that set it, not the section's
// name. Only a strictly faster time replaces the holder: 30000 against 30000 leaves car 7, while
// 29999 hands the section to car 3.
TEST(UpdateSessionBestSection, EqualTimesKeepTheFirstHolder)
{
    SessionModel m = twoSplitTrack();
    auto carWithBest = [&](const char *number, int32_t s1, int32_t s2) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.OptimalLap.SectionTimes.setLength(3);
        car.OptimalLap.SectionTimes[0].SectionTime = s1;
        car.OptimalLap.SectionTimes[0].Lap = 4;
        car.OptimalLap.SectionTimes[1].SectionTime = s2;
        return car;
    };
    const TCompetitorInfo first = carWithBest("7", 30000, 0);
    const TCompetitorInfo second = carWithBest("12", 30000, 33000);
    const TCompetitorInfo third = carWithBest("3", 29999, 0);

    UpdateSessionBestSection(m, first, 0);
    UpdateSessionBestSection(m, first, 1); // no time: nothing
    UpdateSessionBestSection(m, second, 0);
    EXPECT_EQ(m.SessionBestSections.SectionTimes[0].Section, QStringLiteral("7"));
    EXPECT_EQ(m.SessionBestSections.SectionTimes[0].Lap, 4);
    EXPECT_EQ(m.SessionBestSections.SectionTimes.length(), 3);
    EXPECT_EQ(m.SessionBestSections.LapTime, 0); // S2 has no session time yet

    // The session's ideal lap may combine cars: S1 from car 7 and S2 from car 12 give 30000 +
    // 33000 = 63000. Car 3's S1 then takes off one unit.
    UpdateSessionBestSection(m, second, 1);
    EXPECT_EQ(m.SessionBestSections.LapTime, 63000);
    UpdateSessionBestSection(m, third, 0);
    EXPECT_EQ(m.SessionBestSections.SectionTimes[0].Section, QStringLiteral("3"));
    EXPECT_EQ(m.SessionBestSections.LapTime, 62999);
}

struct IdealCase
{
    std::vector<const char *> types;
    std::vector<int32_t> times; // fewer than types: the rest have no entry
    int64_t ideal;
};

class IdealLap : public testing::TestWithParam<IdealCase>
{
};

// The sum exists only when each section of kind "S" has a time. A zero or an absent entry in one
// of them makes the whole result 0, while other kinds neither add to it nor spoil it.
TEST_P(IdealLap, SumsTheSplitSectionsOrIsZero)
{
    const IdealCase &c = GetParam();
    SessionModel m;
    for (const char *type : c.types) {
        TSectionData s;
        s.SectionType = QString::fromLatin1(type);
        m.TrackData.SectionList.append(s);
    }
    TLapTimes lap;
    lap.SectionTimes.setLength(int64_t(c.times.size()));
    for (size_t k = 0; k < c.times.size(); ++k)
        lap.SectionTimes[int64_t(k)].SectionTime = c.times[k];
    EXPECT_EQ(IdealLapTime(m, lap), c.ideal);
}

INSTANTIATE_TEST_SUITE_P(Sections, IdealLap,
    testing::Values(IdealCase {{"S", "S", "S"}, {30000, 31000, 32000}, 93000},
        IdealCase {{"S", "L", "SP", "S"}, {30000, 0, 0, 32000}, 62000}, // only splits count
        IdealCase {{"S", "S", "S"}, {30000, 0, 32000}, 0},
        IdealCase {{"S", "S", "S"}, {30000, 31000}, 0}, // the last split has no entry
        IdealCase {{"L", "P"}, {}, 0}));

// Laps 1..3 of S1 as in the green example: two steady laps and a slow one.
TCompetitorInfo greenExampleCar(const SessionModel &m)
{
    TCompetitorInfo car = carWithLaps(m, 4);
    car.Laps = 3;
    car.CurrentLap = 4;
    // The rolling time is the mean of laps 1 and 2, (90000 + 91000) / 2 = 90500. Taking in the
    // 200000 of lap 3 would give 127000.
    setSectionOneTimes(car, {{0}, {90000}, {91000}, {200000}});
    car.RollingLap.SectionTimes.setLength(1);
    car.RollingLap.SectionTimes[0].SectionTime = 90500;
    return car;
}

TEST(UpdateRollingSection, LeavesOutTimesFarAboveTheAverage)
{
    SessionModel m = twoSplitTrack();
    TCompetitorInfo car = greenExampleCar(m);
    UpdateRollingSection(m, car, 0);
    EXPECT_EQ(car.RollingLap.SectionTimes[0].SectionTime, 90500);
    // The rolling entry is stamped with lap 4, the car's CurrentLap, although no time from that
    // lap went into it.
    EXPECT_EQ(car.RollingLap.SectionTimes[0].Lap, 4);
    EXPECT_EQ(car.RollingLap.Lap, 4);
    // The green reference was empty and grows just far enough for section 0. Here Section does
    // hold the section's name.
    ASSERT_EQ(m.GreenRollingLap.SectionTimes.length(), 1);
    const TSectionTimes &green = m.GreenRollingLap.SectionTimes[0];
    EXPECT_EQ(green.Section, QStringLiteral("S1"));
    EXPECT_EQ(green.SectionTime, 90500);
    EXPECT_EQ(green.Lap, 4);
    // S2 has no entry yet, but the reference lap still sums what is there. IdealLapTime would give
    // 0 in that case.
    EXPECT_EQ(m.GreenRollingLap.LapTime, 90500);
}

// The green reference entry as it stands before the update, the rank of the car that reports, and
// the time the entry should hold afterwards.
struct GreenReferenceCase
{
    int32_t time;
    int32_t lap; // -1: a default from the lap file
    int32_t rank;
    int32_t expected;
};

class GreenReference : public testing::TestWithParam<GreenReferenceCase>
{
};

TEST_P(GreenReference, FirstCarThenOnlyTheLeaderMovesIt)
{
    const GreenReferenceCase &c = GetParam();
    SessionModel m = twoSplitTrack();
    m.GreenRollingLap.SectionTimes.setLength(3);
    m.GreenRollingLap.SectionTimes[0].SectionTime = c.time;
    m.GreenRollingLap.SectionTimes[0].Lap = c.lap;
    m.GreenRollingLap.SectionTimes[1].SectionTime = 40000;
    m.GreenRollingLap.SectionTimes[2].SectionTime = 25000; // the pit lane: not of kind "S"
    TCompetitorInfo car = greenExampleCar(m);
    car.Rank = c.rank;
    UpdateRollingSection(m, car, 0);
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[0].SectionTime, c.expected);
    if (c.expected == 90500) {
        // 90500 + 40000 from the two splits; the pit lane's 25000 is left out.
        EXPECT_EQ(m.GreenRollingLap.LapTime, 130500);
    }
    EXPECT_EQ(car.RollingLap.SectionTimes[0].SectionTime, 90500); // the car's own always moves
}

// An empty entry or a default with lap -1 is overwritten by any car, here one of rank 2. Once a
// real lap such as 5 is stored, rank 2 leaves the 95000 alone and rank 1 replaces it.
INSTANTIATE_TEST_SUITE_P(Entries, GreenReference,
    testing::Values(GreenReferenceCase {0, 0, 2, 90500}, GreenReferenceCase {95000, -1, 2, 90500},
        GreenReferenceCase {95000, 5, 2, 95000}, GreenReferenceCase {95000, 5, 1, 90500}));

// An expected time of 0 means that this reference is not filled at all.
struct TrackStatusCase
{
    bool oval;
    const char *runType;
    int32_t green;
    int32_t yellow;
};

class RollingAfterAYellowLap : public testing::TestWithParam<TrackStatusCase>
{
};

TEST_P(RollingAfterAYellowLap, SwitchesToYellowExceptInOvalQualifying)
{
    const TrackStatusCase &c = GetParam();
    SessionModel m = twoSplitTrack();
    m.TrackData.IsOval = c.oval;
    m.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    TCompetitorInfo car = carWithLaps(m, 3);
    car.Laps = 2;
    // Lap 1 is green and the latest lap is yellow. Where the update switches to yellow it uses
    // 60000 alone; mixing both laps would give 50000.
    setSectionOneTimes(car, {{0}, {40000, "G"}, {60000, "Y"}});
    car.LapList[2].SectionTimes[0].Status = QStringLiteral("T");
    UpdateRollingSection(m, car, 0);
    // A reference that was never written may still have an empty array, so entry 0 is read only
    // after a check, and a missing one counts as 0.
    const TSectionTimes *green
        = m.GreenRollingLap.SectionTimes.isEmpty() ? nullptr : &m.GreenRollingLap.SectionTimes[0];
    const TSectionTimes *yellow
        = m.YellowRollingLap.SectionTimes.isEmpty() ? nullptr : &m.YellowRollingLap.SectionTimes[0];
    EXPECT_EQ(green ? green->SectionTime : 0, c.green);
    EXPECT_EQ(yellow ? yellow->SectionTime : 0, c.yellow);
}

INSTANTIATE_TEST_SUITE_P(Sessions, RollingAfterAYellowLap,
    testing::Values(TrackStatusCase {true, "Q", 40000, 0}, // still only green times
        TrackStatusCase {true, "R", 0, 60000}, TrackStatusCase {false, "Q", 0, 60000}));

TEST(UpdateRollingSection, YellowReferenceIsOnlyFilledWhileEmpty)
{
    SessionModel m = twoSplitTrack();
    m.YellowRollingLap.SectionTimes.setLength(1);
    m.YellowRollingLap.SectionTimes[0].SectionTime = 70000;
    TCompetitorInfo car = carWithLaps(m, 2);
    // Rank 1 would move a green reference, but the yellow one keeps its 70000 even for the leader.
    car.Rank = 1;
    setSectionOneTimes(car, {{0}, {60000, "Y"}});
    car.LapList[1].SectionTimes[0].Status = QStringLiteral("T");
    UpdateRollingSection(m, car, 0);
    EXPECT_EQ(m.YellowRollingLap.SectionTimes[0].SectionTime, 70000);
}

// Cars with equal times, and cars without one, are ranked in field order. In S1 the times 30000,
// 29500 and 30000 therefore give ranks 2, 1 and 3.
TEST(RankBestSections, RanksByTimeWithMissingTimesLastAndStoresNoPlaceholder)
{
    SessionModel m = twoSplitTrack();
    const int32_t s1[] = {30000, 29500, 30000};
    const int64_t ideal[] = {60000, 0, 59000};
    for (int c = 0; c < 3; ++c) {
        TCompetitorInfo car;
        car.Number = QString::number(c + 1);
        // The ranking has to extend this array to the track's three sections, and also those of
        // the records left at their defaults.
        car.OptimalLap.SectionTimes.setLength(2); // one short of the track
        car.OptimalLap.SectionTimes[0].SectionTime = s1[c];
        car.OptimalLap.LapTime = ideal[c];
        // The middle car gets no best lap. The others get 61000 and 60998, so the third car leads.
        if (c != 1) {
            car.BestLap.LapTime = 61000 - c;
            car.BestLap.SectionTimes.setLength(3);
        }
        m.LiveCompetitors.append(car);
    }

    RankBestSections(m);

    const ArrayOfCompetitors &cars = m.LiveCompetitors;
    EXPECT_EQ(cars[0].OptimalLap.SectionTimes[0].Rank, 2);
    EXPECT_EQ(cars[1].OptimalLap.SectionTimes[0].Rank, 1);
    EXPECT_EQ(cars[2].OptimalLap.SectionTimes[0].Rank, 3);
    EXPECT_EQ(cars[0].OptimalLap.Rank, 2);
    EXPECT_EQ(cars[1].OptimalLap.Rank, 3);
    EXPECT_EQ(cars[2].OptimalLap.Rank, 1);
    // The car without a best lap ranks behind both, and keeps no time.
    EXPECT_EQ(cars[0].BestLap.Rank, 2);
    EXPECT_EQ(cars[1].BestLap.Rank, 3);
    EXPECT_EQ(cars[2].BestLap.Rank, 1);
    // Missing times rank last, but no large value used for sorting may remain in a record; a
    // missing time still reads as less than an hour.
    for (const TCompetitorInfo &car : cars) {
        for (const TLapTimes *record : {&car.BestLap, &car.OptimalLap, &car.BestRollingLap}) {
            EXPECT_EQ(record->SectionTimes.length(), 3);
            EXPECT_LT(record->LapTime, 3600000);
            for (const TSectionTimes &e : record->SectionTimes)
                EXPECT_LT(e.SectionTime, 3600000);
        }
    }
    EXPECT_EQ(cars[1].BestLap.LapTime, 0);
    // Nobody has a time in S2: field order.
    EXPECT_EQ(cars[0].OptimalLap.SectionTimes[1].Rank, 1);
    EXPECT_EQ(cars[2].OptimalLap.SectionTimes[1].Rank, 3);
}

} // namespace
