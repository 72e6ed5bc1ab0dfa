/*
 * These tests pin the limits of the checked integer helpers: results that fit come back exact, and
 * those that do not throw OverflowError instead of wrapping. Rounding from floating point is
 * covered by a table of ties, followed by range checks after rounding or truncation.
 */
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel {
namespace {

TEST(Checked, ArithmeticThrowsOnOverflow)
{
    constexpr int32_t max32 = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(checkedAdd<int32_t>(max32 - 1, 1), max32);
    EXPECT_THROW(checkedAdd<int32_t>(max32, 1), OverflowError);
    EXPECT_THROW(checkedSub<int32_t>(std::numeric_limits<int32_t>::min(), 1), OverflowError);
    // 2^62 times 2 is 2^63, one more than int64_t can hold.
    EXPECT_THROW(checkedMul<int64_t>(int64_t(1) << 62, 2), OverflowError);
    EXPECT_EQ(checkedMul<int64_t>(3600000, 10), 36000000);
}

TEST(Checked, NarrowingThrowsWhenTheValueDoesNotFit)
{
    EXPECT_EQ(checkedNarrow<int32_t>(int64_t(-5)), -5);
    EXPECT_THROW(checkedNarrow<int32_t>(int64_t(1) << 31), OverflowError);
    EXPECT_THROW(checkedNarrow<uint8_t>(256), OverflowError);
    EXPECT_THROW(checkedNarrow<uint32_t>(-1), OverflowError);
}

struct RoundCase
{
    double value;
    int64_t expected;
};

class RoundHalfEven : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEven, RoundsTiesToEven)
{
    EXPECT_EQ(roundTo<int64_t>(GetParam().value), GetParam().expected) << GetParam().value;
}

// Ties go to the even neighbour, so 0.5 and 2.5 go down but 1.5 goes up; 2.5001 is no tie.
INSTANTIATE_TEST_SUITE_P(Ties, RoundHalfEven, testing::Values(
    RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{-0.5, 0},
    RoundCase{-1.5, -2}, RoundCase{127.5, 128}, RoundCase{2.4999, 2}, RoundCase{2.5001, 3}));

TEST(Checked, FloatToIntegerConversionsThrowOutOfRange)
{
    EXPECT_THROW(roundTo<int32_t>(2147483647.5), OverflowError);  // ties to 2^31
    EXPECT_EQ(roundTo<int32_t>(2147483646.5), 2147483646);
    // The int64_t maximum is about 9.22e18.
    EXPECT_THROW(roundTo<int64_t>(9.3e18), OverflowError);
    EXPECT_THROW(truncTo<int32_t>(std::numeric_limits<double>::quiet_NaN()), OverflowError);
    EXPECT_EQ(truncTo<int32_t>(-2.9), -2);
    // The tie goes to 256, one past the uint8_t maximum.
    EXPECT_THROW(roundTo<uint8_t>(255.5), OverflowError);
}

} // namespace
} // namespace vantrel
