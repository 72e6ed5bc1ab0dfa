#include "model/listsorting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;

namespace {

TLapTimesArray lapsOf(const std::vector<int64_t> &times)
{
    TLapTimesArray laps;
    for (size_t i = 0; i < times.size(); ++i) {
        TLapTimes lap;
        lap.Lap = static_cast<int32_t>(i + 1);
        lap.LapTime = times[i];
        laps.append(lap);
    }
    return laps;
}

struct LapSortCase
{
    std::vector<int64_t> times;
    std::vector<int32_t> lapOrder;
};

class SortLaps : public testing::TestWithParam<LapSortCase>
{
};

TEST_P(SortLaps, MissingTimesLastEqualTimesInOrderRecordsUntouched)
{
    const LapSortCase &c = GetParam();
    TLapTimesArray laps = lapsOf(c.times);
    const TLapTimesArray sameBuffer = laps;
    SortLapsByTime(laps);
    std::vector<int32_t> order;
    for (const TLapTimes &lap : sameBuffer) {
        order.push_back(lap.Lap);
        EXPECT_EQ(lap.LapTime, c.times[static_cast<size_t>(lap.Lap - 1)]);
    }
    EXPECT_EQ(order, c.lapOrder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortLaps,
    testing::Values(LapSortCase {{0, 95000, 93000}, {3, 2, 1}},
        LapSortCase {{95000, 0, 93000}, {3, 1, 2}},
        LapSortCase {{91000, -5, 90000, 91000, 0}, {3, 1, 4, 2, 5}}, LapSortCase {{0}, {1}},
        LapSortCase {{}, {}}));

TEST(SortIntegers, SortsUpToHigh)
{
    DynArray<int32_t> one {5};
    SortIntegers(one, 0);
    EXPECT_EQ(one.vector(), (std::vector<int32_t> {5}));

    DynArray<int32_t> values {4, 3, 2, 1};
    SortIntegers(values, 2);
    EXPECT_EQ(values.vector(), (std::vector<int32_t> {2, 3, 4, 1}));
    SortIntegers(values, 10);
    EXPECT_EQ(values.vector(), (std::vector<int32_t> {1, 2, 3, 4}));
}

} // namespace
