/*
 * Checks the difference between two laps, section by section, and the deltas each car keeps from
 * it. LapDifference subtracts lap B from lap A, so a positive value is time lost, and ranks the
 * sections with 1 for the greatest loss. UpdateLapDeltas applies this to a car's best and optimal
 * laps against a reference car chosen by the run type, and to its optimal lap against the
 * session's best sections; UpdateAllLapDeltas does so for the field. Section lists count from 0 in
 * track order, and laps are fitted to the track before they are compared.
 */
#include "model/lapdeltas.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

struct TrackSection
{
    const char *name;
    const char *type;
};

// Replaces the whole track. The Sections count is kept equal to the length of the list, so a
// second call with fewer sections leaves nothing of the first.
void setSections(SessionModel &m, const std::vector<TrackSection> &sections)
{
    m.TrackData.SectionList = {};
    for (const TrackSection &entry : sections) {
        TSectionData section;
        section.Name = QString::fromLatin1(entry.name);
        section.SectionType = QString::fromLatin1(entry.type);
        m.TrackData.SectionList.append(section);
    }
    m.TrackData.Sections = int32_t(m.TrackData.SectionList.length());
}

// The times have to follow the track's section order, since entry i of a lap is compared with
// section i. Names and ranks stay at their defaults, so those found in a result come from the code
// under test.
TLapTimes lapOf(int64_t lapTime, std::initializer_list<int32_t> sectionTimes)
{
    TLapTimes lap;
    lap.LapTime = lapTime;
    for (const int32_t time : sectionTimes) {
        TSectionTimes section;
        section.SectionTime = time;
        lap.SectionTimes.append(section);
    }
    return lap;
}

std::vector<int32_t> times(const TLapTimes &lap)
{
    std::vector<int32_t> result;
    for (const TSectionTimes &s : lap.SectionTimes)
        result.push_back(s.SectionTime);
    return result;
}

std::vector<int32_t> ranks(const TLapTimes &lap)
{
    std::vector<int32_t> result;
    for (const TSectionTimes &s : lap.SectionTimes)
        result.push_back(s.Rank);
    return result;
}

// The parameter selects ranking by the quotient of the loss instead of the loss itself. Both are
// expected to give the same order for this pair of laps.
class Difference : public testing::TestWithParam<bool>
{
};

// Lap A 30.1 / 40.2 / 25.0 s against lap B 30.0 / 40.5 / 24.6 s: the quotients
// 0.00332, -0.00746 and 0.016 order the splits as the differences do.
TEST_P(Difference, RanksTheSplitsByTimeLost)
{
    SessionModel m;
    setSections(m, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    TLapTimes a = lapOf(95300, {30100, 40200, 25000});
    TLapTimes b = lapOf(95100, {30000, 40500, 24600});
    TLapTimes result;

    LapDifference(m, result, a, b, GetParam());

    // 30100 - 30000 = 100, 40200 - 40500 = -300 and 25000 - 24600 = 400. The third split loses
    // most and gets rank 1; the second gains time and comes last.
    EXPECT_EQ(times(result), (std::vector<int32_t> {100, -300, 400}));
    EXPECT_EQ(ranks(result), (std::vector<int32_t> {2, 3, 1}));
    EXPECT_EQ(result.LapTime, 200);
    EXPECT_EQ(result.SectionTimes[2].Section, u"S3"_s);
}

INSTANTIATE_TEST_SUITE_P(ByPercent, Difference, testing::Bool());

TEST(Difference, LapWithoutTimeKeepsTheLapTimeAndShortListsAreFitted)
{
    SessionModel m;
    setSections(m, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    TLapTimes a = lapOf(95300, {30100});
    TLapTimes b = lapOf(0, {30000, 40500, 24600, 1});
    TLapTimes result;

    LapDifference(m, result, a, b, false);

    // Lap B has no time, so no lap difference is formed and the result stays 0 rather than 95300.
    EXPECT_EQ(result.LapTime, 0);
    // Both input laps are changed by the call: lap A is filled up with zero times and lap B loses
    // its fourth entry. The filled sections then give 0 - 40500 and 0 - 24600.
    EXPECT_EQ(a.SectionTimes.length(), 3);
    EXPECT_EQ(b.SectionTimes.length(), 3);
    EXPECT_EQ(times(result), (std::vector<int32_t> {100, -40500, -24600}));
}

// The times and expected ranks are all in track order. Lists a and b need the same length, because
// the test walks both by the size of a.
struct RankCase
{
    const char *name;
    std::vector<TrackSection> track;
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    std::vector<int32_t> ranks;
};

class Ranking : public testing::TestWithParam<RankCase>
{
};

TEST_P(Ranking, OrdersTheSections)
{
    const RankCase &c = GetParam();
    SessionModel m;
    setSections(m, c.track);
    TLapTimes a;
    TLapTimes b;
    for (size_t i = 0; i < c.a.size(); ++i) {
        a.SectionTimes.append(TSectionTimes {});
        a.SectionTimes[int64_t(i)].SectionTime = c.a[i];
        b.SectionTimes.append(TSectionTimes {});
        b.SectionTimes[int64_t(i)].SectionTime = c.b[i];
    }
    TLapTimes result;
    LapDifference(m, result, a, b, false);
    EXPECT_EQ(ranks(result), c.ranks);
}

// The composite S1 loses 500, more than S1A with 100 or S1B with 400, yet it repeats their loss
// and so stands behind both. The lap section L1 loses 1000 but still follows the splits, where S2
// with 200 beats S1 with 100. Custom sections have a ranking of their own, which is why ranks 1
// and 2 each occur twice in the last case.
INSTANTIATE_TEST_SUITE_P(Sections, Ranking,
    testing::Values(
        // S1 is made of S1A and S1B: it keeps its place behind the splits.
        RankCase {"CompositeSplitStaysInTrackOrder", {{"S1", "S"}, {"S1A", "S"}, {"S1B", "S"}},
            {30500, 15000, 15500}, {30000, 14900, 15100}, {3, 2, 1}},
        // A split that loses nothing does not move, but passes a split that
        // has no lap-A time.
        RankCase {"NoLossOnlyPassesMissingTime", {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}},
            {0, 30000, 25000}, {100, 30000, 25100}, {3, 1, 2}},
        RankCase {"OtherSectionsFollowTheSplits", {{"L1", "L"}, {"S1", "S"}, {"S2", "S"}},
            {90000, 30100, 40200}, {89000, 30000, 40000}, {3, 2, 1}},
        RankCase {"CustomSectionsRankAmongThemselves",
            {{"S1", "S"}, {"C1", "C"}, {"S2", "S"}, {"C2", "C"}}, {30100, 5000, 40300, 6000},
            {30000, 4900, 40000, 5700}, {2, 2, 1, 1}}),
    [](const testing::TestParamInfo<RankCase> &info) { return info.param.name; });

// The kinds of the sections are kept between rankings: a track edited in place is ranked by its
// new names and kinds.
TEST(Ranking, FollowsTheTrackEditedInPlace)
{
    SessionModel m;
    setSections(m, {{"S1", "S"}, {"S1A", "S"}, {"S1B", "S"}});
    TLapTimes a = lapOf(0, {30500, 15000, 15500});
    TLapTimes b = lapOf(0, {30000, 14900, 15100});
    TLapTimes result;
    LapDifference(m, result, a, b, false);
    EXPECT_EQ(ranks(result), (std::vector<int32_t> {3, 2, 1})); // S1 is made of its parts

    // The number of sections stays at three, so kinds kept from the ranking before cannot be
    // judged current by the length alone.
    m.TrackData.SectionList[1].Name = u"T1A"_s;
    m.TrackData.SectionList[2].Alias = u"T1B"_s;
    m.TrackData.SectionList[2].Name = u"T1B"_s;
    LapDifference(m, result, a, b, false);
    // The losses are 500, 100 and 400. Once no part carries its name, S1 competes with its 500 and
    // takes rank 1.
    EXPECT_EQ(ranks(result), (std::vector<int32_t> {1, 3, 2})); // S1 is a split of its own

    // As a lap section, S1 leaves the contest again despite the largest loss, and the other two
    // move up.
    m.TrackData.SectionList[0].SectionType = u"L"_s;
    LapDifference(m, result, a, b, false);
    EXPECT_EQ(ranks(result), (std::vector<int32_t> {3, 2, 1})); // the lap behind the splits
}

// Two cars on a three-split track: car 0 (the fastest) and car 1.
class LapDeltas : public testing::Test
{
protected:
    void SetUp() override
    {
        setSections(m, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
        addCar(m, "1");
        addCar(m, "2");
        TCompetitorInfo &fast = m.LiveCompetitors[0];
        fast.BestLap = lapOf(95100, {30000, 40500, 24600});
        fast.OptimalLap = lapOf(95000, {30000, 40400, 24600});
        TCompetitorInfo &slow = m.LiveCompetitors[1];
        slow.BestLap = lapOf(95300, {30100, 40200, 25000});
        // One section is left out on purpose, so that the update has to fit this lap to the track.
        slow.OptimalLap = lapOf(95300, {30100, 40200});
        m.SessionBestSections = lapOf(94900, {30000, 40200, 24600});
        // The two boards name different leaders, car 0 here and car 1 below, so the result reveals
        // which board supplied the reference lap.
        m.BestTimeScoreboard.append(TScoreboard {0, 1});
        m.OverallScoreboard.append(TScoreboard {1, 1});
    }

    SessionModel m;
};

TEST_F(LapDeltas, RaceComparesWithTheBestTimeLeader)
{
    m.LiveSessionInfo.RunType = u"R"_s;

    UpdateAllLapDeltas(m);

    const TCompetitorInfo &fast = m.LiveCompetitors[0];
    const TCompetitorInfo &slow = m.LiveCompetitors[1];
    // The leader is compared with itself. All differences are 0, and equal losses are ranked in
    // track order.
    EXPECT_EQ(times(fast.BestLapDelta), (std::vector<int32_t> {0, 0, 0}));
    EXPECT_EQ(ranks(fast.BestLapDelta), (std::vector<int32_t> {1, 2, 3}));
    EXPECT_EQ(fast.BestLapDelta.LapTime, 0);
    EXPECT_EQ(times(slow.BestLapDelta), (std::vector<int32_t> {100, -300, 400}));
    EXPECT_EQ(ranks(slow.BestLapDelta), (std::vector<int32_t> {2, 3, 1}));
    // The short optimal lap was fitted to the track first.
    EXPECT_EQ(slow.OptimalLap.SectionTimes.length(), 3);
    // Against the leader's optimal lap: 30100 - 30000 = 100, 40200 - 40400 = -200, and the filled
    // section gives 0 - 24600.
    EXPECT_EQ(times(slow.OptimalLapDelta), (std::vector<int32_t> {100, -200, -24600}));
    // The session's best second section is 40200, the same as this car's, hence the 0.
    EXPECT_EQ(times(slow.OptimalToSessionBest), (std::vector<int32_t> {100, 0, -24600}));
}

TEST_F(LapDeltas, PracticeComparesWithTheStandingsLeader)
{
    m.LiveSessionInfo.RunType = u"P"_s;

    UpdateLapDeltas(m, m.LiveCompetitors[0]);

    // Car 1 leads the standings, so car 0 is the one measured: 30000 - 30100 = -100, 40500 - 40200
    // = 300 and 24600 - 25000 = -400.
    EXPECT_EQ(times(m.LiveCompetitors[0].BestLapDelta), (std::vector<int32_t> {-100, 300, -400}));
}

// The deltas are renewed at every section time: each renewal holds only what a new difference
// lap holds, nothing of the one before, and a copy of a delta made before (which shares its
// entries) keeps what it had.
TEST_F(LapDeltas, RenewedDeltasAreWholeAndLeaveEarlierCopiesAlone)
{
    m.LiveSessionInfo.RunType = u"R"_s;
    TCompetitorInfo &slow = m.LiveCompetitors[1];
    UpdateLapDeltas(m, slow);
    // Marks fields that a difference does not compute, so that anything carried over from the old
    // delta shows up after the renewal.
    for (TSectionTimes &entry : slow.BestLapDelta.SectionTimes) {
        entry.Lap = 9;
        entry.PriorCar = u"44"_s;
        entry.Rank = 99;
    }
    slow.BestLapDelta.LapStatus = u"P"_s;
    // Taken before the renewal; if the new values were written into shared entries, this copy
    // would change as well.
    const TLapTimes copy = slow.OptimalLapDelta;

    slow.BestLap = lapOf(95000, {29900, 40600, 24500});
    slow.OptimalLap = lapOf(94800, {29800, 40500, 24500});
    UpdateLapDeltas(m, slow);

    EXPECT_EQ(times(slow.BestLapDelta), (std::vector<int32_t> {-100, 100, -100}));
    // The second split is the only loss, 40600 - 40500 = 100. The other two both gain 100 and keep
    // their track order.
    EXPECT_EQ(ranks(slow.BestLapDelta), (std::vector<int32_t> {2, 1, 3}));
    EXPECT_EQ(slow.BestLapDelta.LapTime, -100);
    EXPECT_TRUE(slow.BestLapDelta.LapStatus.isEmpty());
    for (const TSectionTimes &entry : slow.BestLapDelta.SectionTimes) {
        EXPECT_EQ(entry.Lap, 0);
        EXPECT_TRUE(entry.PriorCar.isEmpty());
    }
    EXPECT_EQ(slow.BestLapDelta.SectionTimes[2].Section, u"S3"_s);
    EXPECT_EQ(times(slow.OptimalLapDelta), (std::vector<int32_t> {-200, 100, -100}));
    // These are still the values from the first update, including the filled third section.
    EXPECT_EQ(times(copy), (std::vector<int32_t> {100, -200, -24600}));

    // A track with fewer sections gives shorter deltas.
    setSections(m, {{"S1", "S"}, {"S2", "S"}});
    // The car's laps still have three sections, so the delta must drop the entry left from the
    // renewal before.
    UpdateLapDeltas(m, slow);
    EXPECT_EQ(times(slow.BestLapDelta), (std::vector<int32_t> {-100, 100}));
}

TEST_F(LapDeltas, WithoutRunTypeOnlyTheSessionBestDifferenceIsRenewed)
{
    TCompetitorInfo &slow = m.LiveCompetitors[1];
    // A marker value that no difference here would produce; finding it again proves that the
    // best-lap delta was not touched.
    slow.BestLapDelta.LapTime = 777;

    UpdateLapDeltas(m, slow);

    EXPECT_EQ(slow.BestLapDelta.LapTime, 777);
    // This difference needs no leader, only the session's best sections, so it is formed even when
    // no run type selects a reference car.
    EXPECT_EQ(times(slow.OptimalToSessionBest), (std::vector<int32_t> {100, 0, -24600}));
}

} // namespace
