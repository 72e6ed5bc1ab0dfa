#pragma once

#include "platform/workbook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

struct TCompetitorInfo;

// One change to a workbook, its sheet named by text: writers build a list of these while they
// hold InputLock, and ApplyCellOperations carries them out afterwards without it.
struct CellOperation
{
    enum class Kind {
        AddSheet,
        Number,
        Text,
        Formula,
        Clear,
        Fill,
        FontColor,
        RowFont,
        ColumnWidth,
        NumberFormat,
        WidenColumn
    };
    Kind kind = Kind::Number;
    QString sheet;
    CellRange range; // the cell, the range, the row (firstRow) or the column (firstColumn)
    double number = 0; // the value or the column width
    QString text; // the text, the formula or the number format code
    TColor color = 0;
    bool bold = false;
    // A value written only where the cell is empty or holds "-", as the sheet stands then.
    bool onlyOverBlankOrDash = false;
};

// Builds a run of writes. Positions are 1-based as the spreadsheet counts them.
class CellOperations
{
public:
    void addSheet(const QString &sheet);
    void number(const QString &sheet, int32_t row, int32_t column, double value);
    void text(const QString &sheet, int32_t row, int32_t column, const QString &text);
    void formula(const QString &sheet, int32_t row, int32_t column, const QString &formula);
    void clear(const QString &sheet, const CellRange &range);
    void fill(const QString &sheet, const CellRange &range, TColor color);
    void fontColor(const QString &sheet, const CellRange &range, TColor color);
    void rowFont(const QString &sheet, int32_t row, TColor color, bool bold);
    void columnWidth(const QString &sheet, int32_t column, double width);
    void numberFormat(const QString &sheet, const CellRange &range, const QString &code);
    // The column at least that wide, so a value written into it shows whole.
    void widenColumn(const QString &sheet, int32_t column, double width);
    // A text that is a name: the column is widened to show it whole.
    void name(const QString &sheet, int32_t row, int32_t column, const QString &text);
    // A time of that many seconds as the spreadsheet program makes of its text typed into a
    // cell: a number of days, rounded as the text with `decimals` would be, in the time format
    // TimeNumberFormat(decimals), so that sums and averages over it work; the column is widened
    // to show it whole. Three operations.
    void time(const QString &sheet, int32_t row, int32_t column, double seconds, int32_t decimals);
    // A text the spreadsheet program would read as a number ("90.9970", "-1.5") goes in as that
    // number; any other as a text.
    void numberOrText(const QString &sheet, int32_t row, int32_t column, const QString &text);
    // The last value added goes in only over an empty cell or one holding "-".
    void onlyOverBlankOrDash();

    const std::vector<CellOperation> &operations() const { return m_operations; }
    bool isEmpty() const { return m_operations.empty(); }
    // Room for that many more operations, growing by at least half again, so that a writer
    // that knows its size ahead moves the run once instead of at every doubling.
    void reserveMore(size_t count);

private:
    std::vector<CellOperation> m_operations;
};

struct CellWriteResult
{
    int applied = 0;
    bool cancelled = false; // nothing was saved
    QStringList missingSheets; // sheets named by operations that the workbook no longer has
    QString error; // why the workbook refused a write or could not be saved; empty when saved
    qint64 failedAt = -1; // the refused operation when those before it were saved; else -1

    bool saved() const { return !cancelled && error.isEmpty(); }
};

// Return false to cancel.
using CellWriteProgress = std::function<bool(qint64 done, qint64 total)>;

// What a refused write leaves: nothing of the run (reports), or the operations before it saved
// (the team export, whose rows before the refusal stand on their own).
enum class CellRefusal { DropRun, SaveApplied };

// Brings the workbook up to date with its file, finds every sheet by its name at the time of
// writing (a name the workbook no longer has is reported, its operations skipped, and never
// taken for the sheet at the old position), applies the operations and saves once. A cancelled
// run saves nothing. Call without InputLock; the main thread or any one thread.
CellWriteResult ApplyCellOperations(Workbook &workbook, const CellOperations &operations,
    const CellWriteProgress &progress = {}, CellRefusal refusal = CellRefusal::DropRun);

// Seconds of a time in the model's units, divided once: 266730 at 10 units per millisecond is
// 26.673, not 26.673000000000002.
double WorkbookSeconds(int64_t time, int32_t timeUnit);

// The number a text reads as when it is a decimal number (a sign, digits, "." or the locale's
// decimal separator, an exponent), as the spreadsheet program reads a typed value.
std::optional<double> SpreadsheetNumber(const QString &text);

// The time format of the export's times: hours, minutes and seconds of two digits, and the
// decimals; the hours run on past 24 ("[hh]:mm:ss.000" for 3 decimals).
QString TimeNumberFormat(int32_t decimals);

// A cell named by its text ("B3", "aa10") as the team workbook's cell edits hold it: the column
// from every letter, the row from what follows the leading letters; 0 where there is none.
struct CellPosition
{
    int32_t row = 0;
    int32_t column = 0;
};
CellPosition CellOfText(const QString &text);

// The caption of the export window's "Enabled" box for the team car.
QString TeamCarCaption(const TCompetitorInfo &teamCar);

} // namespace vantrel
