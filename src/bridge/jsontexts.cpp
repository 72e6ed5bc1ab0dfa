/*
 * Turns doubles, strings and date-times into JSON text and reads date-times back. Numbers are
 * rounded once to decimal digits, which are then laid out by their exponent; strings are copied in
 * runs between the characters that need an escape. Date-times are written from whole milliseconds,
 * and writer and parser share one form for days before 1899-12-30, where the fraction runs away
 * from zero. The functions keep no state between calls. On bad input the date-time writer throws,
 * while the parser returns an empty optional.
 */
#include "bridge/jsontexts.h"

#include "bridge/tjson.h"

#include <QLatin1StringView>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace vantrel {

using namespace Qt::StringLiterals;

namespace {

// With 15 digits the binary remainder of a double stays out of the text: 0.1 + 0.2 is written as
// 0.3.
constexpr int SignificantDigits = 15;
constexpr int64_t MsPerDay = 86400000;

// Day 0 of the date-time values.
constexpr std::chrono::sys_days DayZero
    = std::chrono::sys_days(std::chrono::year(1899) / std::chrono::December / 30);

void appendDigits(QString &builder, const char *digits, int count)
{
    builder.append(QLatin1StringView(digits, count));
}

// Keeps the last two decimal digits, so the value must not be negative and longer numbers are
// split by the caller; 7 gives "07".
void appendTwoDigits(QString &builder, int64_t value)
{
    builder.append(QChar(u'0' + int(value / 10 % 10)));
    builder.append(QChar(u'0' + int(value % 10)));
}

// Accepts ASCII digits alone. QChar::isDigit would let in digits of other scripts, which digitAt
// cannot turn into a value by subtracting '0'.
bool isTextDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitAt(const QString &text, qsizetype index)
{
    return text.at(index).unicode() - u'0';
}

// The value of count digits from index; -1 when one of them is no digit.
int numberAt(const QString &text, qsizetype index, int count)
{
    // The caller must have checked that index + count lies within the text. At most four digits
    // are asked for, so the int cannot overflow.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isTextDigit(text.at(index + i)))
            return -1;
        value = value * 10 + digitAt(text, index + i);
    }
    return value;
}

} // namespace

void AppendJsonNumber(QString &builder, double value)
{
    if (std::isnan(value)) {
        builder.append(u"NAN");
        return;
    }
    if (std::isinf(value)) {
        builder.append(value < 0 ? u"-INF" : u"INF");
        return;
    }
    // Testing the sign bit instead of value < 0 makes negative zero come out as "-0".
    if (std::signbit(value))
        builder.append(u'-');
    if (value == 0) {
        builder.append(u'0');
        return;
    }
    // "d.dddddddddddddde+x": the 15 digits rounded by the library, which reads no locale.
    std::array<char, 40> text {};
    // The sign is already written, hence fabs. Precision counts the digits after the point, one
    // less than the total. Rounding before the layout is chosen lets a carry reach the exponent:
    // 999999999999999.9 becomes 1.00000000000000e+15 and is written "1E15".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
        std::chars_format::scientific, SignificantDigits - 1);
    std::array<char, SignificantDigits> digits {};
    int count = 0;
    const char *p = text.data();
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[size_t(count++)] = *p;
    }
    // p stands on the 'e', and the zero-filled array ends the string for atoi. 1234.5 arrives as
    // 1.23450000000000e+03, so exponent is 4, the number of digits before the point.
    const int exponent = std::atoi(p + 1) + 1; // magnitude = 0.d1d2... x 10^exponent
    while (count > 1 && digits[size_t(count - 1)] == '0')
        --count;

    // 1e14 has exponent 15 and is still written out in full; 0.0001 has exponent -3 and gets three
    // zeros after "0.", while 0.00001 has -4 and takes the E form.
    if (exponent > SignificantDigits || exponent < -3) {
        builder.append(QChar(u'0' + (digits[0] - '0')));
        if (count > 1) {
            builder.append(u'.');
            appendDigits(builder, digits.data() + 1, count - 1);
        }
        builder.append(u'E');
        builder.append(QString::number(exponent - 1));
    } else if (exponent <= 0) {
        builder.append(u"0.");
        builder.append(QString(-exponent, u'0'));
        appendDigits(builder, digits.data(), count);
    } else if (count <= exponent) {
        // The zeros trimmed above are put back from the exponent: 1200 has the digits 12 and
        // exponent 4, so two zeros follow.
        appendDigits(builder, digits.data(), count);
        builder.append(QString(exponent - count, u'0'));
    } else {
        appendDigits(builder, digits.data(), exponent);
        builder.append(u'.');
        appendDigits(builder, digits.data() + exponent, count - exponent);
    }
}

QString JsonNumberText(double value)
{
    QString text;
    AppendJsonNumber(text, value);
    return text;
}

void AppendJsonQuoted(QString &builder, const QString &text)
{
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    builder.append(u'"');
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype plain = 0; // start of the run of characters written unchanged
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        // Writes the run that ends before this character; it is empty when two escaped characters
        // stand side by side.
        builder.append(data + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case u'\b':
            builder.append(u"\\b");
            break;
        case u'\t':
            builder.append(u"\\t");
            break;
        case u'\n':
            builder.append(u"\\n");
            break;
        case u'\f':
            builder.append(u"\\f");
            break;
        case u'\r':
            builder.append(u"\\r");
            break;
        case u'"':
            builder.append(u"\\\"");
            break;
        case u'\\':
            builder.append(u"\\\\");
            break;
        default:
            // Only codes below 0x20 get here, so two hex digits are enough: 0x1F gives 1 and F.
            builder.append(u"\\u00");
            builder.append(QChar(Hex[c >> 4]));
            builder.append(QChar(Hex[c & 0xF]));
            break;
        }
    }
    builder.append(data + plain, size - plain);
    builder.append(u'"');
}

QString JsonDateTimeText(double value, int32_t offset)
{
    using namespace std::chrono;
    // Years 1 to 9999; beyond them the calendar split and the four-digit year mean nothing.
    constexpr double FirstDay = -693593.0;
    constexpr double LastDay = 2958466.0;
    // Before day 0 the fraction points away from zero, so -693593.5 is noon of the first day and
    // values down to -693594 still belong to it. The negated condition also catches NaN, for which
    // both comparisons are false.
    if (!(value > FirstDay - 1 && value < LastDay))
        throw EJsonError(u"Invalid date/time"_s);
    // The whole value is rounded to the millisecond first, so that 23:59:59.9996 becomes the
    // next day rather than a time of 24:00:00.000.
    const int64_t total = int64_t(std::nearbyint(value * double(MsPerDay)));
    // Division truncates toward zero, which suits negative values: -1.25 gives day -1 and 21600000
    // ms, 06:00 on 1899-12-29.
    const int64_t day = total / MsPerDay;
    const int64_t time = std::llabs(total) % MsPerDay;
    const year_month_day date {DayZero + days(day)};
    // Needed after the range check because rounding can carry the last instant of 9999 into year
    // 10000.
    if (!date.ok() || int(date.year()) < 1 || int(date.year()) > 9999)
        throw EJsonError(u"Invalid date/time"_s);

    QString text;
    text.reserve(29);
    const int yearValue = int(date.year());
    appendTwoDigits(text, yearValue / 100);
    appendTwoDigits(text, yearValue % 100);
    text.append(u'-');
    appendTwoDigits(text, unsigned(date.month()));
    text.append(u'-');
    appendTwoDigits(text, unsigned(date.day()));
    text.append(u'T');
    appendTwoDigits(text, time / 3600000);
    text.append(u':');
    appendTwoDigits(text, time / 60000 % 60);
    text.append(u':');
    appendTwoDigits(text, time / 1000 % 60);
    // The hundreds digit is written apart from the other two to keep leading zeros: 45 ms gives
    // ".045".
    if (const int64_t ms = time % 1000; ms != 0) {
        text.append(u'.');
        text.append(QChar(u'0' + int(ms / 100)));
        appendTwoDigits(text, ms % 100);
    }
    // Widened before the absolute value is taken, since the smallest int32_t has no positive
    // counterpart in 32 bits.
    const int64_t minutes = std::llabs(int64_t(offset));
    text.append(offset < 0 ? u'-' : u'+');
    appendTwoDigits(text, minutes / 60 % 24);
    text.append(u':');
    appendTwoDigits(text, minutes % 60);
    return text;
}

std::optional<JsonDateTime> ParseJsonDateTime(const QString &text)
{
    using namespace std::chrono;
    const qsizetype size = text.size();
    // Nineteen characters of date and time plus at least one for the zone; this also keeps the
    // fixed positions read below inside the text.
    if (size < 20)
        return std::nullopt;
    const int yearValue = numberAt(text, 0, 4);
    const int monthValue = numberAt(text, 5, 2);
    const int dayValue = numberAt(text, 8, 2);
    const int hour = numberAt(text, 11, 2);
    const int minute = numberAt(text, 14, 2);
    const int second = numberAt(text, 17, 2);
    const QChar separator = text.at(10);
    if (yearValue < 0 || monthValue < 0 || dayValue < 0 || hour < 0 || minute < 0 || second < 0
        || text.at(4) != u'-' || text.at(7) != u'-' || text.at(13) != u':' || text.at(16) != u':'
        || (separator != u'T' && separator != u't' && separator != u' '))
        return std::nullopt;

    qsizetype p = 19; // the character after the seconds
    int ms = 0;
    if (text.at(p) == u'.') {
        ++p;
        if (p >= size || !isTextDigit(text.at(p)))
            return std::nullopt;
        // The weight runs 100, 10, 1 and then 0, so later digits are read but add nothing: ".5" is
        // 500 ms and ".1239" is 123 ms, cut and not rounded.
        int weight = 100;
        for (; p < size && isTextDigit(text.at(p)); ++p) {
            ms += weight * digitAt(text, p);
            weight /= 10;
        }
    }

    const year_month_day date {
        year(yearValue), month(unsigned(monthValue)), day(unsigned(dayValue))};
    // The calendar type accepts year 0, so it is refused separately. A leap second written as 60
    // is refused too.
    if (yearValue < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    JsonDateTime result;
    // Comparing the size first guards the reads at p, which equals size when the fraction ends the
    // text, and rejects anything after the zone.
    if (size == p + 1 && (text.at(p) == u'Z' || text.at(p) == u'z')) {
        result.offset = 0;
    } else if (size == p + 6 && (text.at(p) == u'+' || text.at(p) == u'-')
        && text.at(p + 3) == u':') {
        const int offsetHours = numberAt(text, p + 1, 2);
        const int offsetMinutes = numberAt(text, p + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        result.offset = offsetHours * 60 + offsetMinutes;
        if (text.at(p) == u'-')
            result.offset = -result.offset;
    } else {
        return std::nullopt;
    }

    const double dayNumber = double((sys_days(date) - DayZero).count());
    const double time = double(((hour * 60 + minute) * 60 + second) * 1000 + ms) / double(MsPerDay);
    // Before day 0 the fraction still counts forward in the day, away from zero.
    result.dateTime = dayNumber < 0 ? dayNumber - time : dayNumber + time;
    return result;
}

} // namespace vantrel
