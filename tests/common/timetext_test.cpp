/*
 * Checks the conversions between seconds, milliseconds and time texts such as "1:23.456" or
 * "1H30M", along with the number helpers for truncation, dates and fixed decimals.
 * NormalizeTimeText joins both directions, so its cases repeat rules from the reading and the
 * writing tables. Unreadable text gives 0, while numbers outside a conversion's range throw. The
 * decimal separator comes from the default QLocale, which is global to the process, so the tests
 * that switch to German have to put it back.
 */
#include "common/timetext.h"

#include "platform/checked.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// --- SecondsToTimeText -------------------------------------------------------

struct FormatCase
{
    double seconds;
    // Leaves out leading hours and minutes that are zero; the full shape writes hours, minutes and
    // seconds with two digits each.
    bool compact;
    int32_t decimals;
    const char *text;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.seconds << (c.compact ? " compact " : " full ") << c.decimals;
}

class SecondsToTimeTextTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P(SecondsToTimeTextTest, WritesTimeAsShown)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(SecondsToTimeText(c.seconds, c.compact, c.decimals), QString::fromLatin1(c.text));
}

// 83.4567 is 1 minute and 23.4567 seconds. In the compact shape the first unit shown has no
// leading zero and those after it have two digits, so 3600 becomes "1:00:00".
INSTANTIATE_TEST_SUITE_P(
    Shapes, SecondsToTimeTextTest,
    testing::Values(FormatCase{83.4567, true, 3, "1:23.457"},
                    FormatCase{83.4567, false, 3, "00:01:23.457"},
                    FormatCase{5, true, 0, "5"},
                    FormatCase{5, false, 0, "00:00:05"},
                    FormatCase{0, true, 0, "0"},
                    FormatCase{0, true, 2, "0.00"},
                    FormatCase{0.4, true, 1, "0.4"},
                    FormatCase{60, true, 0, "1:00"},
                    FormatCase{3600, true, 0, "1:00:00"},
                    FormatCase{3600.5, true, 1, "1:00:00.5"},
                    FormatCase{-12.5, true, 1, "-12.5"},
                    FormatCase{1.5, true, 9, "1.500000000"}));

// The day prefix starts at 25 hours: 89999 still counts hours up to 24, and 90000 = 86400 + 3600
// becomes "1d01:00:00" even in the compact shape. Beyond 365 days (31,536,000 seconds) whole years
// are dropped without a trace, so 31,536,001 reads "1".
INSTANTIATE_TEST_SUITE_P(
    DaysAndYears, SecondsToTimeTextTest,
    testing::Values(FormatCase{86400, true, 0, "24:00:00"},   // 24 hours: no prefix yet
                    FormatCase{89999, true, 0, "24:59:59"},
                    FormatCase{90000, true, 0, "1d01:00:00"}, // prefix forces the full shape
                    FormatCase{90000, false, 0, "1d01:00:00"},
                    FormatCase{31'536'000, true, 0, "365d00:00:00"}, // one year is not reduced
                    FormatCase{31'536'001, true, 0, "1"},
                    FormatCase{31'536'000.5, true, 1, "0.5"}));

// Rounding comes before the split into units, so 59.9996 carries into the minutes instead of
// showing "60.000", and 89,999.9996 reaches the day prefix. The ties 2.5, 0.125 and 0.375 are
// exact in binary, so they really test half to even.
INSTANTIATE_TEST_SUITE_P(
    Rounding, SecondsToTimeTextTest,
    testing::Values(FormatCase{-0.0004, true, 3, "-0.000"}, // sign taken before rounding
                    FormatCase{-0.0, true, 0, "0"},         // negative zero is not negative
                    FormatCase{59.9996, true, 3, "1:00.000"},
                    FormatCase{86'399.9996, true, 3, "24:00:00.000"},
                    FormatCase{89'999.9996, true, 3, "1d01:00:00.000"},
                    FormatCase{2.5, true, 0, "2"},    // half to even
                    FormatCase{3.5, true, 0, "4"},
                    FormatCase{0.125, true, 2, "0.12"},
                    FormatCase{0.375, true, 2, "0.38"}));

TEST(SecondsToTimeText, RejectsInputOutsideItsDomain)
{
    EXPECT_THROW(SecondsToTimeText(1.0, true, -1), std::invalid_argument);
    EXPECT_THROW(SecondsToTimeText(std::numeric_limits<double>::quiet_NaN(), true, 3),
                 OverflowError);
    EXPECT_THROW(SecondsToTimeText(1e300, true, 0), OverflowError);
    // 1.0 times 10^19 is beyond a signed 64-bit integer, whose limit is about 9.22e18.
    EXPECT_THROW(SecondsToTimeText(1.0, true, 19), OverflowError);
}

// --- TimeTextToSeconds --------------------------------------------------------

struct SecondsCase
{
    const char *text;
    double seconds;
};

void PrintTo(const SecondsCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class TimeTextToSecondsTest : public testing::TestWithParam<SecondsCase>
{
};

TEST_P(TimeTextToSecondsTest, ReadsTextAsShown)
{
    const SecondsCase &c = GetParam();
    EXPECT_DOUBLE_EQ(TimeTextToSeconds(QString::fromLatin1(c.text)), c.seconds);
}

// An apostrophe works like a colon. The sign is taken from the text, so "-0:01.5" is negative
// although its first field is zero. 596523:14:07 is 2,147,482,800 + 840 + 7, exactly the 32-bit
// maximum; with 15:00 the sum is 2,147,483,700 and the result 0.
INSTANTIATE_TEST_SUITE_P(
    ColonForm, TimeTextToSecondsTest,
    testing::Values(SecondsCase{"1:23.456", 83.456},
                    SecondsCase{"1:02:03", 3723},
                    SecondsCase{"-0:01.5", -1.5},
                    SecondsCase{"1'23.5", 83.5},
                    SecondsCase{" 1 : 23.5 ", 83.5},
                    SecondsCase{"12.5", 12.5},
                    SecondsCase{"-12.5", -12.5},
                    SecondsCase{"1:2:3:4", 0}, // the rest 3:4 is no number
                    SecondsCase{"1:", 0},
                    SecondsCase{"1,5", 0},     // no group separators
                    SecondsCase{"596523:14:07", 2'147'483'647},
                    SecondsCase{"596523:15:00", 0})); // hours x 3600 overflow 32 bits

// Hours and minutes are cut off at "H" and "M" in either case, and what follows counts as seconds,
// with or without "S". "1H2.5M" is 3600 + 150 = 3750. A bad hours part spoils the whole text, so
// "XH30M" gives 0 and not 1800.
INSTANTIATE_TEST_SUITE_P(
    UnitForm, TimeTextToSecondsTest,
    testing::Values(SecondsCase{"1H30M", 5400},
                    SecondsCase{"1H30M15", 5415},
                    SecondsCase{"1h 30m 15s", 5415},
                    SecondsCase{"1.5H30M", 5400}, // rest after decimal hours ignored
                    SecondsCase{"1H30", 3600},    // no "M": rest ignored
                    SecondsCase{"2.5M", 150},
                    SecondsCase{"1H2.5M", 3750},
                    SecondsCase{"-1H", 3600},     // no sign in the unit form
                    SecondsCase{"30MX", 1800},    // a rest that is no number keeps the minutes
                    SecondsCase{"30MXS", 0},      // a seconds part that is no number does not
                    SecondsCase{"XH30M", 0},
                    SecondsCase{"596523H14M", 2'147'483'640},
                    SecondsCase{"596523H15M", 0}));

// No time and a time of zero both come back as 0, so callers that need the difference have to look
// at the text first.
INSTANTIATE_TEST_SUITE_P(
    NoTime, TimeTextToSecondsTest,
    testing::Values(SecondsCase{"", 0},
                    SecondsCase{"N/A", 0},
                    SecondsCase{"n/a", 0},
                    SecondsCase{"<1:00", 0},
                    SecondsCase{"45S", 0}, // no "H" or "M", and no number
                    SecondsCase{".", 0},
                    SecondsCase{"-", 0},
                    SecondsCase{"inf", 0}));

// --- TimeTextToMs -------------------------------------------------------------

struct MsCase
{
    const char *text;
    int32_t ms;
};

void PrintTo(const MsCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class TimeTextToMsTest : public testing::TestWithParam<MsCase>
{
};

TEST_P(TimeTextToMsTest, ReadsTextAsShown)
{
    const MsCase &c = GetParam();
    EXPECT_EQ(TimeTextToMs(QString::fromLatin1(c.text)), c.ms);
}

// Fraction digits are read by place, so ".4" is 400 ms, and digits after the third are dropped.
// 596:31:23.647 is 2,147,483 seconds and 647 ms, the largest value that fits. The unit form is not
// understood here, so "1H" gives 0 although TimeTextToSeconds reads it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeTextToMsTest,
    testing::Values(MsCase{"1:23.4", 83'400},
                    MsCase{"1:23.4567", 83'456}, // cut, not rounded
                    MsCase{"12", 12'000},
                    MsCase{"1:23.", 83'000},
                    MsCase{"1:02:03.5", 3'723'500},
                    MsCase{"-1:23.4", -83'400},
                    MsCase{"1'23.4", 83'400},
                    MsCase{"1 : 23.4", 83'400},
                    MsCase{"\"1\":23.4", 83'400}, // a quoted field ends at quote and delimiter
                    MsCase{"596:31:23.647", 2'147'483'647},
                    MsCase{"596:31:23.648", 0}, // one past the 32-bit range
                    MsCase{"-", 0},
                    MsCase{"", 0},
                    MsCase{".", 0},
                    MsCase{"abc", 0},
                    MsCase{"1:23.4x", 0},
                    MsCase{"1:2:3:4", 0},
                    MsCase{"1H", 0}));

// --- NormalizeTimeText --------------------------------------------------------

struct NormalizeCase
{
    const char *text;
    const char *normal;
};

void PrintTo(const NormalizeCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class NormalizeTimeTextTest : public testing::TestWithParam<NormalizeCase>
{
};

TEST_P(NormalizeTimeTextTest, RewritesWithThreeDecimals)
{
    const NormalizeCase &c = GetParam();
    EXPECT_EQ(NormalizeTimeText(QString::fromLatin1(c.text)), QString::fromLatin1(c.normal));
}

// The text is read to seconds and written again in the compact shape. It rounds, so "1:23.4567"
// ends in .457 where TimeTextToMs cuts to 456. Hours run on past 24, unlike in SecondsToTimeText,
// which turns 90000 into "1d01:00:00". Text without a time becomes "0.000" and not an empty text.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeTimeTextTest,
    testing::Values(NormalizeCase{"1:23.4567", "1:23.457"},
                    NormalizeCase{"0.25", "0.250"},
                    NormalizeCase{"59.9996", "1:00.000"},
                    NormalizeCase{"1h30m", "1:30:00.000"},
                    NormalizeCase{"90000", "25:00:00.000"}, // no days prefix
                    NormalizeCase{"-12.5", "-12.500"},
                    NormalizeCase{"-0.0004", "-0.000"},
                    NormalizeCase{"N/A", "0.000"}));

// --- Number conversions -------------------------------------------------------

TEST(TruncToInt64, FoldsTheUpperEnd)
{
    EXPECT_EQ(TruncToInt64(1.9), 1);
    EXPECT_EQ(TruncToInt64(-1.9), -1);
    EXPECT_EQ(TruncToInt64(9'223'372'036'854'775'808.0), 0); // 2^63
    // Doubles of this size are 2048 apart, so this is the next value after 2^63.
    EXPECT_EQ(TruncToInt64(9'223'372'036'854'777'856.0), -2048); // 2^63 + 2048
    EXPECT_EQ(TruncToInt64(1e19), -776'627'963'145'224'192);
    // Only the upper end folds; values below the range throw.
    EXPECT_THROW(TruncToInt64(-1e19), OverflowError);
    EXPECT_THROW(TruncToInt64(std::numeric_limits<double>::quiet_NaN()), OverflowError);
}

struct Trunc32Case
{
    double value;
    int32_t result;
};

void PrintTo(const Trunc32Case &c, std::ostream *os)
{
    *os << std::fixed << c.value;
}

class TruncToInt32Test : public testing::TestWithParam<Trunc32Case>
{
};

TEST_P(TruncToInt32Test, FoldsAndKeepsLow32Bits)
{
    EXPECT_EQ(TruncToInt32(GetParam().value), GetParam().result);
}

// From 2,147,483,647 upward the result is that bound minus the value: 3e9 gives -852,516,353. For
// 1e10 the difference -7,852,516,353 does not fit, and its low 32 bits are 737,418,239. Negative
// values do not fold, so -3e9 just wraps by 2^32 to 1,294,967,296.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncToInt32Test,
    testing::Values(Trunc32Case{-2.5, -2},
                    Trunc32Case{2'147'483'646.9, 2'147'483'646},
                    Trunc32Case{2'147'483'647.0, 0}, // the bound itself folds
                    Trunc32Case{2'147'483'648.0, -1},
                    Trunc32Case{3e9, -852'516'353},
                    Trunc32Case{1e10, 737'418'239},   // folded, then low 32 bits
                    Trunc32Case{-3e9, 1'294'967'296})); // low 32 bits of the 64-bit value

TEST(UnixSecondsToDateTime, CountsDaysFrom1899)
{
    // Day 25569 is 1970-01-01 counted from 1899-12-30. The fraction is the time of day, so 1.5
    // days after it is 25570.5.
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(-86400), 25568.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(86400 + 43200), 25570.5);
    // 2038-01-19 03:14:08, one second past the 32-bit range.
    EXPECT_NEAR(UnixSecondsToDateTime(2'147'483'648), 50424.134814814814, 1e-9);
}

// The cut is at the first separator, but one in the very first place does not count: ".5" stays
// whole instead of becoming empty.
TEST(StripDecimals, KeepsThePartBeforeTheSeparator)
{
    EXPECT_EQ(StripDecimals(u"12.75"_s), u"12"_s);
    EXPECT_EQ(StripDecimals(u"12"_s), u"12"_s);
    EXPECT_EQ(StripDecimals(u".5"_s), u".5"_s);
    EXPECT_EQ(StripDecimals(u"1.2.3"_s), u"1"_s);
    EXPECT_EQ(StripDecimals(QString()), QString());
}

// --- Decimal comma --------------------------------------------------------------

class CommaLocale : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Without this, tests run later in the same process would read and write commas.
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    // Default construction takes the locale in force when the fixture object is made, which is
    // before SetUp() changes it.
    QLocale m_previous;
};

TEST_F(CommaLocale, FormatsWithComma)
{
    EXPECT_EQ(SecondsToTimeText(1.5, true, 1), u"1,5"_s);
    EXPECT_EQ(SecondsToTimeText(83.4567, false, 3), u"00:01:23,457"_s);
    // Reading and writing use the same separator, so a normalised text can be read again under the
    // same locale.
    EXPECT_EQ(NormalizeTimeText(u"1:23,4567"_s), u"1:23,457"_s);
}

TEST_F(CommaLocale, ReadsOnlyTheComma)
{
    EXPECT_EQ(TimeTextToMs(u"1:23,456"_s), 83'456);
    EXPECT_EQ(TimeTextToMs(u"1:23.456"_s), 0); // 23.456 is no integer
    EXPECT_DOUBLE_EQ(TimeTextToSeconds(u"1:23,5"_s), 83.5);
    EXPECT_DOUBLE_EQ(TimeTextToSeconds(u"1:23.456"_s), 0.0); // "." groups thousands here
    EXPECT_DOUBLE_EQ(TimeTextToSeconds(u"2,5M"_s), 0.0);     // no "." : read as an integer
}

TEST_F(CommaLocale, StripsAtTheComma)
{
    EXPECT_EQ(StripDecimals(u"12,75"_s), u"12"_s);
    EXPECT_EQ(StripDecimals(u"12.75"_s), u"12.75"_s);
}

struct FixedSecondsCase
{
    double seconds;
    // Counts significant digits, not places after the separator.
    int32_t precision;
    int32_t decimals;
    const char *text;
};

class FixedSeconds : public testing::TestWithParam<FixedSecondsCase>
{
};

TEST_P(FixedSeconds, RoundToPrecisionThenPadToDecimals)
{
    const FixedSecondsCase &c = GetParam();
    EXPECT_EQ(FixedSecondsText(c.seconds, c.precision, c.decimals), QString::fromLatin1(c.text));
}

// 123.45678 is first rounded to six significant digits, 123.457, and then padded to "123.4570", so
// the last zero is no measured digit. 12.3456 survives seven digits and is rounded by the three
// decimals. 1234567 needs more than six digits, switches to exponent form and gets no padding.
INSTANTIATE_TEST_SUITE_P(Values, FixedSeconds,
    testing::Values(FixedSecondsCase {8.0, 6, 3, "8.000"}, FixedSecondsCase {0.8, 6, 3, "0.800"},
        FixedSecondsCase {123.45678, 6, 4, "123.4570"}, FixedSecondsCase {12.3456, 7, 3, "12.346"},
        FixedSecondsCase {1234567.0, 6, 3, "1.23457E+06"}));

TEST(FixedSecondsLocale, UsesTheLocaleDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = FixedSecondsText(1234.5, 6, 3);
    // The text is already made, so the default can go back to the C locale before the comparison.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, u"1234,500"_s); // no group separator
}

} // namespace
