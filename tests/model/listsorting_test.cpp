#include "model/listsorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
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

TEST_P(SortLaps, SortedListIsANewBufferInTheSameOrder)
{
    const LapSortCase &c = GetParam();
    const TLapTimesArray laps = lapsOf(c.times);
    TLapTimesArray sorted = LapsSortedByTime(laps);
    std::vector<int32_t> order;
    for (const TLapTimes &lap : sorted)
        order.push_back(lap.Lap);
    EXPECT_EQ(order, c.lapOrder);
    if (sorted.isEmpty())
        return;
    sorted[0].Lap = 99; // the list it came from keeps its own records
    for (int64_t i = 0; i < laps.length(); ++i)
        EXPECT_EQ(laps[i].Lap, i + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortLaps,
    testing::Values(LapSortCase {{0, 95000, 93000}, {3, 2, 1}},
        LapSortCase {{95000, 0, 93000}, {3, 1, 2}},
        LapSortCase {{91000, -5, 90000, 91000, 0}, {3, 1, 4, 2, 5}}, LapSortCase {{0}, {1}},
        LapSortCase {{}, {}}));

TEST_P(SortLaps, SortingIntoAnEmptyListGivesTheSortedOrder)
{
    const LapSortCase &c = GetParam();
    const TLapTimesArray laps = lapsOf(c.times);
    TLapTimesArray sorted;
    SortLapsByTimeInto(sorted, laps);
    std::vector<int32_t> order;
    for (const TLapTimes &lap : sorted)
        order.push_back(lap.Lap);
    EXPECT_EQ(order, c.lapOrder);
    EXPECT_TRUE(sorted.isEmpty() || !sorted.sharesWith(laps));
}

// Sorting again into the list of an earlier sort: the result is what a new
// copy would be, whatever changed in the laps since.
TEST(SortLapsInto, AgainAfterChangesGivesWhatANewCopyWould)
{
    TLapTimesArray laps = lapsOf({93000, 0, 91000});
    laps[0].Crossings.setLength(2);
    laps[2].Driver = u"Ann"_s;
    TLapTimesArray sorted;
    SortLapsByTimeInto(sorted, laps); // a list of its own: rewritten in place below

    laps.append(lapsOf({92000})[0]); // a new lap between the two timed ones
    laps[3].Lap = 4;
    laps[2].Crossings.setLength(3); // a list of its own where there was none
    laps[0].Crossings.setLength(5); // the lap's list moves to a new buffer
    laps[1].LapTime = 90000; // the untimed lap gets the best time
    laps[2].Driver = QString(); // null, not empty
    laps[2].FuelUsed = -0.0;
    SortLapsByTimeInto(sorted, laps);

    const std::vector<int32_t> expectedOrder {2, 3, 4, 1};
    ASSERT_EQ(sorted.length(), 4);
    for (int64_t i = 0; i < 4; ++i) {
        const TLapTimes &source = laps[expectedOrder[size_t(i)] - 1];
        const TLapTimes &target = sorted[i];
        EXPECT_EQ(target.Lap, source.Lap) << i;
        EXPECT_EQ(target.LapTime, source.LapTime) << i;
        EXPECT_TRUE(target.Crossings.sharesWith(source.Crossings)) << i;
        EXPECT_EQ(target.Driver.isNull(), source.Driver.isNull()) << i;
        EXPECT_EQ(std::signbit(target.FuelUsed), std::signbit(source.FuelUsed)) << i;
    }
}

// Laps arriving one by one at the front, the middle and the end of the order,
// and a lap moving from the back to the front: each sort into the same list
// gives every place the record of its lap.
TEST(SortLapsInto, EachNewLapShiftsTheSlowerLapsIntoTheirPlaces)
{
    struct Step
    {
        int64_t newLapTime; // -1: no new lap
        int32_t changedLap; // 0: none
        int64_t changedTime;
        std::vector<int32_t> order;
    };
    const std::vector<Step> steps {{-1, 0, 0, {2, 1, 3}}, {90000, 0, 0, {4, 2, 1, 3}},
        {92000, 0, 0, {4, 2, 5, 1, 3}}, {0, 0, 0, {4, 2, 5, 1, 3, 6}},
        {94000, 3, 89000, {3, 4, 2, 5, 1, 7, 6}}};
    TLapTimesArray laps = lapsOf({93000, 91000, 95000});
    TLapTimesArray sorted;
    for (const Step &step : steps) {
        if (step.newLapTime >= 0) {
            TLapTimes lap = lapsOf({step.newLapTime})[0];
            lap.Lap = int32_t(laps.length() + 1);
            laps.append(lap);
        }
        if (step.changedLap > 0)
            laps[step.changedLap - 1].LapTime = step.changedTime;
        for (TLapTimes &lap : laps) {
            lap.Driver = u"Driver %1"_s.arg(lap.Lap);
            lap.Crossings.setLength(lap.Lap); // a list of each lap's own
        }
        SortLapsByTimeInto(sorted, laps);

        ASSERT_EQ(sorted.length(), int64_t(step.order.size()));
        for (size_t i = 0; i < step.order.size(); ++i) {
            const TLapTimes &source = laps[step.order[i] - 1];
            const TLapTimes &target = sorted[int64_t(i)];
            EXPECT_EQ(target.Lap, step.order[i]) << i;
            EXPECT_EQ(target.LapTime, source.LapTime) << i;
            EXPECT_EQ(target.Driver, source.Driver) << i;
            EXPECT_TRUE(target.Crossings.sharesWith(source.Crossings)) << i;
        }
    }
}

TEST(SortLapsInto, AListSharedWithAnotherHandleIsLeftToIt)
{
    const TLapTimesArray laps = lapsOf({95000, 94000});
    TLapTimesArray sorted = lapsOf({1, 2, 3});
    const TLapTimesArray other = sorted;
    SortLapsByTimeInto(sorted, laps);
    EXPECT_FALSE(sorted.sharesWith(other));
    ASSERT_EQ(sorted.length(), 2);
    EXPECT_EQ(sorted[0].Lap, 2);
    ASSERT_EQ(other.length(), 3);
    EXPECT_EQ(other[0].LapTime, 1);

    TLapTimesArray itself = lapsOf({95000, 94000});
    SortLapsByTimeInto(itself, itself); // sorting a list into itself
    ASSERT_EQ(itself.length(), 2);
    EXPECT_EQ(itself[0].Lap, 2);
    EXPECT_EQ(itself[1].Lap, 1);
}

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
