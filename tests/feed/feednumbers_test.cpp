/*
 * Pins how numbers and versions of the feed protocol are read. A table of texts runs through
 * ParseFeedInteger under the hexadecimal or the decimal rule, and a row without a value expects
 * FeedConversionError. A second table orders dotted versions, and the last test joins the two
 * subjects: the protocol version decides which number rule applies.
 */
#include "feed/feednumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using vantrel::CompareProtocolVersions;
using vantrel::FeedConversionError;
using vantrel::ParseFeedInteger;
using vantrel::ProtocolNumbersAreHex;

namespace {

// The rule changes the result for the same text: "1A" is 1 * 16 + 10 = 26 in hexadecimal and an
// error in decimal.
struct NumberCase
{
    const char *text;
    bool hex;
    std::optional<int32_t> value; // nullopt: conversion error
};

class FeedIntegerTest : public testing::TestWithParam<NumberCase>
{
};

TEST_P(FeedIntegerTest, ReadsFieldByItsRule)
{
    const NumberCase &c = GetParam();
    const QByteArray field(c.text);
    if (c.value) {
        EXPECT_EQ(ParseFeedInteger(field, c.hex), *c.value) << c.text;
    } else {
        EXPECT_THROW(ParseFeedInteger(field, c.hex), FeedConversionError) << c.text;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Hexadecimal, FeedIntegerTest, testing::Values(
    NumberCase{"0", true, 0},
    NumberCase{"1A", true, 26},
    NumberCase{"ff", true, 255},
    NumberCase{"7FFFFFFF", true, 2147483647},
    // Eight significant digits wrap to the signed width.
    NumberCase{"80000000", true, INT32_MIN},
    NumberCase{"FFFFFFFE", true, -2},
    NumberCase{"FFFFFFFF", true, -1},
    NumberCase{"0000000000C8", true, 200},   // leading zeros are not significant
    NumberCase{"100000000", true, std::nullopt},
    NumberCase{"", true, std::nullopt},
    NumberCase{"-1", true, std::nullopt},
    NumberCase{"$1F", true, std::nullopt},
    NumberCase{" 1F", true, std::nullopt},
    NumberCase{"1G", true, std::nullopt}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Decimal, FeedIntegerTest, testing::Values(
    NumberCase{"0", false, 0},
    NumberCase{"10", false, 10},
    NumberCase{"-45", false, -45},
    NumberCase{"+7", false, 7},
    NumberCase{"2147483647", false, 2147483647},
    NumberCase{"-2147483648", false, INT32_MIN},
    NumberCase{"2147483648", false, std::nullopt},
    NumberCase{"-2147483649", false, std::nullopt},
    NumberCase{"", false, std::nullopt},
    NumberCase{"-", false, std::nullopt},
    NumberCase{"1A", false, std::nullopt},
    NumberCase{"12 ", false, std::nullopt}));
// clang-format on

struct VersionCase
{
    const char *a;
    const char *b;
    int sign;
};

class ProtocolVersionTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(ProtocolVersionTest, ComparesComponentsAsNumbers)
{
    const VersionCase &c = GetParam();
    const int r = CompareProtocolVersions(QByteArray(c.a), QByteArray(c.b));
    // Only the sign is checked, so the comparison may return a difference of another size: r = 5
    // gives 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Versions, ProtocolVersionTest, testing::Values(
    VersionCase{"1.5.3", "1.5.3", 0},
    VersionCase{"1.5.2", "1.5.3", -1},
    VersionCase{"1.10.0", "1.5.3", 1},      // not a byte comparison
    VersionCase{"1.5.10", "1.5.3", 1},
    VersionCase{"1.5", "1.5.3", -1},
    VersionCase{"1.5.3.0", "1.5.3", 0},
    VersionCase{"2", "1.5.3", 1},
    VersionCase{"", "1.5.3", -1}));
// clang-format on

TEST(ProtocolNumbers, HexadecimalBelowVersion153)
{
    // A feed that has given no version falls on the hexadecimal side, just as the empty version
    // sorts below 1.5.3.
    EXPECT_TRUE(ProtocolNumbersAreHex(QByteArray()));
    EXPECT_TRUE(ProtocolNumbersAreHex("1.5.2"));
    EXPECT_FALSE(ProtocolNumbersAreHex("1.5.3"));
    // In the second component 10 is above 5, so this version is decimal; compared as text it would
    // fall below 1.5.3.
    EXPECT_FALSE(ProtocolNumbersAreHex("1.10.0"));
}

} // namespace
