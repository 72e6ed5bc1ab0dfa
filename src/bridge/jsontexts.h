#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The texts of the JSON writer and the date/time strings of the bridge: numbers, quoted strings
// and date-times (days since 1899-12-30, their fraction the time of day). No locale and no
// process-wide setting is read, so any thread may call them.

namespace vantrel {

// General format with at most 15 significant digits and "." as decimal separator: 0.0001 stays,
// 0.00001 becomes "1E-5", 1e15 "1E15"; NaN gives "NAN", the infinities "INF" and "-INF".
void AppendJsonNumber(QString &builder, double value);
QString JsonNumberText(double value);

// A double quote, the text with the JSON escapes for the quote, the backslash and the control
// characters (\b \t \n \f \r, others \u00XX in upper case), and a double quote. The slash and
// every other code unit stay as they are.
void AppendJsonQuoted(QString &builder, const QString &text);

// "yyyy-mm-ddThh:nn:ss", ".zzz" only when the millisecond is not 0, and the offset in minutes as
// "+hh:nn" or "-hh:nn" (hours taken modulo 24). The offset is written beside the time, not
// applied to it. Throws EJsonError for a value outside the years 1 to 9999.
QString JsonDateTimeText(double value, int32_t offset);

struct JsonDateTime
{
    double dateTime = 0; // as written: the offset is not applied
    int32_t offset = 0; // minutes east of UTC
};

// Reads "yyyy-mm-ddThh:nn:ss" (T, t or a blank between date and time), an optional fraction of
// which the first three digits count, then "Z"/"z" or "+hh:nn"/"-hh:nn" and nothing more.
std::optional<JsonDateTime> ParseJsonDateTime(const QString &text);

} // namespace vantrel
