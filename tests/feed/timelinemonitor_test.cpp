/*
 * Drives MonitorTimelines over a five-line track and checks when a timing line that is no longer
 * crossed loses its Active flag, and what then happens to the sections it bounds. The fixture
 * prepares model and settings, runMissing stamps the crossing times and performs one monitoring
 * run, and the line and section helpers fetch the result. Miss counts stay in the model between
 * runs, so a test reaches a given count by repeated runs at rising times.
 */
#include "feed/timelinemonitor.h"

#include "feed/timegearsettings.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "tracklinefixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <initializer_list>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::buildFiveLineTrack;
using vantrel::test::sectionNamesOf;

namespace {

class TimelineMonitor : public testing::Test
{
protected:
    void SetUp() override
    {
        buildFiveLineTrack(model);
        settings.load(IniFile());
        settings.setSwitch(TimeGearSettings::SwitchMonitorTimelines, true);
        // With a threshold of 0 the first miss already passes the limit, so a test can fail a line
        // with a single run.
        settings.MissCountThreshold = 0;
        model.LiveCompetitors.setLength(8);
    }

    TTimeLine &line(const QString &name)
    {
        const int32_t index = FindOrAddTimeLine(model, name, false);
        EXPECT_GE(index, 0) << name.toStdString();
        return model.TrackData.TimeLines[index];
    }

    TSectionData &section(const QString &name)
    {
        const int32_t index = FindSectionIndex(model, name);
        EXPECT_GE(index, 0) << name.toStdString();
        return model.TrackData.SectionList[index];
    }

    // One run at time of day T in which every line but the failing ones was
    // crossed since T.
    void runMissing(int32_t T, std::initializer_list<const char16_t *> failing)
    {
        for (TTimeLine &l : model.TrackData.TimeLines) {
            bool fails = false;
            for (const char16_t *name : failing)
                fails = fails || l.Name == QStringView(name);
            // A crossing at T itself counts as made and one at T - 1 as missed; for T = 1000 the
            // failing lines hold 999.
            l.LastCrossing = fails ? T - 1 : T;
        }
        MonitorTimelines(model, settings, T);
    }

    SessionModel model;
    TimeGearSettings settings;
};

struct LimitCase
{
    int32_t threshold;
    int64_t cars;
    int32_t unreliableOnMiss;
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << "threshold " << c.threshold << ", " << c.cars << " cars";
}

class TimelineMissLimit : public TimelineMonitor, public testing::WithParamInterface<LimitCase>
{
};

TEST_P(TimelineMissLimit, LineTurnsUnreliablePastTheLimit)
{
    const LimitCase &c = GetParam();
    settings.MissCountThreshold = c.threshold;
    model.LiveCompetitors.setLength(c.cars);
    // The runs before the decisive one must leave the line active. For {3, 8, 4} these are misses
    // 1 to 3 at times 1000 to 3000; the fourth, at 4000, clears the flag.
    for (int32_t miss = 1; miss < c.unreliableOnMiss; ++miss) {
        runMissing(1000 * miss, {u"L2"});
        ASSERT_TRUE(line(u"L2"_s).Active) << "miss " << miss;
    }
    runMissing(1000 * c.unreliableOnMiss, {u"L2"});
    EXPECT_FALSE(line(u"L2"_s).Active);
    EXPECT_EQ(line(u"L2"_s).MissCount, c.unreliableOnMiss);
}

// The lower of the threshold and the field limit applies. With 30 cars the field limit is 58, so
// the threshold of 50 decides and the line falls on miss 51; with 8 cars it is 20 and the line
// falls on miss 21.
INSTANTIATE_TEST_SUITE_P(Limits, TimelineMissLimit,
    testing::Values(LimitCase {3, 8, 4}, // the field limit max(14, 20) does not matter
        LimitCase {50, 8, 21}, // the field limit of 20 does
        LimitCase {50, 30, 51}, // max(58, 20): the threshold first
        LimitCase {0, 0, 1}));

TEST_F(TimelineMonitor, FailedLineIsJoinedOnceAndItsSectionsReturn)
{
    // L2 ends S2 and starts S3, so both go out of use, and S2+ bridges the gap from L1 to L3 right
    // behind S2.
    runMissing(1000, {u"L2"});

    EXPECT_FALSE(line(u"L2"_s).Active);
    for (const QString &name : {u"S2"_s, u"S3"_s}) {
        EXPECT_FALSE(section(name).Enabled) << name.toStdString();
        EXPECT_EQ(section(name).SectionType, u"X"_s) << name.toStdString();
    }
    const QStringList joined {u"S1"_s, u"S2"_s, u"S2+"_s, u"S3"_s, u"S4"_s, u"S5"_s};
    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList), joined);
    const TSectionData &bridge = section(u"S2+"_s);
    EXPECT_EQ(bridge.SectionType, u"C"_s);
    EXPECT_EQ(bridge.StartLine, u"L1"_s);
    EXPECT_EQ(bridge.EndLine, u"L3"_s);
    EXPECT_TRUE(bridge.Enabled);
    EXPECT_EQ(model.TrackData.Sections, 6);
    EXPECT_EQ(sectionNamesOf(model.MinSectionTimes), joined);

    runMissing(2000, {u"L2"});
    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList), joined);

    // L2 is crossed again: its sections are timed again, the joined one stays.
    runMissing(3000, {});
    EXPECT_TRUE(line(u"L2"_s).Active);
    EXPECT_EQ(line(u"L2"_s).MissCount, 0);
    for (const QString &name : {u"S2"_s, u"S3"_s}) {
        EXPECT_TRUE(section(name).Enabled) << name.toStdString();
        EXPECT_EQ(section(name).SectionType, u"S"_s) << name.toStdString();
    }
    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList), joined);
}

TEST_F(TimelineMonitor, NothingHappensWithoutTheSwitchOrATime)
{
    // Times of 0 and below are ignored even with the switch on; at threshold 0 a single counted
    // miss would already clear Active.
    runMissing(0, {u"L2"});
    runMissing(-5, {u"L2"});
    settings.setSwitch(TimeGearSettings::SwitchMonitorTimelines, false);
    runMissing(1000, {u"L2"});
    EXPECT_EQ(line(u"L2"_s).MissCount, 0);
    EXPECT_TRUE(line(u"L2"_s).Active);
    EXPECT_EQ(model.TrackData.SectionList.length(), 5);
}

TEST_F(TimelineMonitor, LastLineIsNeverLookedAt)
{
    runMissing(1000, {u"L4"});
    EXPECT_EQ(line(u"L4"_s).MissCount, 0);
    EXPECT_TRUE(line(u"L4"_s).Active);
}

TEST_F(TimelineMonitor, UnreliableLineKeepsCountingWithoutTouchingSections)
{
    settings.MissCountThreshold = 50;
    line(u"L2"_s).Active = false; // never crossed yet
    // Four lines miss once, but a threshold of 50 with 8 cars allows 20 misses, so no active line
    // falls. L2 was inactive before and just counts on.
    runMissing(1000, {u"SF", u"L1", u"L2", u"L3"});
    EXPECT_EQ(line(u"L2"_s).MissCount, 1);
    EXPECT_TRUE(section(u"S2"_s).Enabled);
    EXPECT_EQ(section(u"S2"_s).SectionType, u"S"_s);
    EXPECT_EQ(model.TrackData.SectionList.length(), 5); // nothing changed: no joining
}

TEST_F(TimelineMonitor, LineStandingForAnotherIsNotJoined)
{
    // An empty TrackLine stops the joining but not the disabling: S2 goes out of use while the
    // list stays at five sections.
    line(u"L2"_s).TrackLine.clear();
    runMissing(1000, {u"L2"});
    EXPECT_FALSE(section(u"S2"_s).Enabled);
    EXPECT_EQ(model.TrackData.SectionList.length(), 5);
}

TEST_F(TimelineMonitor, WithoutReliableLineAfterItTheJoinEndsAtTheFirstLine)
{
    line(u"L4"_s).Active = false; // the last line, never crossed
    // This run marks L4 as crossed, but as the last line it is not looked at and stays inactive.
    // The search for an end line therefore wraps round to SF.
    runMissing(1000, {u"L3"});
    const QStringList joined {u"S1"_s, u"S2"_s, u"S3"_s, u"S3+"_s, u"S4"_s, u"S5"_s};
    EXPECT_EQ(sectionNamesOf(model.TrackData.SectionList), joined);
    const TSectionData &bridge = section(u"S3+"_s);
    EXPECT_EQ(bridge.StartLine, u"L2"_s);
    EXPECT_EQ(bridge.EndLine, u"SF"_s);
    EXPECT_DOUBLE_EQ(bridge.EndDistance, 4023.36); // across the control line to the lap's end
    // L2 lies one mile into the 2.5-mile lap, so the section measures 2.5 - 1.0 = 1.5 miles.
    // Taking SF at distance 0 would put the end before the start.
    EXPECT_DOUBLE_EQ(bridge.Length, 1.5);
}

} // namespace
