/*
 * Records workbook changes as a list and later replays them in the same order, so a later write to
 * a cell follows an earlier one. The CellOperations methods only append entries and touch no
 * workbook; time and name append several for one value. ApplyCellOperations then finds each sheet,
 * hands every operation it can place to applyOne, and saves at the end. Errors of the workbook end
 * up in the result, after which its memory is read afresh from the file. The functions after it
 * turn times, texts and cell names into what the writers need.
 */
#include "analysis/exchange/cellops.h"

#include "common/textutils.h"
#include "model/competitor.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Spreadsheets count time in days, so 90.541 seconds is stored as about 0.00104793.
constexpr double CellOpsSecondsPerDay = 86400;

} // namespace

// Creates nothing if the workbook already has a sheet of that name. It must come before the writes
// to a new sheet, since those are skipped while the name is not found.
void CellOperations::addSheet(const QString &sheet)
{
    CellOperation op;
    op.kind = CellOperation::Kind::AddSheet;
    op.sheet = sheet;
    m_operations.push_back(std::move(op));
}

// The braces fill CellOperation by position: kind, sheet, range, number, text, color, bold.
// Reordering its members would break this and the methods below; onlyOverBlankOrDash keeps its
// default.
void CellOperations::number(const QString &sheet, int32_t row, int32_t column, double value)
{
    m_operations.push_back(
        {CellOperation::Kind::Number, sheet, CellRange::cell(row, column), value, {}, 0, false});
}

void CellOperations::text(const QString &sheet, int32_t row, int32_t column, const QString &text)
{
    m_operations.push_back(
        {CellOperation::Kind::Text, sheet, CellRange::cell(row, column), 0, text, 0, false});
}

void CellOperations::formula(
    const QString &sheet, int32_t row, int32_t column, const QString &formula)
{
    m_operations.push_back(
        {CellOperation::Kind::Formula, sheet, CellRange::cell(row, column), 0, formula, 0, false});
}

void CellOperations::clear(const QString &sheet, const CellRange &range)
{
    m_operations.push_back({CellOperation::Kind::Clear, sheet, range, 0, {}, 0, false});
}

void CellOperations::fill(const QString &sheet, const CellRange &range, TColor color)
{
    m_operations.push_back({CellOperation::Kind::Fill, sheet, range, 0, {}, color, false});
}

void CellOperations::fontColor(const QString &sheet, const CellRange &range, TColor color)
{
    m_operations.push_back({CellOperation::Kind::FontColor, sheet, range, 0, {}, color, false});
}

// Column 1 only completes the range, as applyOne reads just the row.
void CellOperations::rowFont(const QString &sheet, int32_t row, TColor color, bool bold)
{
    m_operations.push_back(
        {CellOperation::Kind::RowFont, sheet, CellRange::cell(row, 1), 0, {}, color, bold});
}

void CellOperations::columnWidth(const QString &sheet, int32_t column, double width)
{
    m_operations.push_back(
        {CellOperation::Kind::ColumnWidth, sheet, CellRange::cell(1, column), width, {}, 0, false});
}

void CellOperations::numberFormat(const QString &sheet, const CellRange &range, const QString &code)
{
    m_operations.push_back({CellOperation::Kind::NumberFormat, sheet, range, 0, code, 0, false});
}

void CellOperations::time(
    const QString &sheet, int32_t row, int32_t column, double seconds, int32_t decimals)
{
    // The clamp bounds both the power of ten and the zeros in the format. With 3 decimals, 90.5412
    // becomes 90541 after scaling and rounding, then 90.541, and only then a part of a day.
    decimals = std::clamp(decimals, 0, 9);
    const double scale = std::pow(10.0, decimals);
    number(sheet, row, column, std::nearbyint(seconds * scale) / scale / CellOpsSecondsPerDay);
    numberFormat(sheet, CellRange::cell(row, column), TimeNumberFormat(decimals));
    // "00:01:30.541": two digits of hours on (more past 99 hours), and a character's margin.
    const double hours = std::floor(std::fabs(seconds) / 3600);
    // 250 hours has a logarithm of about 2.4 and so gets 3 digits. Below 100 hours with 3 decimals
    // the width is 2 + 6 for ":mm:ss" + 4 for the point and decimals + 1 = 13.
    const int hourDigits = hours >= 100 ? int(std::log10(hours)) + 1 : 2;
    widenColumn(sheet, column, hourDigits + 6 + (decimals > 0 ? decimals + 1 : 0) + 1);
}

void CellOperations::widenColumn(const QString &sheet, int32_t column, double width)
{
    m_operations.push_back(
        {CellOperation::Kind::WidenColumn, sheet, CellRange::cell(1, column), width, {}, 0, false});
}

void CellOperations::name(const QString &sheet, int32_t row, int32_t column, const QString &text)
{
    // The parameter hides the method of the same name, hence this->.
    this->text(sheet, row, column, text);
    // Letters run wider than the digits a column's width counts.
    widenColumn(sheet, column, std::ceil(text.size() * 1.2) + 1);
}

void CellOperations::numberOrText(
    const QString &sheet, int32_t row, int32_t column, const QString &text)
{
    // Digits are enough to make a number, so "007" goes in as 7. Use text() where leading zeros
    // matter.
    if (const std::optional<double> value = SpreadsheetNumber(text))
        number(sheet, row, column, *value);
    else
        this->text(sheet, row, column, text);
}

void CellOperations::reserveMore(size_t count)
{
    // With 900 operations in a capacity of 1000, asking for 200 more reserves 1500 rather than
    // 1100, so repeated small requests don't each move the list.
    const size_t needed = m_operations.size() + count;
    if (needed > m_operations.capacity())
        m_operations.reserve(std::max(needed, m_operations.capacity() * 3 / 2));
}

// Marks the newest operation only, so call it straight after number, text or another method that
// appends one. After time or name the newest entry is the column width.
void CellOperations::onlyOverBlankOrDash()
{
    if (!m_operations.empty())
        m_operations.back().onlyOverBlankOrDash = true;
}

namespace {

void applyOne(Workbook &book, int sheet, const CellOperation &op)
{
    const CellRange &r = op.range;
    switch (op.kind) {
    // The sheet was already found or created while its index was looked up, so nothing is left to
    // do.
    case CellOperation::Kind::AddSheet:
        break;
    case CellOperation::Kind::Number:
        book.writeNumber(sheet, r.firstRow, r.firstColumn, op.number);
        break;
    case CellOperation::Kind::Text:
        book.writeText(sheet, r.firstRow, r.firstColumn, op.text);
        break;
    case CellOperation::Kind::Formula:
        book.writeFormula(sheet, r.firstRow, r.firstColumn, op.text);
        break;
    case CellOperation::Kind::Clear:
        book.clearRange(sheet, r);
        break;
    case CellOperation::Kind::Fill:
        book.setFill(sheet, r, op.color);
        break;
    case CellOperation::Kind::FontColor:
        book.setFontColor(sheet, r, op.color);
        break;
    case CellOperation::Kind::RowFont:
        book.setRowFont(sheet, r.firstRow, op.color, op.bold);
        break;
    case CellOperation::Kind::ColumnWidth:
        book.setColumnWidth(sheet, r.firstColumn, op.number);
        break;
    case CellOperation::Kind::NumberFormat:
        book.setNumberFormat(sheet, r, op.text);
        break;
    case CellOperation::Kind::WidenColumn:
        book.widenColumn(sheet, r.firstColumn, op.number);
        break;
    }
}

} // namespace

CellWriteResult ApplyCellOperations(Workbook &workbook, const CellOperations &operations,
    const CellWriteProgress &progress, CellRefusal refusal)
{
    CellWriteResult result;
    const std::vector<CellOperation> &ops = operations.operations();
    const qint64 total = qint64(ops.size());
    try {
        // Inside the try, so a file that can't be read is reported in result.error like a refused
        // write.
        workbook.reload();
        std::map<QString, int> sheets; // by the name as the operations spell it
        for (qint64 i = 0; i < total; ++i) {
            // Asked before the first operation and then at every 256th, which keeps the cost of
            // the callback low.
            if (progress && i % 256 == 0 && !progress(i, total)) {
                result.cancelled = true;
                workbook.reload(); // nothing of the run stays behind in memory
                return result;
            }
            const CellOperation &op = ops[size_t(i)];
            auto found = sheets.find(op.sheet);
            // A name that was not found is looked up again each time, because an AddSheet further
            // on may create it.
            if (found == sheets.end() || found->second < 0) {
                int index = workbook.sheetIndex(op.sheet);
                if (index < 0 && op.kind == CellOperation::Kind::AddSheet)
                    index = workbook.addSheet(op.sheet);
                found = sheets.insert_or_assign(op.sheet, index).first;
            }
            if (found->second < 0) {
                if (!result.missingSheets.contains(op.sheet))
                    result.missingSheets << op.sheet;
                continue;
            }
            if (op.onlyOverBlankOrDash) {
                // Read when its turn comes, so a value written earlier in this run also blocks the
                // write. A skipped operation doesn't count as applied.
                const QString held
                    = workbook.cellText(found->second, op.range.firstRow, op.range.firstColumn);
                if (!held.isEmpty() && held != u"-")
                    continue;
            }
            try {
                applyOne(workbook, found->second, op);
            } catch (const WorkbookError &) {
                // Only a save of the writes before it makes them count as written.
                if (refusal == CellRefusal::SaveApplied && result.applied > 0) {
                    // If this save throws, failedAt stays -1 and the outer handler reports the
                    // save's error instead of the refusal.
                    workbook.save();
                    result.failedAt = i;
                }
                // The outer handler reloads the workbook, which under DropRun discards the
                // operations already applied in memory.
                throw;
            }
            ++result.applied;
        }
        // The last chance to cancel, while the file is still untouched.
        if (progress && !progress(total, total)) {
            result.cancelled = true;
            workbook.reload();
            return result;
        }
        workbook.save();
    } catch (const WorkbookError &error) {
        // result.applied keeps its count here although the writes may be lost, so callers should
        // check saved() and failedAt with it.
        result.error = error.reason();
        try {
            workbook.reload();
        } catch (const WorkbookError &) {
            // The file went bad meanwhile; the next run reports it.
        }
    }
    return result;
}

double WorkbookSeconds(int64_t time, int32_t timeUnit)
{
    // A unit of 0 or less counts as 1, which keeps the divisor at 1000 or more.
    return double(time) / (1000.0 * double(std::max(timeUnit, 1)));
}

std::optional<double> SpreadsheetNumber(const QString &text)
{
    static const QRegularExpression decimal(
        u"^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?$"_s);
    QString plain = text.trimmed();
    const QString separator = QLocale().decimalPoint();
    // Where the locale uses a comma, "90,997" becomes "90.997". A text that already has a point is
    // left alone, so "1.234,5" fails the pattern and stays text.
    if (separator != u"."_s && !plain.contains(u'.'))
        plain.replace(separator, u"."_s);
    if (!decimal.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain.startsWith(u'+') ? plain.mid(1) : plain, &ok);
    // "1e999" fits the pattern but is too large for a double, so it is no number either.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString TimeNumberFormat(int32_t decimals)
{
    return decimals > 0 ? u"[hh]:mm:ss."_s + QString(decimals, u'0') : u"[hh]:mm:ss"_s;
}

CellPosition CellOfText(const QString &text)
{
    try {
        return {CellRefToRow(text), ColumnLettersToNumber(text)};
    } catch (const std::exception &) {
        // The row is worked out again and kept; only the column falls back to 0.
        return {CellRefToRow(text), 0}; // more letters than any column has
    }
}

QString TeamCarCaption(const TCompetitorInfo &teamCar)
{
    if (teamCar.Number.isEmpty())
        return u"Enabled (TeamCar not selected)"_s;
    // The lap is named only when at least one is counted and the list has at least that many
    // entries.
    if (teamCar.Laps > 0 && teamCar.LapList.length() >= teamCar.Laps)
        return u"Enabled for TeamCar #"_s + teamCar.Number + u" Lap "_s
            + QString::number(teamCar.Laps);
    return u"Enabled for TeamCar #"_s + teamCar.Number + u" No Lap data"_s;
}

} // namespace vantrel
