#pragma once

#include "analysis/results/gridstyle.h"
#include "analysis/results/heatmap.h"
#include "analysis/splitanalysis/splitanalysis.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The fastest-splits window's grid: the cells (texts and styles) filled from the computed
// FastestSplitsTable, the column widths and hiding, the sort field of a header double click,
// the car of a cell and the hint of a best section. Pure functions; the functions that take the
// model expect the caller to hold InputLock. The window hands the cells to its model and paints
// them without the lock.

// What the grid reads besides the table: the window's popup checks and the main window's
// display settings, copied at each fill.
struct FastestSplitsGridOptions
{
    // The window's popup items.
    bool HideDeltas = false;
    bool HideSectionRank = false;
    bool HideSectionTimes = false;
    bool IncludeLap = false;
    bool IncludeElapsedTime = false;
    bool IncludeTOD = false;
    bool Engine = true;
    bool StandardSections = true;
    bool IntermediateSections = false;
    bool LogicalSections = false;
    bool SpeedTraps = false;
    bool PitSections = false;
    bool CustomSections = false;
    bool SortByIndividualSections = false;
    SplitsReference Reference = SplitsReference::Optimal;
    bool AverageTimes = false;
    bool ShowSpeed = false;
    bool CarColorRows = false;
    bool HeatMap = false;
    bool UseDatabase = false;

    // The main window's settings.
    int32_t ReportDigits = 4;
    bool ShowMinutes = true;
    bool DeltaPercentage = false;
    bool ExcludeOtherClasses = false;
    // Title, shade, team-car colours and fonts, the grid's own colours and the alias option;
    // its ShadeRows and CarColorRows are not read (the popup's Car Color Rows counts).
    GridStyleOptions Grid;
    TColor SessionBestColor = 65280;
    ArrayOfHeatMap HeatMapBands;
    QString CompareCarNumber;
};

// The header the computation wrote and where the sections start.
struct FastestSplitsLayout
{
    QStringList Header;
    int32_t FirstSectionColumn = 7;
    int32_t ColumnsPerSection = 6;
    bool SortByIndividualSections = false;

    // The first column of the section block that holds column; column itself before the
    // sections.
    int32_t blockStart(int32_t column) const;
};

struct FastestSplitsGrid
{
    // Data row 0 is the grid's first row under the titles; titles are the header.
    CellTable Cells;
    // A section of the track has no field in the table (it came after the build): the fill
    // stopped there and the window builds the table anew.
    bool SectionMissing = false;
    int32_t P1Index = -1; // in ViewCompetitors, -1 none
    int32_t CompareCarIndex = -1;
};

// Fills the grid from the table's rows in order (indexes into table.Rows). Every cell the fill
// does not write is empty; with no row the grid keeps one empty data row.
FastestSplitsGrid FastestSplitsCells(const SessionModel &model, const FastestSplitsTable &table,
    const std::vector<int32_t> &order, const FastestSplitsLayout &layout,
    const FastestSplitsGridOptions &options);

// Per header column, the track section its title names (FindSectionIndex); an empty Name for
// none. The width rules read it.
std::vector<FastestSplitsSection> TitleSections(
    const SessionModel &model, const QStringList &header);

// The widths of the sample texts, each with its 4 pixels added, in the grid's font.
struct SampleTextWidths
{
    int Position = 0; // "XX"
    int Theoretical = 0; // "000.0000"
    int Driver = 0; // 16 "X"
    int Clock = 0; // "00:00:00.0000"
    int Short = 0; // "000"
    int Other = 0; // "000.000"
};

// The column widths after the width and hiding rules; 0 hides a column. current holds the
// widths now (0 for a hidden column); a column of width 0, or every column with resetAll, starts
// from its sample width. titleSections as TitleSections gives them for layout.Header.
std::vector<int> FastestSplitsColumnWidths(const FastestSplitsLayout &layout,
    const std::vector<FastestSplitsSection> &titleSections, const std::vector<int> &current,
    bool resetAll, const FastestSplitsGridOptions &options, const SampleTextWidths &samples);

// The table field a header double click on column sorts by: "Rank", "No", "Driver", "LapTime",
// the field of the block's section or "Engine"; empty when the click sorts nothing (columns 0
// and 6, the sorted-by-sections layout, a title of no field).
QString FastestSplitsSortField(
    const FastestSplitsTable &table, const FastestSplitsLayout &layout, int32_t column);

// A double click on the same field again turns the order round; a new field becomes the first
// key and the one before the second.
void ToggleSortField(QString &sortField, QString &previousSortField, const QString &field);

// The car number (trimmed) of a data cell: column 2 of its row, or in the sorted-by-sections
// layout the block's "Nr" column.
QString FastestSplitsCarAt(
    const CellTable &cells, const FastestSplitsLayout &layout, int32_t dataRow, int32_t column);

// The hint of the grid cell at (row, column), grid rows counting the title row as 0: the car,
// the best section's time with the lap, elapsed time and time of day it was set at, CR LF
// between the lines. Empty (hints off) outside the data cells, without a car or section, for a
// section in which the car has no best time, and with Average Times or Use Database.
QString FastestSplitsHint(const SessionModel &model, const CellTable &cells,
    const FastestSplitsLayout &layout, const FastestSplitsGridOptions &options, int32_t row,
    int32_t column);

} // namespace vantrel
