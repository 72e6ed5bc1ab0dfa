/*
 * Checks how section times are derived again from the crossings stored in a car's laps. With true
 * as its third argument UpdateSectionsFromCrossings recomputes the laps and the car's best
 * sections; with false it passes just the last crossing on to the live processing, hooks included.
 * RegenerateSectionTImes applies the rebuild to the cars of the model, and UpdateCurrentSection
 * works out from the last line's name which section a car is in. The tests fill the crossing slots
 * by hand, so lap and line indexes must fit the lists that carWithLaps has sized.
 */
#include "model/sectionrebuild.h"

#include "sectiontestsupport.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Positions in the track's line list, which are also the positions of a lap's crossing slots; they
// hold for tracks that list SF and T1 first.
constexpr int SF = 0;
constexpr int T1 = 1;

// Fills one crossing slot so that a result betrays its source. TOD runs 1,000,000 ahead of the
// elapsed time, and the car ahead and the gap are made from it: elapsed 130,000 gives "P130000"
// and 1,300.
void cross(const SessionModel &m, TCompetitorInfo &car, int lap, int line, int64_t elapsed,
    const char *trackStatus)
{
    TCrossingInfo &c = car.LapList[lap].Crossings[line];
    c.TimeLine = m.TrackData.TimeLines[line].Name;
    c.ElapsedTime = elapsed;
    c.TOD = 1000000 + elapsed;
    c.TrackStatus = QString::fromLatin1(trackStatus);
    c.CrossingStatus = QStringLiteral("T");
    c.PriorCar = QStringLiteral("P%1").arg(elapsed);
    c.GapOnTrack = elapsed / 100;
    // A date counted in days, hence the division by the 86,400,000 ms of one day.
    c.CrossingDateTime = 45000.0 + double(elapsed) / 86400000.0;
}

// Laps 1 to 3 crossed at SF and T1 (lap 3 is in progress, so its S2 has no
// closing crossing yet). Lap n's SF crossing is the one that opened lap n.
TCompetitorInfo crossedCar(const SessionModel &m, bool firstStartSeen = true)
{
    TCompetitorInfo car = carWithLaps(m, 4);
    if (firstStartSeen)
        cross(m, car, 1, SF, 100000, "G");
    cross(m, car, 1, T1, 130000, "G");
    cross(m, car, 2, SF, 162000, "G");
    cross(m, car, 2, T1, 193000, "G");
    // The flag changes to "Y" here, on the crossing that both opens lap 3 and ends lap 2's S2.
    cross(m, car, 3, SF, 224500, "Y");
    cross(m, car, 3, T1, 255000, "Y");
    for (int lap = 1; lap <= 3; ++lap)
        car.LapList[lap].LapStatus = QStringLiteral("T");
    car.LapList[3].SectionTimes[S2].SectionTime = 99; // stands until lap 3 is closed
    // Names the lap whose sections the rebuild is to show as the car's best lap.
    car.FastLap = 2;
    return car;
}

SessionModel trackWithPitLane()
{
    SessionModel m;
    standardTrack(m);
    m.LiveSessionInfo.StartTime = 50000000; // a time of day; the rebuild works on elapsed times
    return m;
}

TEST(RebuildSections, RecomputesEveryLapFromTheStoredCrossings)
{
    SessionModel m = trackWithPitLane();
    TCompetitorInfo car = crossedCar(m);

    UpdateSectionsFromCrossings(m, car, true);

    const TSectionTimes &s1 = car.LapList[1].SectionTimes[S1];
    EXPECT_EQ(s1.SectionTime, 30000);
    EXPECT_EQ(s1.Lap, 1);
    EXPECT_EQ(s1.Section, QStringLiteral("S1"));
    EXPECT_EQ(s1.StartTOD, 100000); // elapsed times in the rebuild
    EXPECT_EQ(s1.EndTOD, 130000);
    EXPECT_EQ(s1.ElapsedTime, 130000);
    EXPECT_EQ(s1.TOD, 1130000);
    EXPECT_EQ(s1.GapOnTrack, 1300);
    EXPECT_EQ(s1.PriorCar, QStringLiteral("P130000"));
    // Lap 2 gives 193,000 - 162,000 = 31,000, lap 3 gives 255,000 - 224,500 = 30,500.
    EXPECT_EQ(car.LapList[2].SectionTimes[S1].SectionTime, 31000);
    EXPECT_EQ(car.LapList[3].SectionTimes[S1].SectionTime, 30500);

    // S2 ends at the control line: it closes with the next lap's SF crossing,
    // whose values the entry takes.
    const TSectionTimes &s2 = car.LapList[2].SectionTimes[S2];
    // 224,500 - 193,000: the start lies in lap 2, the end in lap 3.
    EXPECT_EQ(s2.SectionTime, 31500);
    EXPECT_EQ(s2.EndTOD, 224500);
    EXPECT_EQ(s2.TrackStatus, QStringLiteral("Y"));
    EXPECT_EQ(s2.TOD, 1224500);
    EXPECT_EQ(car.LapList[1].SectionTimes[S2].SectionTime, 32000);
    EXPECT_EQ(car.LapList[3].SectionTimes[S2].SectionTime, 99);
    EXPECT_EQ(car.LapList[0].SectionTimes[S2].SectionTime, 0); // no start on lap 0

    // The rebuild does not skip "LAP": it runs from SF to the next SF.
    EXPECT_EQ(car.LapList[1].SectionTimes[LapSection].SectionTime, 62000);
    EXPECT_EQ(car.LapList[2].SectionTimes[LapSection].SectionTime, 62500);
    // The car has no crossings at PI and PO, so the pit lane keeps no time.
    EXPECT_EQ(car.LapList[1].SectionTimes[L2].SectionTime, 0);

    ASSERT_EQ(car.OptimalLap.SectionTimes.length(), 4);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 30000);
    // The rebuild labels the best with the section's name; live processing leaves "7" in this
    // field.
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].Section, QStringLiteral("S1"));
    // The 99 standing in lap 3 is smaller but does not count, because that S2 has no closing
    // crossing; the choice is between 32,000 and 31,500.
    EXPECT_EQ(car.OptimalLap.SectionTimes[S2].SectionTime, 31500);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S2].Lap, 2);
    // 30,000 + 31,500: the whole-lap section has a time too, but adding it would count the lap
    // twice.
    EXPECT_EQ(car.OptimalLap.LapTime, 61500);
    EXPECT_TRUE(car.BestLap.SectionTimes.sharesWith(car.LapList[2].SectionTimes));

    // A rebuild corrects one car's past and must not announce new splits or touch the bests and
    // averages of the session.
    EXPECT_FALSE(m.NewSplitFlag);
    EXPECT_TRUE(m.SessionBestSections.SectionTimes.isEmpty());
    EXPECT_TRUE(m.GreenRollingLap.SectionTimes.isEmpty());
}

TEST(RebuildSections, LapOneWithoutAStartTimesFromTheSessionStart)
{
    SessionModel m = trackWithPitLane();
    TCompetitorInfo car = crossedCar(m, false);
    UpdateSectionsFromCrossings(m, car, true);
    // With no SF crossing the start counts as elapsed time 0, so the whole 130,000 becomes the
    // section time. It is too slow to be the best, which lap 3 gives with 30,500.
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].SectionTime, 130000);
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].StartTOD, 0);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 30500);
}

TEST(RebuildSections, KeepsAnElapsedTimeAlreadyStored)
{
    SessionModel m = trackWithPitLane();
    TCompetitorInfo car = crossedCar(m);
    // One less than the crossing's 193,000, so a value written anew would show.
    car.LapList[2].SectionTimes[S1].ElapsedTime = 192999;
    UpdateSectionsFromCrossings(m, car, true);
    EXPECT_EQ(car.LapList[2].SectionTimes[S1].ElapsedTime, 192999);
}

TEST(RebuildSections, InLapsGiveNoBestWhileIgnored)
{
    SessionModel m = trackWithPitLane();
    m.IgnoreInLapSectionTimes = true;
    TCompetitorInfo car = crossedCar(m);
    car.LapList[1].LapStatus = QStringLiteral("P");
    UpdateSectionsFromCrossings(m, car, true);
    // The in-lap keeps its time and only loses its claim to the best; of the other two laps,
    // 30,500 beats 31,000.
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].SectionTime, 30000);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].SectionTime, 30500);
    EXPECT_EQ(car.OptimalLap.SectionTimes[S1].Lap, 3);
}

TEST(RebuildSections, IdealLapIsZeroWhileASplitSectionHasNoTime)
{
    SessionModel m;
    // S2 ends at XX, which is not a line of this track, so it can never be completed.
    setTrack(m, {"SF", "T1"}, {{"S1", "SF", "T1", "S"}, {"S2", "T1", "XX", "S"}});
    TCompetitorInfo car = carWithLaps(m, 3);
    cross(m, car, 1, SF, 100000, "G");
    cross(m, car, 1, T1, 130000, "G");
    car.OptimalLap.SectionTimes.setLength(2);
    car.OptimalLap.SectionTimes[1].SectionTime = 33000; // from before the sections changed
    UpdateSectionsFromCrossings(m, car, true);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].SectionTime, 30000);
    // The old 33,000 has to be cleared, or the ideal lap would add up to 63,000 from a section
    // that no longer has a time.
    EXPECT_EQ(car.OptimalLap.SectionTimes[1].SectionTime, 0);
    EXPECT_EQ(car.OptimalLap.LapTime, 0);
}

TEST(RegenerateSectionTImes, RebuildsEveryCarAndSurvivesABadOne)
{
    SessionModel m = trackWithPitLane();
    TCompetitorInfo bad = crossedCar(m);
    bad.LapList[1].Crossings[T1].GapOnTrack = 5000000000LL; // does not fit a section's gap
    m.LiveCompetitors.append(bad);
    // The good car stands behind the bad one, so its result proves that the loop went on after the
    // failure.
    m.LiveCompetitors.append(crossedCar(m));
    RegenerateSectionTImes(m);
    EXPECT_EQ(m.LiveCompetitors[1].OptimalLap.LapTime, 61500);
}

TEST(UpdateSectionsFromCrossings, HandsTheLastCrossingToTheLiveProcessing)
{
    SessionModel m;
    standardTrack(m);
    m.LiveSessionInfo.ElapsedSeconds = 100;
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = 1;
    // Set by hand because no SF crossing is processed here; the live path then takes 1,030,000 -
    // 1,000,000 from the times of day.
    car.LapList[1].SectionTimes[S1].StartTOD = 1000000;
    TCrossingInfo &t1 = car.LapList[1].Crossings[T1];
    t1 = crossingAt("T1", 1030000, 130000);
    car.Telemetry.LastLineIndex = T1;
    RecordingHooks rec;
    UpdateSectionsFromCrossings(m, car, false, rec.hooks());
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].SectionTime, 30000);
    EXPECT_EQ(rec.rows.size(), 1u);
}

struct OutOfRangeCase
{
    int32_t currentLap;
    int32_t lastLineIndex;
};

class LiveHandOver : public testing::TestWithParam<OutOfRangeCase>
{
};

TEST_P(LiveHandOver, DoesNothingOutsideTheLists)
{
    SessionModel m;
    standardTrack(m);
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = GetParam().currentLap;
    car.Telemetry.LastLineIndex = GetParam().lastLineIndex;
    // A usable crossing in a valid slot: if a bad index were replaced by a nearby one, S1 would
    // get an end.
    car.LapList[1].Crossings[T1] = crossingAt("T1", 1030000, 130000);
    RecordingHooks rec;
    UpdateSectionsFromCrossings(m, car, false, rec.hooks());
    EXPECT_EQ(car.LapList.length(), 2);
    EXPECT_EQ(car.LapList[1].SectionTimes[S1].EndTOD, 0);
    EXPECT_TRUE(rec.rows.empty());
}

// Each case breaks one index and keeps the other valid. With two laps and four lines, 2 and 4 are
// the first values past the end.
INSTANTIATE_TEST_SUITE_P(Indexes, LiveHandOver,
    testing::Values(OutOfRangeCase {2, T1}, OutOfRangeCase {-1, T1}, OutOfRangeCase {1, 4},
        OutOfRangeCase {1, -1}));

// The first three fields set up the case, the other four are the expected state afterwards.
struct CurrentSectionCase
{
    const char *lastLine;
    const char *pitLaneSection;
    bool s1Enabled;
    int32_t currentSection;
    const char *lastLineName;
    int32_t lastLineIndex;
    int64_t lastLineElapsed;
};

void PrintTo(const CurrentSectionCase &c, std::ostream *os)
{
    *os << '"' << c.lastLine << '"';
}

class CurrentSection : public testing::TestWithParam<CurrentSectionCase>
{
};

TEST_P(CurrentSection, FollowsTheLastLineCrossed)
{
    const CurrentSectionCase &c = GetParam();
    SessionModel m;
    setTrack(m, {"SF", "T1", "PI", "PO"},
        {{"S1", "SF", "T1", "S", c.s1Enabled}, {"S2", "T1", "SF", "S"}, {"L2", "PI", "PO", "P"},
            {"I1", "T1", "PI", "I"}, {"P2", "PI", "SF", "C"}});
    m.PitLaneSection = QString::fromLatin1(c.pitLaneSection);
    TCompetitorInfo car = carWithLaps(m, 3);
    car.CurrentLap = 2;
    // These entries give the start of a section as its end less its time: S2 began at 500,000 -
    // 32,000 = 468,000 and L2 at 400,000 - 30,000 = 370,000.
    car.LapList[2].SectionTimes[1].ElapsedTime = 500000;
    car.LapList[2].SectionTimes[1].SectionTime = 32000;
    car.LapList[2].SectionTimes[2].ElapsedTime = 400000;
    car.LapList[2].SectionTimes[2].SectionTime = 30000;
    car.Telemetry.LastLineName = QString::fromLatin1(c.lastLine);
    // Marker values: where a case expects 9, 7 or 11, the field must be left alone.
    car.Telemetry.CurrentSectionIndex = 9;
    car.Telemetry.LastLineIndex = 7;
    car.LastLineElapsed = 11;

    UpdateCurrentSection(m, car);

    EXPECT_EQ(car.Telemetry.CurrentSectionIndex, c.currentSection);
    EXPECT_EQ(car.Telemetry.LastLineName, QString::fromLatin1(c.lastLineName));
    // After stepping back from PO to PI the index is still 3, that of PO; only the name moves to
    // the earlier line.
    EXPECT_EQ(car.Telemetry.LastLineIndex, c.lastLineIndex);
    EXPECT_EQ(car.LastLineElapsed, c.lastLineElapsed);
}

INSTANTIATE_TEST_SUITE_P(Lines, CurrentSection,
    testing::Values(
        // No line yet: the index of the timing line named like the pit-lane section.
        CurrentSectionCase {"", "L2", true, -1, "", 7, 11},
        CurrentSectionCase {"", "PO", true, 3, "", 7, 11},
        CurrentSectionCase {"T1", "L2", true, 1, "T1", 1, 11},
        // PO only ends the pit lane: back to its start line PI, into the
        // section from PI that does not end at PO.
        CurrentSectionCase {"PO", "L2", true, 4, "PI", 3, 370000},
        // With S1 disabled SF only ends S2 (and P2): back to T1, into I1.
        CurrentSectionCase {"SF", "L2", false, 3, "T1", 0, 468000},
        CurrentSectionCase {"XX", "L2", true, 9, "XX", -1, 11}));

} // namespace
