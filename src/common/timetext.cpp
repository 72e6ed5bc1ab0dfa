/*
 * Turns seconds into clock texts, reads such texts back, and folds raw numbers into integers.
 * ReadTimeText strips sign and blanks, upper-cases the rest and hands it to the unit or the colon
 * reader, which cut fields off their own copy and report a bad part as nullopt. TimeTextToSeconds
 * flattens that to 0 and NormalizeTimeText builds on it, while TimeTextToMs parses on its own in
 * integers. SecondsToTimeText and NormalizeTimeText round to an integer count first and split
 * afterwards, so a carry reaches minutes and hours.
 */
#include "common/timetext.h"

#include "common/textutils.h"
#include "platform/checked.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int64_t SecondsPerYear = 31'536'000; // 365 days; leap days are not counted

QString decimalSeparator()
{
    return QLocale().decimalPoint();
}

// toInt refuses empty text, so the missing minutes in "1::5" reject the time instead of counting
// as zero; trailing letters and values beyond 32 bits fail too.
std::optional<int32_t> readInt(const QString &text)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// A decimal number in the default locale's format; group separators are not
// accepted, so "1.234" is no number where "." groups thousands.
std::optional<double> readDecimal(const QString &text)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// (hours x 60 + minutes) x 60 in 32-bit arithmetic; nullopt on overflow.
std::optional<int32_t> wholeSeconds(int32_t hours, int32_t minutes)
{
    int32_t r;
    // 596,523 hours are the most that pass (2,147,482,800 seconds). Each builtin returns true on
    // overflow, and the || chain stops there.
    if (__builtin_mul_overflow(hours, 60, &r) || __builtin_add_overflow(r, minutes, &r)
        || __builtin_mul_overflow(r, 60, &r))
        return std::nullopt;
    return r;
}

int64_t powerOfTen(int32_t decimals)
{
    int64_t scale = 1;
    // 10^18 is the last power of ten an int64_t holds, hence the checked product.
    for (int32_t i = 0; i < decimals; ++i)
        scale = checkedMul<int64_t>(scale, 10);
    return scale;
}

// "1H30M15S" and its shorter forms; text is upper-cased and has no blanks.
std::optional<double> unitFormSeconds(QString text)
{
    // "1H30M15S" is cut into "1", "30" and "15" and gives (1 x 60 + 30) x 60 + 15 = 5415.
    int32_t hours = 0;
    if (text.contains(u'H')) {
        const QString part = NextField(u"H"_s, text).trimmed();
        if (part.contains(u'.')) {
            const auto decimalHours = readDecimal(part);
            if (!decimalHours)
                return std::nullopt;
            return *decimalHours * 3600.0;
        }
        const auto h = readInt(part);
        if (!h)
            return std::nullopt;
        hours = *h;
        // With no M left, the cut below would take the whole rest as minutes, and for "2H" that is
        // an empty text that fails to read; so the hours end the reading here with 7200.
        if (!text.contains(u'M')) {
            const auto whole = wholeSeconds(hours, 0);
            if (!whole)
                return std::nullopt;
            return double(*whole);
        }
    }

    const QString part = NextField(u"M"_s, text).trimmed();
    // Fractional minutes leave integer arithmetic: "1H1.5M" gives (60 + 1.5) x 60 = 3690 where "."
    // is the decimal separator.
    if (part.contains(u'.')) {
        const auto decimalMinutes = readDecimal(part);
        int32_t hourMinutes;
        if (!decimalMinutes || __builtin_mul_overflow(hours, 60, &hourMinutes))
            return std::nullopt;
        return (double(hourMinutes) + *decimalMinutes) * 60.0;
    }
    const auto minutes = readInt(part);
    if (!minutes)
        return std::nullopt;
    const auto whole = wholeSeconds(hours, *minutes);
    if (!whole)
        return std::nullopt;

    if (text.contains(u'S')) {
        const auto seconds = readDecimal(NextField(u"S"_s, text).trimmed());
        if (!seconds)
            return std::nullopt;
        return double(*whole) + *seconds;
    }
    // The S may be left out: "5M30" gives 330.
    if (!text.isEmpty()) {
        // A trailing rest that is no number still leaves the whole minutes.
        const auto seconds = readDecimal(text.trimmed());
        return double(*whole) + seconds.value_or(0.0);
    }
    return double(*whole);
}

// "h:m:s", "m:s" or "s"; the sign has been removed.
std::optional<double> colonFormSeconds(QString text)
{
    int32_t hours = 0;
    int32_t minutes = 0;
    // The first number is minutes until a second colon turns it into hours: "1:02:03.5" gives (1 x
    // 60 + 2) x 60 + 3.5 = 3723.5. No field is limited to 59, so "90:00" is 5400. A third colon
    // stays in the seconds text, which then fails to read.
    if (text.contains(u':')) {
        auto m = readInt(NextField(u":"_s, text));
        if (!m)
            return std::nullopt;
        if (text.contains(u':')) {
            hours = *m;
            m = readInt(NextField(u":"_s, text));
            if (!m)
                return std::nullopt;
        }
        minutes = *m;
    }
    const auto seconds = readDecimal(text.trimmed());
    const auto whole = wholeSeconds(hours, minutes);
    if (!seconds || !whole)
        return std::nullopt;
    return double(*whole) + *seconds;
}

// Removes every "-" and blank and reads "'" as ":"; returns whether a "-" was seen.
bool stripSignAndBlanks(QString &text)
{
    // Must be looked up before the removal. A "-" counts wherever it stands, and "1'30" goes on as
    // "1:30".
    const bool negative = text.contains(u'-');
    text.remove(u'-');
    text.remove(u' ');
    text.replace(u'\'', u':');
    return negative;
}

} // namespace

QString TwoDigitText(int64_t v)
{
    return QString::number(v).rightJustified(2, u'0');
}

namespace {

// Appends the decimal digits of v (0 or more), at least width of them with zeros in front.
char16_t *appendDigits(char16_t *out, int64_t v, int32_t width)
{
    // Digits come out lowest first, so they are gathered here and copied backwards; 20 places
    // cover the 19 digits of the largest int64_t. The do loop makes 0 yield one digit. The caller
    // provides the room behind out.
    char16_t digits[20];
    int32_t n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int32_t k = n; k < width; ++k)
        *out++ = u'0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

} // namespace

QString SecondsToTimeText(double seconds, bool compact, int32_t decimals)
{
    if (decimals < 0)
        throw std::invalid_argument("SecondsToTimeText: negative number of decimals");
    const bool negative = seconds < 0; // -0.0 is not negative
    const int64_t scale = powerOfTen(decimals);
    // Round once, before splitting, so 59.9996 becomes a whole minute.
    const int64_t scaled = roundTo<int64_t>(std::fabs(seconds) * double(scale));
    int64_t whole = scaled / scale;
    const int64_t fraction = scaled % scale;
    // Exactly one year stays and shows as 365 days; anything beyond it wraps. That bounds whole to
    // 31,536,000, which fits the int32_t below and keeps the days to three digits.
    if (whole > SecondsPerYear || (whole == SecondsPerYear && fraction > 0))
        whole %= SecondsPerYear;

    const int32_t s = int32_t(whole);
    const int32_t secs = s % 60;
    const int32_t mins = (s / 60) % 60;
    int32_t hours = s / 3600;

    // Written into one buffer and made a text once: the live sections format a gap at every
    // crossing. The buffer holds the whole part (a sign, at most 3 digits of days, "hh:mm:ss");
    // the decimals go straight into the text.
    char16_t buffer[48];
    char16_t *out = buffer;
    if (negative)
        *out++ = u'-';
    bool daysPrefix = false;
    // 24:xx:xx stays as hours; the days prefix starts at 25 hours.
    if (hours >= 25) {
        out = appendDigits(out, hours / 24, 1);
        *out++ = u'd';
        hours %= 24;
        daysPrefix = true;
    }
    // A days prefix forces the full form, so 90,000 seconds read "1d01:00:00" even when compact is
    // set.
    if (compact && !daysPrefix) {
        if (hours > 0) {
            out = appendDigits(out, hours, 1);
            *out++ = u':';
            out = appendDigits(out, mins, 2);
            *out++ = u':';
            out = appendDigits(out, secs, 2);
        } else if (mins > 0) {
            out = appendDigits(out, mins, 1);
            *out++ = u':';
            out = appendDigits(out, secs, 2);
        } else {
            out = appendDigits(out, secs, 1);
        }
    } else {
        out = appendDigits(out, hours, 2);
        *out++ = u':';
        out = appendDigits(out, mins, 2);
        *out++ = u':';
        out = appendDigits(out, secs, 2);
    }
    if (decimals <= 0)
        return QString::fromUtf16(buffer, out - buffer);
    const QString separator = decimalSeparator();
    QString text(qsizetype(out - buffer) + separator.size() + decimals, Qt::Uninitialized);
    char16_t *const start = reinterpret_cast<char16_t *>(text.data());
    char16_t *to = std::copy(buffer, out, start);
    to = std::copy(separator.utf16(), separator.utf16() + separator.size(), to);
    // fraction is below 10^decimals, so the padding gives exactly decimals digits: 5 with three
    // decimals becomes "005".
    to = appendDigits(to, fraction, decimals);
    text.truncate(to - start);
    return text;
}

QString NormalizeTimeText(const QString &text)
{
    // An unreadable text counts as 0 here. "90:5" reads as 5405 seconds and comes out as "1:30:05"
    // plus decimals.
    const double seconds = TimeTextToSeconds(text);
    const int64_t ms = roundTo<int64_t>(std::fabs(seconds) * 1000.0);
    const int64_t whole = ms / 1000;
    const int64_t hours = whole / 3600;
    const int64_t mins = (whole / 60) % 60;
    const int64_t secs = whole % 60;

    QString result;
    if (hours > 0)
        result = QString::number(hours) + u':' + TwoDigitText(mins) + u':' + TwoDigitText(secs);
    else if (mins > 0)
        result = QString::number(mins) + u':' + TwoDigitText(secs);
    else
        result = QString::number(secs);
    result += decimalSeparator() + QString::number(ms % 1000).rightJustified(3, u'0');
    if (seconds < 0)
        result.prepend(u'-');
    return result;
}

double TimeTextToSeconds(const QString &text)
{
    return ReadTimeText(text).value_or(0.0);
}

std::optional<double> ReadTimeText(const QString &text)
{
    if (text.isEmpty() || text == u"N/A"_s || text.contains(u'<'))
        return std::nullopt;
    QString t = text;
    const bool negative = stripSignAndBlanks(t);
    // The readers look for upper-case letters, so this has to precede the H and M tests.
    t = t.toUpper();
    if (t.isEmpty() || t == u"."_s)
        return std::nullopt;

    if (t.contains(u'H') || t.contains(u'M')) {
        // The unit form carries no sign: "-1H" reads as one hour.
        return unitFormSeconds(t);
    }
    const auto seconds = colonFormSeconds(t);
    if (!seconds)
        return std::nullopt;
    return negative ? -*seconds : *seconds;
}

int32_t TimeTextToMs(const QString &text)
{
    QString t = text;
    const bool negative = stripSignAndBlanks(t);
    if (t.isEmpty() || t == u"."_s)
        return 0;

    int32_t hours = 0;
    int32_t minutes = 0;
    if (t.contains(u':')) {
        auto m = readInt(NextField(u":"_s, t));
        if (!m)
            return 0;
        if (t.contains(u':')) {
            hours = *m;
            m = readInt(NextField(u":"_s, t));
            if (!m)
                return 0;
        }
        minutes = *m;
    }

    const QString separator = decimalSeparator();
    // With a separator ensured, the cut below leaves just the decimals in t. For "1:02.5" that is
    // "5", padded to "500", so the result is (60 + 2) x 1000 + 500 = 62,500.
    if (!t.contains(separator))
        t += separator + u"000"_s;
    const auto seconds = readInt(NextField(separator, t));
    // Digits beyond the third are cut, not rounded.
    const auto fraction = readInt(PadRight(t, 3, u"000"_s));
    const auto whole = wholeSeconds(hours, minutes);
    if (!seconds || !fraction || !whole)
        return 0;
    int32_t ms;
    if (__builtin_add_overflow(*whole, *seconds, &ms) || __builtin_mul_overflow(ms, 1000, &ms)
        || __builtin_add_overflow(ms, *fraction, &ms))
        return 0;
    return negative ? -ms : ms;
}

double UnixSecondsToDateTime(int64_t seconds)
{
    constexpr double UnixEpochDateTime = 25569.0; // 1970-01-01 as days since 1899-12-30
    return double(seconds) / 86400.0 + UnixEpochDateTime;
}

int64_t TruncToInt64(double v)
{
    constexpr double Bound = 9'223'372'036'854'775'808.0; // 2^63
    // 2^63 itself folds to 0, and the next double above it, 2^63 + 2048, to -2048.
    if (v >= Bound)
        return truncTo<int64_t>(Bound - v);
    return truncTo<int64_t>(v);
}

int32_t TruncToInt32(double v)
{
    constexpr double Bound = 2'147'483'647.0;
    // 2,147,483,650 folds to -3. Values below the 32-bit range do not fold but lose their high
    // bits: -2,147,483,649 gives 2,147,483,647.
    const int64_t wide = v >= Bound ? truncTo<int64_t>(Bound - v) : truncTo<int64_t>(v);
    return int32_t(uint32_t(uint64_t(wide))); // the low 32 bits, as the bridge expects
}

QString StripDecimals(const QString &text)
{
    const qsizetype at = text.indexOf(decimalSeparator());
    if (at > 0)
        return text.left(at);
    return text;
}

QString FixedSecondsText(double seconds, int32_t precision, int32_t decimals)
{
    decimals = std::max(decimals, 0);
    QString text;
    // log10 of zero or a non-finite value has no finite result to convert to int.
    if (seconds != 0 && std::isfinite(seconds)) {
        const int digitsBeforePoint = int(std::floor(std::log10(std::fabs(seconds)))) + 1;
        if (digitsBeforePoint > precision) {
            // 12,345,678 at precision 7 becomes "1.234568E+07" before the separator is swapped.
            text = QString::number(seconds, 'E', std::max(precision - 1, 0));
        } else {
            const int significantDecimals = precision - digitsBeforePoint;
            if (significantDecimals < decimals) {
                // 123.456789 at precision 7 has 4 significant decimals, so with 6 asked for it is
                // written 123.456800.
                const double scale = std::pow(10.0, significantDecimals);
                seconds = std::nearbyint(seconds * scale) / scale;
            }
        }
    }
    if (text.isEmpty())
        text = QString::number(seconds, 'f', decimals);
    // QString::number writes "." whatever the locale, so the swap comes last.
    return text.replace(u'.', QLocale().decimalPoint());
}

} // namespace vantrel
