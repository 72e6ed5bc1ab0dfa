/*
 * Converts feed field bytes to 32-bit integers and ranks dotted version texts, which together
 * settle the base a field is read in. A caller passes the result of the version test as the base
 * flag, and one of two strict parsers then either returns a value or throws. Version comparison is
 * lenient instead: odd text counts by its leading digits and never throws.
 */
#include "feed/feednumbers.h"
#include "platform/hexdigit.h"

#include <limits>
#include <string>

namespace vantrel {

namespace {

[[noreturn]] void throwNotANumber(const QByteArray &field, bool hexadecimal)
{
    // Only the first 40 bytes are quoted, so a long corrupt field cannot swell the message.
    throw FeedConversionError(std::string("'") + field.left(40).toStdString() + "' is not a valid "
        + (hexadecimal ? "hexadecimal" : "decimal") + " integer");
}


int32_t parseHex(const QByteArray &field)
{
    if (field.isEmpty())
        throwNotANumber(field, true);
    // Leading zeros leave the value at 0, so they don't count towards the eight digits:
    // "0000000012" still gives 18.
    uint32_t value = 0;
    for (const char c : field) {
        const int digit = hexDigitValue(c);
        // A fifth nibble would not fit: only eight significant digits wrap.
        if (digit < 0 || value > 0x0FFFFFFFu)
            throwNotANumber(field, true);
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

int32_t parseDecimal(const QByteArray &field)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
        negative = field[i] == '-';
        ++i;
    }
    // Catches both an empty field and a lone sign, which the digit loop would otherwise accept as
    // 0.
    if (i == field.size())
        throwNotANumber(field, false);
    // Accumulate the magnitude; Int32's minimum has one more than its maximum.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int32_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int32_t>::max());
    uint64_t magnitude = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            throwNotANumber(field, false);
        // The limit is tested after each digit, so the magnitude is at most 2147483648 before the
        // next multiplication and cannot overflow 64 bits.
        magnitude = magnitude * 10 + uint64_t(c - '0');
        if (magnitude > limit)
            throwNotANumber(field, false);
    }
    // Negation happens in 64 bits because the magnitude of "-2147483648" does not fit int32_t
    // before its sign is applied.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
}

// The value of the component's leading digits, saturated far above any real
// version number.
uint64_t componentValue(const QByteArray &text, qsizetype from, qsizetype to)
{
    uint64_t value = 0;
    // Once the value reaches 10^12, further digits are skipped but still consumed, so no length of
    // digits can overflow.
    for (qsizetype i = from; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value < 1'000'000'000'000ull ? value * 10 + uint64_t(text[i] - '0') : value;
    return value;
}

} // namespace

int32_t ParseFeedInteger(const QByteArray &field, bool hexadecimal)
{
    return hexadecimal ? parseHex(field) : parseDecimal(field);
}

int CompareProtocolVersions(const QByteArray &a, const QByteArray &b)
{
    const QByteArray x = a.trimmed();
    const QByteArray y = b.trimmed();
    qsizetype i = 0;
    qsizetype j = 0;
    // Runs until both texts are used up, so "1.5" against "1.5.0" compares 0 with 0 in the third
    // round and ends equal.
    while (i < x.size() || j < y.size()) {
        qsizetype iEnd = x.indexOf('.', i);
        if (iEnd < 0)
            iEnd = x.size();
        qsizetype jEnd = y.indexOf('.', j);
        if (jEnd < 0)
            jEnd = y.size();
        const uint64_t u = i < x.size() ? componentValue(x, i, iEnd) : 0;
        const uint64_t v = j < y.size() ? componentValue(y, j, jEnd) : 0;
        if (u != v)
            return u < v ? -1 : 1;
        i = iEnd < x.size() ? iEnd + 1 : x.size();
        j = jEnd < y.size() ? jEnd + 1 : y.size();
    }
    return 0;
}

bool ProtocolNumbersAreHex(const QByteArray &protocolVersion)
{
    // Empty text has 0 as its first component, which is below 1, so hexadecimal applies.
    return CompareProtocolVersions(protocolVersion, QByteArray(DecimalProtocolVersion)) < 0;
}

} // namespace vantrel
