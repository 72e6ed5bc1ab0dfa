#pragma once

#include <QString>

#include <cstdint>

class QTableView;

namespace vantrel {

class PrintCanvas;
struct PrintMargins;

// Printing of grids onto a page the caller has opened: the caller prints its
// page header, passes the position below it, and prints its footer and ends
// the job afterwards; the grid printer breaks pages itself, repeating the title
// line and the column titles on each new page. Both read the grid's model and
// column widths, never the screen, and leave the window as it is. Main thread.

// Prints a database grid's dataset (every record, visible columns in the
// order shown) from y = top (0: the top margin), in the grid's font or at
// fontSize points when that is above 0, shrunk when the columns are wider than
// the page. Column titles sit on yellow. Floats print empty for 0 (and for -1
// with blankMinusOne), as time texts for the fields "ElapsedTime" and "TOD" and,
// with floatsAsTimes, for every field whose name lacks "Speed", else with three
// decimals. An error while printing the records ends the printout with the
// message "Error Printing!".
void PrintDBGrid(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &title, int32_t top, int32_t fontSize, bool floatsAsTimes, int32_t decimals,
    bool blankMinusOne);

// Prints a string grid (title row and every row, visible columns in the order
// shown) from y = top (0: the top margin), scaled from screen to printer and
// shrunk to fit between the margins; starts on a new page when the whole grid
// would fit there but not below the caller's header. Each cell is filled with
// the model's background colour (Qt::BackgroundRole as a QColor, QBrush or
// stored colour value; black or none prints white), the header cells with the
// header's. Returns the y position below the last row; right, when given, receives the x
// position right of the widest row printed (the left margin for a grid without a model).
int32_t PrintStringGrid(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &title, int32_t top, int32_t fontSize, bool floatsAsTimes, int32_t decimals,
    bool blankMinusOne, int32_t *right = nullptr);

} // namespace vantrel
