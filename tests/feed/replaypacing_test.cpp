/*
 * Checks the decision taken after each replayed line: go on, yield or wait, and for how long. The
 * table feeds speed, elapsed time, marker and backlog to PaceAfterLine and compares the whole
 * result. A last test covers which line prefix serves as the marker.
 */
#include "feed/replaypacing.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Step = ReplayPace::Step;

struct PaceCase
{
    const char *name;
    double speed;
    // A double, since fractions of a millisecond take part in the rounding.
    double msSinceReference;
    bool marker;
    qsizetype buffered;
    ReplayPace expected;
};

class Pacing : public testing::TestWithParam<PaceCase>
{
};

TEST_P(Pacing, DecidesAfterEachLine)
{
    const PaceCase &c = GetParam();
    EXPECT_EQ(PaceAfterLine(c.speed, c.msSinceReference, c.marker, c.buffered), c.expected)
        << c.name;
}

// The default value: carry straight on to the next line, with no wait.
constexpr ReplayPace Straight {};
constexpr ReplayPace TestOnly {Step::NextLine, 0, true, false, false};
constexpr ReplayPace YieldAndTest {Step::Yield, 0, true, false, false};
constexpr ReplayPace SpellOver {Step::Yield, 0, true, true, false};
constexpr ReplayPace Progress {Step::NextLine, 0, true, true, true};
// What a marker gets when less than one step of waiting is left: the same flags as wait(), but no
// pause.
constexpr ReplayPace Unpaced {Step::NextLine, 0, true, true, false};
// Builds the expected result for a pause of the given length in milliseconds; only the length
// varies between the paced cases.
constexpr ReplayPace wait(int32_t ms)
{
    return {Step::Wait, ms, true, true, false};
}

// The wait is 1000 / speed less the time already spent, rounded to the nearest 10 ms. At speed 20
// after 12 ms, 50 - 12 = 38 gives 40; at speed 1 after 999 ms, the 1 ms left gives no step. The
// limits are exclusive: a backlog of 32000 does not pace but 32001 does, and speed 40 acts at 1001
// ms, not at 1000. Speed 99 has a result of its own, unlike 98 and 100.
INSTANTIATE_TEST_SUITE_P(Speeds, Pacing,
    testing::Values(
        // At 20 a heartbeat second takes 50 ms: five steps of 10 ms.
        PaceCase {"speed 20, marker", 20, 0, true, 0, wait(50)},
        PaceCase {"speed 20, marker after 12 ms", 20, 12, true, 0, wait(40)},
        PaceCase {"speed 20, plain line", 20, 0, false, 0, TestOnly},
        PaceCase {"speed 20.5 is not paced", 20.5, 0, true, 0, YieldAndTest},
        PaceCase {"speed 39", 39, 10000, false, 0, YieldAndTest},
        // At 1 a heartbeat second takes a second, less the time already spent on it.
        PaceCase {"speed 1, marker", 1, 0, true, 0, wait(1000)},
        PaceCase {"speed 1, marker after 250 ms", 1, 250, true, 0, wait(750)},
        PaceCase {"speed 1, marker after 0.4 ms", 1, 0.4, true, 0, wait(1000)},
        PaceCase {"speed 1, marker after 999 ms", 1, 999, true, 0, Unpaced}, // under one step
        PaceCase {"speed 1, marker after a second", 1, 1000, true, 0, Unpaced},
        PaceCase {"speed 1, marker late", 1, 1500, true, 0, Unpaced},
        PaceCase {"speed 2, marker", 2, 0, true, 0, wait(500)},
        PaceCase {"speed 0.5, marker", 0.5, 0, true, 0, wait(2000)},
        // A backlog the parse worker has not taken paces a plain line too.
        PaceCase {"speed 1, backlog", 1, 0, false, 32001, wait(1000)},
        PaceCase {"speed 1, backlog at the limit", 1, 0, false, 32000, TestOnly},
        PaceCase {"speed 40, within a second", 40, 1000, true, 0, Straight},
        PaceCase {"speed 40, after a second", 40, 1001, false, 0, SpellOver},
        PaceCase {"speed 49.9, after a second", 49.9, 1001, false, 0, SpellOver},
        PaceCase {"speed 50, within 5 s", 50, 5000, false, 0, Straight},
        PaceCase {"speed 50, after 5 s", 50, 5001, false, 0, SpellOver},
        PaceCase {"speed 98, after 5 s", 98, 5001, false, 0, SpellOver},
        PaceCase {"speed 99, within 5 s", 99, 5000, true, 99999, Straight},
        PaceCase {"speed 99, after 5 s", 99, 5001, false, 0, Progress},
        PaceCase {"speed 100, after 5 s", 100, 5001, false, 0, SpellOver}));

TEST(PaceMarker, SeriesHeartbeatOnlyWhenHeartbeatsAreOff)
{
    EXPECT_EQ(ReplayPaceMarker(true, true), QByteArray("$H"));
    EXPECT_EQ(ReplayPaceMarker(true, false), QByteArray("$H"));
    // The one combination that changes the marker: first argument off, second on.
    EXPECT_EQ(ReplayPaceMarker(false, true), QByteArray("$X"));
    EXPECT_EQ(ReplayPaceMarker(false, false), QByteArray("$H")); // both off: still "$H"
}

} // namespace
} // namespace vantrel
