/*
 * Holds the rules for cell positions, sheet names and cell text, and a Workbook that keeps its
 * sheets in memory. Writes and formatting of cells go through cellAt, which checks the position
 * and creates a missing cell, while reads look a cell up without creating it. Row fonts are stored
 * beside the cells so that cells created later still take them. Rows and columns count from 1,
 * sheet indexes from 0.
 */
#include "platform/workbook.h"

#include "platform/memoryworkbook.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both "A1+1" and "=A1+1" give "=A1+1".
QString memoryFormulaText(const QString &formula)
{
    return formula.startsWith(u'=') ? formula : u'=' + formula;
}

} // namespace

QString WorkbookNumberText(double value)
{
    // The shortest text that reads back as the same double, as the spreadsheet shows it.
    char buffer[32];
    // The longest shortest-form double takes 24 characters, so the buffer suffices. to_chars
    // ignores the locale and writes no terminating zero, hence the explicit length below.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

QString WorkbookText(const QString &text)
{
    // XML 1.0 admits tab, line feed, carriage return and every character from U+0020 on,
    // except lone surrogates and U+FFFE, U+FFFF; a reader refuses a file with any other.
    const auto keptAt = [&](qsizetype i) {
        const char16_t c = text.at(i).unicode();
        // Each half of a surrogate pair is judged by its neighbour in the source text, not in the
        // filtered result, so removing a character between two lone halves cannot join them into a
        // pair.
        if (QChar::isHighSurrogate(c))
            return i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
        if (QChar::isLowSurrogate(c))
            return i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xFFFE);
    };
    qsizetype first = 0;
    while (first < text.size() && keptAt(first))
        ++first;
    // Text with nothing to remove is returned as it is, without building a second string.
    if (first == text.size())
        return text;
    QString kept = text.left(first);
    // The character at first is already known to be refused. For "a", U+0001, "b", first is 1,
    // kept starts as "a" and the loop adds "b".
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (keptAt(i))
            kept += text.at(i);
    }
    return kept;
}

// The reason is held as UTF-8 in the base class, and reason() converts it back, so characters
// beyond ASCII survive.
WorkbookError::WorkbookError(const QString &reason)
    : std::runtime_error(reason.toStdString())
{ }

QString WorkbookError::reason() const
{
    return QString::fromStdString(what());
}

int Workbook::sheetIndex(const QString &name) const
{
    const QStringList names = sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void CheckCell(int32_t row, int32_t column)
{
    if (row < 1 || row > WorkbookMaxRows || column < 1 || column > WorkbookMaxColumns)
        throw WorkbookError(u"There is no cell at row %1, column %2."_s.arg(row).arg(column));
}

// Both corners must be real cells and in order. Equal corners make a range of one cell; rows 3 to
// 2 are refused.
void CheckRange(const CellRange &range)
{
    CheckCell(range.firstRow, range.firstColumn);
    CheckCell(range.lastRow, range.lastColumn);
    if (range.lastRow < range.firstRow || range.lastColumn < range.firstColumn)
        throw WorkbookError(u"The cell range is empty."_s);
}

void CheckNewSheetName(const QString &name, const QStringList &existing)
{
    // The length limit counts UTF-16 units, and an apostrophe is refused only at either end.
    static const QString forbidden = u"[]:*?/\\"_s;
    bool bad = name.trimmed().isEmpty() || name.size() > 31 || name.startsWith(u'\'')
        || name.endsWith(u'\'');
    for (const QChar c : name)
        bad = bad || forbidden.contains(c) || c.unicode() < 32;
    // A name must pass through WorkbookText unchanged, which also refuses lone surrogates. The
    // loop above is still needed for tab and line breaks, which WorkbookText keeps.
    bad = bad || WorkbookText(name) != name;
    if (bad)
        throw WorkbookError(u"\"%1\" cannot name a sheet."_s.arg(name));
    // Case is ignored, as in sheetIndex: "Data" and "DATA" would be indistinguishable there.
    for (const QString &taken : existing) {
        if (taken.compare(name, Qt::CaseInsensitive) == 0)
            throw WorkbookError(u"The workbook already has a sheet %1."_s.arg(name));
    }
}

std::unique_ptr<Workbook> MakeMemoryWorkbook(const QStringList &sheetNames)
{
    return std::make_unique<MemoryWorkbook>(sheetNames);
}

MemoryWorkbook::MemoryWorkbook(const QStringList &sheetNames)
{
    for (const QString &name : sheetNames)
        m_sheets.push_back(Sheet {name, {}, {}, {}});
}

QStringList MemoryWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &sheet : m_sheets)
        names << sheet.name;
    return names;
}

// The sheet is appended, so the indexes of earlier sheets stay as they were.
int MemoryWorkbook::addSheet(const QString &name)
{
    CheckNewSheetName(name, sheetNames());
    m_sheets.push_back(Sheet {name, {}, {}, {}});
    return int(m_sheets.size()) - 1;
}

MemoryWorkbook::Sheet &MemoryWorkbook::sheetAt(int sheet)
{
    // The index counts from 0 but the message from 1: index 2 is reported as sheet 3.
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw WorkbookError(u"The workbook has no sheet %1."_s.arg(sheet + 1));
    return m_sheets[size_t(sheet)];
}

const MemoryWorkbook::Sheet &MemoryWorkbook::sheetAt(int sheet) const
{
    // Reuses the bounds check of the other overload; the cast drops const only for a lookup that
    // changes nothing.
    return const_cast<MemoryWorkbook *>(this)->sheetAt(sheet);
}

MemoryWorkbook::Cell &MemoryWorkbook::cellAt(int sheet, int32_t row, int32_t column)
{
    CheckCell(row, column);
    Sheet &s = sheetAt(sheet);
    const auto found = s.cells.find({row, column});
    if (found != s.cells.end())
        return found->second;
    // Only a new cell takes the row's font here; existing cells received it when setRowFont ran.
    Cell &cell = s.cells[{row, column}];
    if (const auto font = s.rowFonts.find(row); font != s.rowFonts.end()) {
        cell.fontColor = font->second.color;
        cell.bold = font->second.bold;
    }
    return cell;
}

void MemoryWorkbook::writeNumber(int sheet, int32_t row, int32_t column, double value)
{
    Cell &cell = cellAt(sheet, row, column);
    // Infinity and NaN leave an empty text. As in the other write methods, the cell's fill, font
    // and number format stay.
    cell.text = std::isfinite(value) ? WorkbookNumberText(value) : QString();
    cell.isText = false;
}

void MemoryWorkbook::writeText(int sheet, int32_t row, int32_t column, const QString &text)
{
    Cell &cell = cellAt(sheet, row, column);
    cell.text = WorkbookText(text);
    cell.isText = true;
}

void MemoryWorkbook::writeFormula(int sheet, int32_t row, int32_t column, const QString &formula)
{
    Cell &cell = cellAt(sheet, row, column);
    // The formula is stored, not evaluated, so cellText returns its text rather than a result.
    cell.text = memoryFormulaText(formula);
    cell.isText = false;
}

QString MemoryWorkbook::cellText(int sheet, int32_t row, int32_t column) const
{
    const Cell *found = cell(sheet, row, column);
    return found ? found->text : QString();
}

void MemoryWorkbook::clearRange(int sheet, const CellRange &range)
{
    CheckRange(range);
    Sheet &s = sheetAt(sheet);
    // Whole cells go, with their formatting. The row's font is kept apart, so a cell written here
    // later takes it again.
    std::erase_if(s.cells, [&](const auto &entry) {
        const auto [row, column] = entry.first;
        return row >= range.firstRow && row <= range.lastRow && column >= range.firstColumn
            && column <= range.lastColumn;
    });
}

void MemoryWorkbook::setFill(int sheet, const CellRange &range, TColor color)
{
    CheckRange(range);
    // Formatting creates the cells it touches: 100 rows by 10 columns make 1,000 entries, even if
    // nothing is written to them.
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
            cellAt(sheet, r, c).fill = resolveSystemColor(color);
}

void MemoryWorkbook::setFontColor(int sheet, const CellRange &range, TColor color)
{
    CheckRange(range);
    // Changes only the cells, not the stored row font, so a later setRowFont on the same row
    // replaces this colour.
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
            cellAt(sheet, r, c).fontColor = resolveSystemColor(color);
}

void MemoryWorkbook::setRowFont(int sheet, int32_t row, TColor color, bool bold)
{
    // Column 1 always exists, so this checks the row alone.
    CheckCell(row, 1);
    Sheet &s = sheetAt(sheet);
    color = resolveSystemColor(color);
    // The stored font serves cells created later; the loop below brings the existing ones in line,
    // overriding colours set on them before.
    s.rowFonts[row] = RowFont {color, bold};
    for (auto &[position, cell] : s.cells) {
        if (position.first == row) {
            cell.fontColor = color;
            cell.bold = bold;
        }
    }
}

void MemoryWorkbook::setNumberFormat(int sheet, const CellRange &range, const QString &code)
{
    CheckRange(range);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
            cellAt(sheet, r, c).numberFormat = code;
}

void MemoryWorkbook::setColumnWidth(int sheet, int32_t column, double width)
{
    CheckCell(1, column);
    sheetAt(sheet).widths[column] = width;
}

void MemoryWorkbook::widenColumn(int sheet, int32_t column, double width)
{
    CheckCell(1, column);
    constexpr double StandardWidth = 8.43; // the spreadsheet program's, in characters
    // The standard width goes in only when the column has none. An unset column asked for 5 holds
    // 8.43; asked for 12 it holds 12, and a later 10 leaves it at 12.
    double &held = sheetAt(sheet).widths.try_emplace(column, StandardWidth).first->second;
    held = std::max(held, width);
}

const MemoryWorkbook::Cell *MemoryWorkbook::cell(int sheet, int32_t row, int32_t column) const
{
    // The position is not checked: one outside the sheet gives null, just like a cell never
    // written, while a bad sheet index throws.
    const Sheet &s = sheetAt(sheet);
    const auto found = s.cells.find({row, column});
    return found == s.cells.end() ? nullptr : &found->second;
}

std::optional<MemoryWorkbook::RowFont> MemoryWorkbook::rowFont(int sheet, int32_t row) const
{
    const Sheet &s = sheetAt(sheet);
    const auto found = s.rowFonts.find(row);
    // No value means that setRowFont was never called for the row, whatever fonts its cells have.
    return found == s.rowFonts.end() ? std::nullopt : std::optional(found->second);
}

std::optional<double> MemoryWorkbook::columnWidth(int sheet, int32_t column) const
{
    const Sheet &s = sheetAt(sheet);
    const auto found = s.widths.find(column);
    return found == s.widths.end() ? std::nullopt : std::optional(found->second);
}

void MemoryWorkbook::renameSheet(int sheet, const QString &name)
{
    sheetAt(sheet).name = name;
}

} // namespace vantrel
