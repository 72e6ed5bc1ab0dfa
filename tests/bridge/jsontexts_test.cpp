/*
 * Checks how numbers, quoted strings and date/times are turned into JSON text, and how date/time
 * text is read back. Numbers and dates run as tables: a struct holds the input and the expected
 * result, and a parameterized test makes its check once per entry. Dates are day counts from
 * 1899-12-30 with the time of day as the fraction, and offsets are minutes kept beside them. The
 * last test reaches the same date parsing rules through TJsonString, where refused text gives zero
 * or an EJsonError depending on the accessor.
 */
#include "bridge/jsontexts.h"
#include "bridge/tjson.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace vantrel {

using namespace Qt::StringLiterals;
namespace {

// 2024-05-01 is day 45413 after 1899-12-30.
constexpr double May1st2024 = 45413;

// Sums the time in whole milliseconds and divides only once, so 13:45:30.250 is 49530250 /
// 86400000 of a day added to the day number.
double at(double day, int hour, int minute, int second, int ms)
{
    return day + (((hour * 60 + minute) * 60 + second) * 1000 + ms) / 86400000.0;
}

struct NumberCase
{
    double value;
    const char *text;
};

class JsonNumberTextTable : public testing::TestWithParam<NumberCase>
{
};

TEST_P(JsonNumberTextTable, WritesGeneralFormatWithFifteenDigits)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(JsonNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

// Fixed notation holds down to 0.0001 and up to 15 integer digits; beyond either end the text
// takes an exponent without plus sign or padding. Negative zero and negative infinity keep their
// sign, NaN loses it.
INSTANTIATE_TEST_SUITE_P(Values, JsonNumberTextTable,
    testing::Values(NumberCase {0, "0"}, NumberCase {-0.0, "-0"}, NumberCase {100, "100"},
        NumberCase {-2.5, "-2.5"}, NumberCase {0.1 + 0.2, "0.3"},
        NumberCase {1.0 / 3, "0.333333333333333"}, NumberCase {0.0001, "0.0001"},
        NumberCase {0.00001, "1E-5"}, NumberCase {0.00000015, "1.5E-7"},
        NumberCase {-0.00000015, "-1.5E-7"}, NumberCase {123456789012345, "123456789012345"},
        NumberCase {1e15, "1E15"}, NumberCase {1234567890123456, "1.23456789012346E15"},
        NumberCase {999999999999999.9, "1E15"}, // rounding carries into a new digit
        NumberCase {123.456, "123.456"}, NumberCase {1e300, "1E300"},
        NumberCase {4.9406564584124654e-324, "4.94065645841247E-324"},
        NumberCase {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        NumberCase {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
        NumberCase {std::numeric_limits<double>::infinity(), "INF"},
        NumberCase {-std::numeric_limits<double>::infinity(), "-INF"}));

// German writes a decimal comma, so a number text that followed the default locale would show
// here.
TEST(JsonNumberText, PointWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = JsonNumberText(-2.5);
    const QString small = JsonNumberText(0.00000015);
    // The default locale is process-wide, so it is put back before the checks and later tests do
    // not inherit it.
    QLocale::setDefault(before);
    EXPECT_EQ(text, u"-2.5");
    EXPECT_EQ(small, u"1.5E-7");
}

// Quote and backslash are escaped too, while the slash, 0x7F, the accented letter and the unpaired
// surrogate pass through unchanged. Controls without a short form become four uppercase hex
// digits.
TEST(JsonQuoted, EscapesControlCharactersOnly)
{
    QString text;
    AppendJsonQuoted(text, QStringView(u"\t\x1F/\"\\\b\f\n\r\x01\x7F\u00E9\xD800").toString());
    EXPECT_EQ(text,
        QStringView(u"\"\\t\\u001F/\\\"\\\\\\b\\f\\n\\r\\u0001\x7F\u00E9\xD800\"").toString());
}

struct DateWriteCase
{
    double value;
    // Minutes, so -300 is written as -05:00; whole days drop out, and 1500 (25 hours) becomes
    // +01:00.
    int32_t offset;
    const char *text;
};

class JsonDateTimeWrite : public testing::TestWithParam<DateWriteCase>
{
};

TEST_P(JsonDateTimeWrite, AppendsTheOffsetWithoutApplyingIt)
{
    const DateWriteCase &c = GetParam();
    EXPECT_EQ(JsonDateTimeText(c.value, c.offset), QString::fromLatin1(c.text));
}

// The fraction is left out at zero milliseconds and otherwise padded to three digits. Before day 0
// the fraction still counts forward from midnight: -1.25 is day -1 plus a quarter day, 06:00 on
// December 29.
INSTANTIATE_TEST_SUITE_P(Values, JsonDateTimeWrite,
    testing::Values(
        DateWriteCase {at(May1st2024, 13, 45, 30, 250), -300, "2024-05-01T13:45:30.250-05:00"},
        DateWriteCase {at(May1st2024, 13, 45, 30, 0), 0, "2024-05-01T13:45:30+00:00"},
        DateWriteCase {at(May1st2024, 13, 45, 30, 0), 1500, "2024-05-01T13:45:30+01:00"},
        DateWriteCase {at(May1st2024, 13, 45, 30, 7), 330, "2024-05-01T13:45:30.007+05:30"},
        // a millisecond short of midnight rounds up, never to 24:00:00
        DateWriteCase {May1st2024 + 0.9999999999, 0, "2024-05-02T00:00:00+00:00"},
        DateWriteCase {0, 0, "1899-12-30T00:00:00+00:00"},
        DateWriteCase {-1.25, 0, "1899-12-29T06:00:00+00:00"},
        DateWriteCase {-693593, 0, "0001-01-01T00:00:00+00:00"}));

TEST(JsonDateTimeWrite, ValueOutsideTheCalendarThrows)
{
    // The two numbers lie one day before 0001-01-01 and one day after 9999-12-31.
    for (const double value : {-693594.0, 2958466.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(JsonDateTimeText(value, 0), EJsonError) << value;
}

struct DateReadCase
{
    const char16_t *text;
    // Empty when the text must be refused; offset is then not compared.
    std::optional<double> dateTime;
    int32_t offset;
};

class JsonDateTimeRead : public testing::TestWithParam<DateReadCase>
{
};

TEST_P(JsonDateTimeRead, ReadsOnlyCompleteDateTimeTexts)
{
    const DateReadCase &c = GetParam();
    const QString text = QStringView(c.text).toString();
    const auto parsed = ParseJsonDateTime(text);
    // Stops this case on a mismatch, so parsed is not dereferenced below when it is empty.
    ASSERT_EQ(parsed.has_value(), c.dateTime.has_value()) << text.toStdString();
    if (c.dateTime) {
        EXPECT_DOUBLE_EQ(parsed->dateTime, *c.dateTime) << text.toStdString();
        EXPECT_EQ(parsed->offset, c.offset) << text.toStdString();
    }
}

// The clock time is kept as written and not shifted by the offset. Fraction digits past the third
// are cut, not rounded: .1239 gives 123 ms, while .5 gives 500.
INSTANTIATE_TEST_SUITE_P(Texts, JsonDateTimeRead,
    testing::Values(DateReadCase {u"2024-05-01T13:45:30Z", at(May1st2024, 13, 45, 30, 0), 0},
        DateReadCase {u"2024-05-01 13:45:30.5+02:00", at(May1st2024, 13, 45, 30, 500), 120},
        DateReadCase {u"2024-05-01t13:45:30.1239z", at(May1st2024, 13, 45, 30, 123), 0},
        DateReadCase {u"2024-05-01T13:45:30.250-05:00", at(May1st2024, 13, 45, 30, 250), -300},
        DateReadCase {u"2024-02-29T00:00:00Z", 45351, 0},
        DateReadCase {u"2024-05-01T13:45:30", std::nullopt, 0},
        DateReadCase {u"2024-05-01T24:00:00Z", std::nullopt, 0},
        DateReadCase {u"2024-05-01T13:45:30.Z", std::nullopt, 0},
        DateReadCase {u"2024-05-01T13:45:30+0200", std::nullopt, 0},
        DateReadCase {u"2024-05-01T13:45:30+24:00", std::nullopt, 0},
        DateReadCase {u"2023-02-29T00:00:00Z", std::nullopt, 0},
        DateReadCase {u"0000-01-01T00:00:00Z", std::nullopt, 0},
        DateReadCase {u"2024-05-01T13:45:30Zx", std::nullopt, 0},
        DateReadCase {u"2024-05-01X13:45:30Z", std::nullopt, 0}));

TEST(JsonDateTimeRead, StringValueGivesZeroOrRaises)
{
    const auto good = TJsonString::Create(u"2024-05-01T13:45:30.250-05:00"_s);
    EXPECT_TRUE(good->IsDateTime());
    EXPECT_DOUBLE_EQ(good->AsDateTime(), at(May1st2024, 13, 45, 30, 250));
    EXPECT_EQ(good->AsDateTimeOffset(), -300);
    EXPECT_EQ(good->DateTimeOffset(), -300);

    for (const char16_t *text :
        {u"2024-05-01T13:45:30+0200", u"2024-05-01T24:00:00Z", u"2024-05-01T13:45:30.Z"}) {
        const auto bad = TJsonString::Create(QStringView(text).toString());
        EXPECT_FALSE(bad->IsDateTime());
        // DateTime and DateTimeOffset fall back to zero on text that does not parse, whereas
        // AsDateTime raises.
        EXPECT_EQ(bad->DateTime(), 0);
        EXPECT_EQ(bad->DateTimeOffset(), 0);
        try {
            bad->AsDateTime();
            // Reached only when AsDateTime returned instead of raising.
            ADD_FAILURE() << "no error for " << bad->Value().toStdString();
        } catch (const EJsonError &error) {
            EXPECT_EQ(error.message(), u"JSON date/time required");
        }
    }
}

} // namespace
} // namespace vantrel
