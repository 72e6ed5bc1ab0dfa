#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// Formatting and parsing of time texts, and the small number conversions that
// the feed and the bridge apply to raw values. Stateless; callable from any
// thread. The decimal separator is that of the default QLocale.

// Writes seconds as "h:mm:ss", "m:ss" or "s" (compact) or "hh:mm:ss" (full),
// with a "<days>d" prefix from 25 hours on and `decimals` digits after the
// locale's separator. Whole years of 365 days are dropped. Throws
// OverflowError when |seconds| x 10^decimals does not fit a signed 64-bit
// integer or is not finite, std::invalid_argument for negative decimals.
QString SecondsToTimeText(double seconds, bool compact, int32_t decimals);

// A clock field: "07" for 7.
QString TwoDigitText(int64_t v);

// Re-writes a time text (as read by TimeTextToSeconds) with three decimals and
// no days prefix. Throws OverflowError when the milliseconds leave the signed
// 64-bit range.
QString NormalizeTimeText(const QString &text);

// Reads "h:m:s", "m:s", "s" or the unit form "1H30M15S". Every text that does
// not read as a time gives 0, so a bad text cannot be told from a zero time.
double TimeTextToSeconds(const QString &text);

// TimeTextToSeconds for a text the user typed: no value when the text does not
// read as a time, so a bad answer can be told from "0".
std::optional<double> ReadTimeText(const QString &text);

// Reads "h:m:s.fff", "m:s.fff" or "s.fff" into milliseconds; digits after the
// third decimal are cut. Bad texts and results beyond 32 bits give 0.
int32_t TimeTextToMs(const QString &text);

// Seconds as fixed-point text with the locale's decimal separator: rounded to
// `precision` significant digits, then written with `decimals` digits after
// the separator; a value with more than `precision` digits before the point
// is written in exponent form.
QString FixedSecondsText(double seconds, int32_t precision, int32_t decimals);
// The precision the grids give their fixed-point texts: the digits a single-precision value holds.
constexpr int32_t FixedPrecision = 7;

// Unix time to days since 1899-12-30.
double UnixSecondsToDateTime(int64_t seconds);

// Truncate toward zero, folding values at or above the upper bound
// (2^63, resp. 2,147,483,647) to bound - v instead of raising. TruncToInt32
// keeps the low 32 bits of the 64-bit truncation. Values whose folded form
// still leaves the signed 64-bit range throw OverflowError.
int64_t TruncToInt64(double v);
int32_t TruncToInt32(double v);

// The part of a number text before the locale's decimal separator; the whole
// text when it has none or starts with it.
QString StripDecimals(const QString &text);

} // namespace vantrel
