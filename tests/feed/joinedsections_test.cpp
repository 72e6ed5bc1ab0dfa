/*
 * Checks InsertJoinedSection, which adds a section spanning two timing lines to the track and
 * opens a matching entry in the tables indexed by section. The fixture fills those tables on a
 * five-section track, gives one car two laps and leaves the other without any. The tests then look
 * for the new entry at one common index, for later entries moved up by one, and for stored section
 * indices that still point to the same section. The remaining tests cover the fallback position, a
 * track without sections and the computed minimum time.
 */
#include "feed/joinedsections.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "tracklinefixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::buildFiveLineTrack;
using vantrel::test::sectionNamesOf;

namespace {

// Five section entries named S1 .. S5, each of lap `lap` with a time.
DynArray<TSectionTimes> sectionTimes(int32_t lap)
{
    DynArray<TSectionTimes> times;
    for (int s = 1; s <= 5; ++s) {
        TSectionTimes entry;
        entry.Section = u"S"_s + QString::number(s);
        entry.Lap = lap;
        // A different time for each section makes a shift visible: 20003 is S3 wherever it turns
        // up.
        entry.SectionTime = 20000 + s;
        times.append(entry);
    }
    return times;
}

TCrossingInfo crossing(int64_t elapsed, int32_t remaining, double when)
{
    TCrossingInfo c;
    c.ElapsedTime = elapsed;
    c.OT_Remain = remaining;
    c.CrossingDateTime = when;
    return c;
}

// The expected order after joining L1 to L3. S2 starts at L1, so the new section follows it and
// takes its name with a "+".
const QStringList Joined {u"S1"_s, u"S2"_s, u"S2+"_s, u"S3"_s, u"S4"_s, u"S5"_s};

// The five-line track with two cars: car 0 drove laps 0 and 1 (lap 1 crossed
// L1 and L3, lap 0 only L1) and its best lap is lap 1; car 1 has no laps.
class JoinedSection : public testing::Test
{
protected:
    void SetUp() override
    {
        buildFiveLineTrack(model);
        TCompetitorInfo driven;
        for (int32_t lap = 0; lap < 2; ++lap) {
            TLapTimes record;
            record.Lap = lap;
            record.SectionTimes = sectionTimes(lap);
            // One slot per timing line, so the index is the line: 1 is L1 and 3 is L3.
            record.Crossings.setLength(5);
            record.Crossings[1] = crossing(10000, 5, 1.5);
            if (lap == 1)
                record.Crossings[3] = crossing(40000, 3, 1.6);
            driven.LapList.append(record);
        }
        driven.BestLap = driven.LapList[1]; // shares lap 1's section times
        driven.Telemetry.CurrentSectionIndex = 2; // in S3
        model.LiveCompetitors.append(driven);
        model.LiveCompetitors.append(TCompetitorInfo());

        model.SessionBestSections.SectionTimes = sectionTimes(0);
        TLapTimes leaderLap;
        leaderLap.SectionTimes = sectionTimes(1);
        model.LapLeaderList.append(leaderLap);
        model.GreenRollingLap.SectionTimes = sectionTimes(-1);
        model.YellowRollingLap.SectionTimes = sectionTimes(-1);
        TClassLeader cls;
        cls.Name = u"Pro"_s;
        cls.ClassOptimalLap.SectionTimes = sectionTimes(0);
        model.ClassList.append(cls);

        model.TrackData.LSections = 2;
        // The stored indices lie on both sides of the insertion index 2: 3 and 4 must move up with
        // their sections, while 1 must stay.
        model.TrackData.OutLapIndex = 3; // S4
        model.TrackData.InLapIndex = 1; // S2
        model.PitLaneSectionIndex = 4; // S5
    }

    SessionModel model;
};

TEST_F(JoinedSection, GoesAfterTheSectionStartingAtPrevInEveryTable)
{
    InsertJoinedSection(model, 1, 3); // L1 to L3

    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList), Joined);
    const TSectionData &bridge = model.TrackData.SectionList[2];
    EXPECT_EQ(bridge.SectionType, u"C"_s);
    EXPECT_EQ(bridge.StartLine, u"L1"_s);
    EXPECT_EQ(bridge.EndLine, u"L3"_s);
    EXPECT_TRUE(bridge.Enabled);
    // Distances are in metres and the length in miles: 0.5 and 1.5 miles are 804.672 m and
    // 2414.016 m, which leaves a section of 1.0 mile.
    EXPECT_DOUBLE_EQ(bridge.StartDistance, 804.672);
    EXPECT_DOUBLE_EQ(bridge.EndDistance, 2414.016);
    EXPECT_DOUBLE_EQ(bridge.Length, 1.0);
    EXPECT_EQ(sectionNamesOf(model.MinSectionTimes), Joined);
    // One mile at 250 mph takes 3600 / 250 = 14.4 s, so 14400 in milliseconds.
    EXPECT_EQ(model.MinSectionTimes[2].SectionTime, 14400);
    EXPECT_EQ(model.TrackData.LSections, 3);
    EXPECT_EQ(model.TrackData.SSections, 4);

    const TCompetitorInfo &driven = model.LiveCompetitors[0];
    // Lap 1 crossed both lines: the joined time comes from its crossings.
    const TSectionTimes &timed = driven.LapList[1].SectionTimes[2];
    EXPECT_EQ(sectionNamesOf(driven.LapList[1].SectionTimes), Joined);
    EXPECT_EQ(timed.Lap, 1);
    EXPECT_EQ(timed.StartTOD, 10000);
    EXPECT_EQ(timed.EndTOD, 40000);
    // The difference between the two crossings, 40000 - 10000.
    EXPECT_EQ(timed.SectionTime, 30000);
    EXPECT_DOUBLE_EQ(timed.StartDateTime, 1.5);
    EXPECT_DOUBLE_EQ(timed.EndDateTime, 1.6);
    EXPECT_EQ(timed.PushToPassRemaining, 3);
    // The crossing at L1 had 5 left and the one at L3 had 3, so 2 were used in between.
    EXPECT_EQ(timed.PushToPassStart, 2); // used in the section
    EXPECT_EQ(driven.LapList[1].SectionTimes[3].SectionTime, 20003); // S3 moved up

    // Lap 0 never crossed L3: an empty entry with the joined name.
    const TSectionTimes &untimed = driven.LapList[0].SectionTimes[2];
    EXPECT_EQ(untimed.Section, u"S2+"_s);
    EXPECT_EQ(untimed.Lap, -1);
    EXPECT_EQ(untimed.SectionTime, 0);
    EXPECT_EQ(untimed.PushToPassRemaining, 0);

    // The best lap shared lap 1's list; it is opened on its own and stays empty.
    EXPECT_EQ(driven.BestLap.SectionTimes.length(), 6);
    EXPECT_EQ(driven.BestLap.SectionTimes[2].Lap, -1);
    EXPECT_EQ(driven.BestLap.SectionTimes[2].SectionTime, 0);
    EXPECT_EQ(driven.BestLap.SectionTimes[3].Section, u"S3"_s);
    // The car was in S3 at index 2; S3 is now at 3, and the index has to follow or the car would
    // appear to be in S2+.
    EXPECT_EQ(driven.Telemetry.CurrentSectionIndex, 3);

    // These tables have no crossings to time the new section from, so their entry stays empty with
    // lap -1.
    for (const DynArray<TSectionTimes> *times :
        {&model.SessionBestSections.SectionTimes, &model.LapLeaderList[0].SectionTimes}) {
        ASSERT_EQ(times->length(), 6);
        EXPECT_EQ((*times)[3].Section, u"S3"_s);
        EXPECT_EQ((*times)[2].Lap, -1);
    }
    for (const DynArray<TSectionTimes> *times :
        {&model.GreenRollingLap.SectionTimes, &model.YellowRollingLap.SectionTimes,
            &model.ClassList[0].ClassOptimalLap.SectionTimes})
        EXPECT_EQ(sectionNamesOf(*times), Joined);

    EXPECT_EQ(model.TrackData.OutLapIndex, 4);
    EXPECT_EQ(model.TrackData.InLapIndex, 1);
    EXPECT_EQ(model.PitLaneSectionIndex, 5);
}

TEST_F(JoinedSection, CarWithoutLapsGetsItsRecordsGrown)
{
    InsertJoinedSection(model, 1, 3);
    const TCompetitorInfo &idle = model.LiveCompetitors[1];
    EXPECT_TRUE(idle.LapList.isEmpty());
    // The fixture puts no sections into this car's records. After the insertion they have six
    // entries like the section list, so an index into that list also fits them.
    for (const TLapTimes *lap : {&idle.BestLap, &idle.OptimalLap, &idle.RollingLap,
             &idle.LapRecord3262, &idle.LapRecord3580}) {
        ASSERT_EQ(lap->SectionTimes.length(), 6);
        EXPECT_EQ(lap->SectionTimes[2].Lap, -1);
    }
    // Copies that never held sections stay without.
    EXPECT_TRUE(idle.BestLapDelta.SectionTimes.isEmpty());
}

// No section starts at LX, so there is no place to follow. The new section goes to index 1 and is
// named after S1, the one in front of it.
TEST_F(JoinedSection, WithoutSectionStartingAtPrevItTakesIndexOne)
{
    TTimeLine extra;
    extra.Name = u"LX"_s;
    extra.LapDistance = 100;
    // append returns the index of the new line, which is what InsertJoinedSection expects as its
    // start.
    const auto prev = int32_t(model.TrackData.TimeLines.append(extra));
    InsertJoinedSection(model, prev, 1);
    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList),
        (QStringList {u"S1"_s, u"S1+"_s, u"S2"_s, u"S3"_s, u"S4"_s, u"S5"_s}));
}

TEST(JoinedSectionTrack, TrackWithoutSectionsGetsNone)
{
    SessionModel model;
    // There are lines to join but no section to insert behind, so the list has to stay empty.
    model.TrackData.TimeLines.setLength(2);
    InsertJoinedSection(model, 0, 1);
    EXPECT_TRUE(model.TrackData.SectionList.isEmpty());
}

struct MinimumCase
{
    int32_t next; // L2: half a mile after L1, L3: a mile
    int32_t timeUnit;
    int32_t minimum;
};

// GoogleTest finds this function by argument type and uses it to describe a failing case.
void PrintTo(const MinimumCase &c, std::ostream *os)
{
    *os << "to line " << c.next << ", time unit " << c.timeUnit;
}

class JoinedMinimumTime : public testing::TestWithParam<MinimumCase>
{
};

TEST_P(JoinedMinimumTime, IsTheTimeAt250Mph)
{
    const MinimumCase &c = GetParam();
    SessionModel model;
    buildFiveLineTrack(model);
    // Has to be set before the insertion, because the minimum time is computed there in this unit.
    model.LiveSessionInfo.TimeUnit = c.timeUnit;
    InsertJoinedSection(model, 1, c.next);
    EXPECT_EQ(model.MinSectionTimes[2].SectionTime, c.minimum);
}

// Half a mile at 250 mph takes 7.2 s: 7200 with time unit 1 and ten times that, 72000, with unit
// 10. The full mile doubles the 7200.
INSTANTIATE_TEST_SUITE_P(Lengths, JoinedMinimumTime,
    testing::Values(
        MinimumCase {2, 1, 7200}, MinimumCase {2, 10, 72000}, MinimumCase {3, 1, 14400}));

} // namespace
