#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// Small text routines shared by the whole program: field cutters for feed
// records and text lines, padding, name splitting, UTF-16 files, file-name
// cleaning, spreadsheet cell references and point rotation. All are stateless
// and may be called from any thread.

// Cuts the next field off a byte line (feed records use the one-byte delimiter
// 0xA6). A line that starts with a double quote holds a quoted field, which ends
// at the first quote directly followed by the delimiter; there is no escaping.
// Without a further delimiter the rest of the line is the field and the line
// becomes empty. Fields are never trimmed; an empty line yields empty fields.
QByteArray NextFieldAnsi(const QByteArray &delimiter, QByteArray &line);

// The same rules on UTF-16 text; the delimiter may be several characters long
// and is matched exactly and case-sensitively.
QString NextField(const QString &delimiter, QString &line);

// pad repeated (width - length of text) times in front of / behind text, then
// the first width characters of that; a longer text is cut to width.
QString PadLeft(const QString &text, int32_t width, const QString &pad);
QString PadRight(const QString &text, int32_t width, const QString &pad);

// A text as a column of that width stores it: cut to width characters, never keeping half of a
// surrogate pair. A width of 0 or less keeps the whole text.
QString CutToColumnWidth(const QString &text, qsizetype width);
// The part of text CutToColumnWidth keeps, without a copy.
QStringView ColumnWidthView(const QString &text, qsizetype width);

// Whether list holds item with a comma on each side, as list.contains(u',' + item + u',') tells,
// without making that text: the settings' comma-framed lists of line names are asked at every
// crossing.
bool ContainsCommaFramed(const QString &list, const QString &item);

// Split a driver's full name into first and last name. The last name takes a
// particle ("de", "von", "van") and a suffix ("Jr", "III", "(R)", ...) with it.
// With fewer than two words the first name is a single blank and the last name
// the input unchanged.
QString ExtractFirstName(const QString &fullName);
QString ExtractLastName(const QString &fullName);

// Replaces list by the lines (CR, LF or CR LF) of a UTF-16 text file: a
// little-endian or big-endian byte-order mark is honoured, no mark means
// little-endian; the text ends at the first zero code unit. Returns false, and
// leaves list alone, when the file cannot be read.
bool LoadUtf16TextFile(const QString &fileName, QStringList &list);

// Swaps the two bytes of every code unit in place, up to the terminating zero
// unit (which the buffer must hold). A null buffer is left alone.
void SwapUtf16Bytes(char16_t *buffer);

// Trims blanks and control characters from both ends and replaces the double
// quote, * / : < > ? \ | and control characters by "_".
QString SanitizeName(const QString &text);

// For the per-car files of the entry list: "/" becomes "_", and \ : * ? " < > |
// and the blank become "-". Nothing is trimmed.
QString SanitizeNameWithDashes(const QString &text);

// Spreadsheet column letters, A = 1 (bijective base 26); 0 and below give "".
QString ColumnNumberToLetters(int32_t column);

// Reads the letters A-Z (any case) of text as a column number, skipping every
// other character: "AB12" and "1A2B" give 28, "" gives 0. Throws OverflowError
// when the number does not fit in 32 bits.
int32_t ColumnLettersToNumber(const QString &text);

// The row of a cell reference ("B12" gives 12); 0 when what follows the leading
// letters is no integer.
int32_t CellRefToRow(const QString &text);

// Rotates (x, y) by angle radians about (cx, cy), the way track coordinates are
// turned into screen positions; coordinates are rounded half to even. Throws
// OverflowError when a result does not fit in 32 bits.
QPoint RotatePointXY(int32_t x, int32_t y, double angle, int32_t cx, int32_t cy);
QPoint RotatePoint(const QPoint &point, double angle, const QPoint &centre);
// The quarter and half turns the track drawings rotate by, as their stored values have them.
constexpr double QuarterTurn = 1.570788;
constexpr double HalfTurn = 3.141576;

} // namespace vantrel
