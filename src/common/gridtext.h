#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vantrel {

// The cell texts of a string grid, taken from its model by the shell, and the
// texts that the copy and CSV commands make of them. Pure functions; any thread.

// Row 0 holds the column titles; every row has columnCount() cells. A column
// whose visible flag is false is hidden (width 0 on screen).
struct TextGrid
{
    std::vector<QStringList> rows;
    std::vector<bool> visible;

    int columnCount() const { return int(visible.size()); }
    int rowCount() const { return int(rows.size()); }
    // The cell, or an empty text when the row is shorter than the grid.
    QString cell(int row, int column) const;
};

// Takes the status letters that grids append to times and numbers off a copied
// value ("1:23.456T" becomes "1:23.456"): unless the upper-cased column title
// is one of NAME, DRIVER, DIFF, GAP, STATUS, QSTATUS, CLASS, a cell that starts
// or ends with a digit loses the first "T", "W", "A", "X", "Y", "R", "*", "P",
// "K" and "C", in this order. Callers leave row 0 and column 0 alone.
QString StripGridMarks(const QString &columnTitle, const QString &cell);

// The grid as clipboard text: each visible cell followed by the separator
// unless its column is the grid's last one (so a hidden last column leaves a
// separator at the end of every line); hidden columns give nothing. An empty
// separator is a tab. Rows are joined by LF; nothing follows the last row.
QString GridCopyText(const TextGrid &grid, bool stripMarks, const QString &separator);

// The grid as CSV lines ended by CR LF: column 0 always (hidden or not), then a
// comma and the cell of each further visible column; cells go through
// CsvTextCell.
QString GridCsvText(const TextGrid &grid);

} // namespace vantrel
