#include "analysis/splitanalysis/sectiontimewalk.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vantrel {
namespace {

// Times 1000, 1100, ... fastest first; passage i (from 0) on lap i + 1, elapsed 10000 (i + 1),
// time of day 50000 (i + 1).
std::vector<GreenSectionTime> times(std::vector<int64_t> values)
{
    std::vector<GreenSectionTime> list;
    for (size_t i = 0; i < values.size(); ++i) {
        GreenSectionTime t;
        t.SectionTime = values[i];
        t.Lap = int64_t(i + 1);
        t.ElapsedTime = int64_t(10000 * (i + 1));
        t.TOD = int64_t(50000 * (i + 1));
        list.push_back(t);
    }
    return list;
}

std::vector<int64_t> tenTimes()
{
    return {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900};
}

struct WalkCase
{
    const char *name;
    std::vector<int64_t> times;
    SectionWalkOptions options;
    int32_t taken;
    int64_t value;
    int64_t t05;
    int64_t t10;
    std::optional<int64_t> sd;
    std::optional<int64_t> median;
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class SectionWalk : public testing::TestWithParam<WalkCase>
{
};

TEST_P(SectionWalk, ReducesTheFastestTimesAsUsersKnowThem)
{
    const WalkCase &c = GetParam();
    const SectionWalkResult r = WalkSectionTimes(times(c.times), c.options);
    EXPECT_EQ(r.Taken, c.taken);
    EXPECT_EQ(r.Value, c.value);
    EXPECT_EQ(r.T05, c.t05);
    EXPECT_EQ(r.T10, c.t10);
    EXPECT_EQ(r.SD, c.sd);
    EXPECT_EQ(r.Median, c.median);
}

constexpr SectionWalkOptions live(double count)
{
    return {SectionWalkForm::Live, true, count};
}
constexpr SectionWalkOptions database(double count)
{
    return {SectionWalkForm::Database, true, count};
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionWalk,
    testing::Values(
        // A share takes times up to the first whose place passes the share, that one included.
        WalkCase {"quarter of ten takes three", tenTimes(), live(0.25), 3, 1100, 0, 0, 100, 1100},
        WalkCase {"a fifth of ten takes three too", tenTimes(), live(0.2), 3, 1100, 0, 0, 100,
            1100},
        WalkCase {"five percent takes the best", tenTimes(), live(0.05), 1, 1000, 0, 0,
            std::nullopt, std::nullopt},
        WalkCase {"zero takes the best", tenTimes(), live(0), 1, 1000, 0, 0, std::nullopt,
            std::nullopt},
        // All ten: mean 1450; SD sqrt(825000 / 9) = 302.76; median (1400 + 1500) / 2.
        WalkCase {"the whole share", tenTimes(), live(1), 10, 1450, 1200, 1450, 302, 1450},
        WalkCase {"count five of ten", tenTimes(), live(5), 5, 1200, 1200, 0, 158, 1200},
        WalkCase {"count five of three", {1000, 1100, 1300}, live(5), 3, 1133, 0, 0, 152, 1100},
        // Two times a < b: (a + b) / 2 halves to even, SD |a - b| / sqrt 2, the live median b.
        WalkCase {"two times live", {1000, 1005}, live(2), 2, 1002, 0, 0, 3, 1005},
        WalkCase {"two times database", {1000, 1005}, database(2), 2, 1002, 0, 0, 3, 1002},
        WalkCase {"two times round up to even", {1000, 1007}, live(2), 2, 1004, 0, 0, 4, 1007},
        WalkCase {"one time", {1234}, live(5), 1, 1234, 0, 0, std::nullopt, std::nullopt},
        WalkCase {"no time live", {}, live(5), 0, NoSectionTime, 0, 0, std::nullopt,
            std::nullopt},
        WalkCase {"no time database", {}, database(0.2), 0, NoSectionTime, 0, 0, std::nullopt,
            std::nullopt},
        // Without Average Times the database form takes the best time alone.
        WalkCase {"database best", tenTimes(), {SectionWalkForm::Database, false, 5}, 1, 1000, 0,
            0, std::nullopt, std::nullopt}));

TEST(SectionWalkPassage, DatabaseFormKeepsThePassageTheWalkEndedOn)
{
    const SectionWalkResult best
        = WalkSectionTimes(times(tenTimes()), {SectionWalkForm::Database, false, 0});
    EXPECT_EQ(best.Lap, 1);
    EXPECT_EQ(best.ElapsedTime, 10000);
    EXPECT_EQ(best.TOD, 50000);

    const SectionWalkResult share = WalkSectionTimes(times(tenTimes()), database(0.2));
    EXPECT_EQ(share.Lap, 3); // the third and last time taken
    EXPECT_EQ(share.TOD, 150000);

    // A count leaves the passage empty, and so does a section without a time.
    EXPECT_EQ(WalkSectionTimes(times(tenTimes()), database(5)).Lap, std::nullopt);
    const SectionWalkResult none = WalkSectionTimes({}, {SectionWalkForm::Database, false, 0});
    EXPECT_EQ(none.Lap, std::nullopt);
    EXPECT_EQ(none.ElapsedTime, std::nullopt);
    EXPECT_EQ(none.TOD, std::nullopt);
    // The live form never sets it.
    EXPECT_EQ(WalkSectionTimes(times(tenTimes()), live(0.2)).Lap, std::nullopt);
}

TEST(SectionWalkLimits, QueriesHandOverWhatTheWalkCanTake)
{
    EXPECT_EQ(SectionWalkLimit(live(0.2)), -1);
    EXPECT_EQ(SectionWalkLimit(live(5)), 5);
    EXPECT_EQ(SectionWalkLimit(live(2.5)), 2); // halves to even
    EXPECT_EQ(SectionWalkLimit(live(3.5)), 4);
    EXPECT_EQ(SectionWalkLimit({SectionWalkForm::Database, false, 5}), 1);
}

} // namespace
} // namespace vantrel
