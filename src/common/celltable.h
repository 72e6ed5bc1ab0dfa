#pragma once

#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

// What one refresh of a grid produces: per cell the stored text and how to paint it. The text
// keeps the one-letter marks the formatters put in front ("*", "**", "+", "-", "K", "C", ...):
// copy, CSV and print read it. The style is worked out in the same refresh, under the session
// lock, so painting never reads the session model. Plain values; any thread.

enum class CellAlign : uint8_t { Left, Centre, Right };

// A symbol painted after the text in the cell's top-left box (a square of the row's height less
// 4 pixels, 2 pixels in), or a sort mark at the right edge of a title.
enum class CellSymbol : uint8_t {
    None,
    Circle, // filled with SymbolFill, outlined in black
    Arrow, // an upward arrow filled with SymbolFill, outlined in black
    Square, // filled with SymbolFill, outlined in black
    SortAscending, // an outlined triangle pointing up, at the title's right edge
    SortDescending, // pointing down
};

struct CellStyle
{
    // The text painted in the cell: the stored text with its marks removed.
    QString DrawnText;
    // Stored colour values ($00BBGGRR or a system colour); the delegate converts them.
    TColor Background = Colors::SysWindow;
    TColor Font = Colors::SysWindowText;
    bool Bold = false;
    bool Italic = false;
    // Points added to the grid font's size (the team car's row grows).
    int8_t SizeStep = 0;
    CellAlign Align = CellAlign::Right;
    // A one-pixel rectangle in the pen colour around the cell.
    bool Frame = false;
    // An outline drawn inside the cell (the pit mark), width 0 for none.
    int8_t OutlineWidth = 0;
    TColor Outline = Colors::Black;
    // A bar along the bottom edge (a value that has just arrived), height 0 for none.
    int8_t BarHeight = 0;
    TColor Bar = Colors::Blue;
    // A black line two pixels wide along the top edge (a lapped car), drawn over the text.
    bool TopLine = false;
    // A silver one-pixel line down the cell's last pixel column, painted last.
    bool RightEdge = false;
    // A picture drawn over the cell (a logo, a gauge); empty for none. The window's image source
    // resolves it; the text stays as it is for copies.
    QString Image;
    CellSymbol Symbol = CellSymbol::None;
    TColor SymbolFill = Colors::Black;
    // A blue circle with a white "P" in the symbol box (a car in the pit), over any symbol.
    bool PitCircle = false;

    friend bool operator==(const CellStyle &, const CellStyle &) = default;
};

struct GridCell
{
    QString Text;
    CellStyle Style;

    friend bool operator==(const GridCell &, const GridCell &) = default;
};

// Row-major table of cells with a title row kept apart (data row 0 is the first row under the
// titles): titles are the column codes (the results grid) or the column titles (the section
// grids), and their cells hold the painted title.
class CellTable
{
public:
    CellTable() = default;
    CellTable(int32_t rows, int32_t columns)
        : m_rows(rows < 0 ? 0 : rows)
        , m_columns(columns < 0 ? 0 : columns)
        , m_cells(size_t(m_rows) * size_t(m_columns))
        , m_titles(size_t(m_columns))
    {
    }

    int32_t rowCount() const { return m_rows; }
    int32_t columnCount() const { return m_columns; }

    GridCell &at(int32_t row, int32_t column) { return m_cells[index(row, column)]; }
    const GridCell &at(int32_t row, int32_t column) const { return m_cells[index(row, column)]; }

    // The title row: Text is the code or title, Style what the title rule paints.
    GridCell &title(int32_t column) { return m_titles[size_t(column)]; }
    const GridCell &title(int32_t column) const { return m_titles[size_t(column)]; }

    // Grows or shrinks the data rows; new rows are empty cells, kept rows keep their cells.
    void setRowCount(int32_t rows)
    {
        m_rows = rows < 0 ? 0 : rows;
        m_cells.resize(size_t(m_rows) * size_t(m_columns));
    }

    friend bool operator==(const CellTable &, const CellTable &) = default;

private:
    size_t index(int32_t row, int32_t column) const
    {
        return size_t(row) * size_t(m_columns) + size_t(column);
    }

    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::vector<GridCell> m_cells;
    std::vector<GridCell> m_titles;
};

} // namespace vantrel
