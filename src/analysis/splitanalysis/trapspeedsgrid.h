#pragma once

#include "analysis/results/gridstyle.h"
#include "analysis/splitanalysis/trapspeeds.h"
#include "common/celltable.h"

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The trap-speed window's grid: the cells (texts and styles) filled from the computed
// TrapSpeedTable, the column widths and the sort of a header double click. Pure functions; the
// functions that take the model expect the caller to hold InputLock. The window hands the cells
// to its model and paints them without the lock.

// What the grid reads besides the table: the window's popup checks and the main window's
// display settings, copied at each fill.
struct TrapSpeedGridOptions
{
    bool IncludeLap = false;
    bool IncludeElapsedTime = false;
    bool IncludeTOD = false;
    bool CarColorRows = false;
    int32_t ReportDigits = 4;
    bool ShowMinutes = true;
    // Title, shade, team-car colours and fonts, the grid's own colours and the alias option;
    // its ShadeRows and CarColorRows are not read (the popup's Car Color Rows counts).
    GridStyleOptions Grid;
    TColor SessionBestColor = 65280;
};

struct TrapSpeedGrid
{
    // Data row 0 is the grid's first row under the titles; titles are the layout's header.
    CellTable Cells;
    // A shown trap has no field in the table: nothing was filled and the window builds the
    // table anew.
    bool TrapMissing = false;
};

// Fills the grid from the table's rows in order (indexes into table.Rows): the layout's columns,
// at least 5, and one empty data row when there is no row. Every cell the fill does not write is
// empty.
TrapSpeedGrid TrapSpeedCells(const SessionModel &model, const TrapSpeedTable &table,
    const std::vector<int32_t> &order, const TrapSpeedLayout &layout,
    const TrapSpeedGridOptions &options);

// The widths of the sample texts, each with its 4 pixels added, in the grid's font.
struct TrapSpeedSampleWidths
{
    int Default = 0; // "0000.0000"
    int Position = 0; // "XX"
    int Number = 0; // "XXXX"
    int Driver = 0; // 15 "X" and every text of the Driver column, the widest
    int BestTime = 0; // "0:00.0000"
    int Lap = 0; // "XXX"
    int Clock = 0; // "00:00:00.0000"
};

// The column widths for the header; 0 hides a column (the row key, and Lap, Elapsed and TOD
// unless their Include item is checked).
std::vector<int> TrapSpeedColumnWidths(const QStringList &header,
    const TrapSpeedGridOptions &options, const TrapSpeedSampleWidths &samples);

// A header double click on column: the field it sorts by ("Rank", "Nr", "Driver", "LapTime",
// "TopSpeed", a trap's name; "Rank" beyond the last group), then the order turns round on the
// same field, or a new field becomes the first key and the one before the second. False when the
// column sorts nothing (column 0).
bool TrapSpeedHeaderSort(const TrapSpeedTable &table, const TrapSpeedLayout &layout,
    TrapSpeedSort &sort, int32_t column);

} // namespace vantrel
