#pragma once

#include <QString>

#include <stdexcept>

namespace vantrel {

// Text rules of the CSV files the program writes for other programs: UTF-8,
// "." as the decimal separator, RFC 4180 quoting, and a guard that keeps a
// spreadsheet from running a text cell as a formula. Stateless; any thread.

// A file could not be written; the message names the file and the reason.
class FileWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The field quoted (quotes doubled) when it holds a comma, a double quote, CR
// or LF; otherwise unchanged.
QString CsvQuote(const QString &field);

// True for a number or time text as the grids show them: an optional sign,
// digits, up to two ":" groups, an optional "<days>d" prefix and decimals
// after "." or the locale's decimal separator ("-1.5", "+0.234", "1:23.456",
// "2d03:00:00.0").
bool IsNumberOrTimeText(const QString &text);

// One text cell for a CSV line: a number or time text gets "." as its decimal
// separator; any other text that starts with "=", "@", "+" or "-" gets a
// leading apostrophe; then CsvQuote.
QString CsvTextCell(const QString &text);

// A number for a CSV file: up to 15 significant digits, always with ".".
QString CsvNumber(double value);

// Seconds since midnight as "hh:nn:ss.zzz" (the time-of-day part of
// seconds / 86400 days, to the millisecond, half to even). Throws OverflowError
// for values that are not finite or too large to count in milliseconds.
QString TimeOfDayText(double seconds);

// The name with ".csv" added when it has no extension.
QString CsvFileName(const QString &fileName);

// Writes text as UTF-8 to CsvFileName(fileName) through a temporary file that
// replaces the old one only when complete. Throws FileWriteError on failure, in
// which case an existing file is left as it was.
void WriteCsvFile(const QString &fileName, const QString &text);

} // namespace vantrel
