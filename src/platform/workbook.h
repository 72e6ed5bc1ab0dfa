#pragma once

#include "platform/tcolor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace vantrel {

// A workbook that cannot be opened, read or saved, or a cell operation it refuses (no such
// sheet, a row or column of 0, a range too large). The text is shown to the user as it stands.
class WorkbookError : public std::runtime_error
{
public:
    explicit WorkbookError(const QString &reason);
    QString reason() const;
};

// A rectangle of cells, 1-based and inclusive, as the spreadsheet numbers rows and columns.
struct CellRange
{
    int32_t firstRow = 1;
    int32_t firstColumn = 1;
    int32_t lastRow = 1;
    int32_t lastColumn = 1;

    static CellRange cell(int32_t row, int32_t column) { return {row, column, row, column}; }
};

// The spreadsheet's limits; a cell outside them is refused.
constexpr int32_t WorkbookMaxRows = 1048576;
constexpr int32_t WorkbookMaxColumns = 16384;

// The workbook operations the export window and its writers need, on sheets by position (0 =
// the first sheet in the workbook's order). Writes stay in memory until save(). One thread at a
// time; no lock of the session model is needed or wanted while a workbook works.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // The file the workbook was opened from; empty for one that lives only in memory.
    virtual QString fileName() const = 0;
    virtual QStringList sheetNames() const = 0;
    // The position of the sheet of that name, compared without case; -1 when there is none.
    int sheetIndex(const QString &name) const;
    // Appends an empty sheet after the last one and returns its position. Names the spreadsheet
    // would refuse (empty, longer than 31, one of []:*?/\, taken) throw.
    virtual int addSheet(const QString &name) = 0;

    // A number that is not finite (NaN, infinity) has no spreadsheet form: the cell is left
    // empty.
    virtual void writeNumber(int sheet, int32_t row, int32_t column, double value) = 0;
    // A text cell, whatever the text looks like: "007" stays "007". Characters a workbook
    // cannot hold (control characters other than tab and line breaks, U+FFFE, U+FFFF, a lone
    // surrogate, NUL) are left out.
    virtual void writeText(int sheet, int32_t row, int32_t column, const QString &text) = 0;
    // A formula such as "=B2-B3" (the "=" may be left out); its result is computed by the
    // spreadsheet program.
    virtual void writeFormula(int sheet, int32_t row, int32_t column, const QString &formula) = 0;
    // The cell's text: a text as written, a number in its shortest form, a formula with its
    // "=" in front; empty for an empty cell.
    virtual QString cellText(int sheet, int32_t row, int32_t column) const = 0;

    // Values and formats of the range go; the cells are empty afterwards.
    virtual void clearRange(int sheet, const CellRange &range) = 0;
    virtual void setFill(int sheet, const CellRange &range, TColor color) = 0;
    virtual void setFontColor(int sheet, const CellRange &range, TColor color) = 0;
    // The font of a whole row, its cells and those written into it later.
    virtual void setRowFont(int sheet, int32_t row, TColor color, bool bold) = 0;
    // The number format of the range's cells, as a format code ("[hh]:mm:ss.000"); their
    // other formats stay.
    virtual void setNumberFormat(int sheet, const CellRange &range, const QString &code) = 0;
    // Width in characters of the standard font, as the spreadsheet measures columns.
    virtual void setColumnWidth(int sheet, int32_t column, double width) = 0;
    // Widens the column to that width when it is narrower (the sheet's standard width
    // counting for a column without one of its own), as the spreadsheet program widens a
    // column for a time typed into it; a wider column stays as the template has it.
    virtual void widenColumn(int sheet, int32_t column, double width) = 0;

    // Brings the workbook up to date with its file when that changed since it was opened or
    // last saved (the user edited it), and drops the writes not saved; sheet positions may
    // move. A no-op in memory.
    virtual void reload() = 0;
    // Writes every change since the last save; the file is replaced only once complete.
    virtual void save() = 0;
};

// Opens an .xlsx workbook (the spreadsheet format of zipped XML parts). .xls, .ods and files
// that are not a sound package are refused with a WorkbookError and left untouched.
std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString &fileName);

// A workbook in memory with the given sheets, for tests and writers that build before a file
// is chosen.
std::unique_ptr<Workbook> MakeMemoryWorkbook(const QStringList &sheetNames);

// A number as cellText() shows it: the shortest text that reads back as the same double.
QString WorkbookNumberText(double value);

// The text as a workbook can hold it: the characters XML forbids left out.
QString WorkbookText(const QString &text);

// Checks a cell position and throws a WorkbookError naming it when it lies outside the sheet.
void CheckCell(int32_t row, int32_t column);
void CheckRange(const CellRange &range);
// Checks a new sheet's name against the spreadsheet's rules and the names already there.
void CheckNewSheetName(const QString &name, const QStringList &existing);

} // namespace vantrel
