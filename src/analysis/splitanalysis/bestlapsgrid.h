#pragma once

#include "analysis/results/gridstyle.h"
#include "analysis/results/heatmap.h"
#include "analysis/splitanalysis/bestlaps.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The best-lap window's grid: the column titles, the cells (texts and styles) filled from the
// computed FastestLapsTable, the column widths and the sort field of a title double click. Pure
// functions; those that take the model expect the caller to hold InputLock. The window hands
// the cells to its model and paints them without the lock.

// One section's three columns: time, delta and rank.
struct BestLapTriple
{
    int32_t Column = 0; // the time column
    int32_t TableSection = -1; // index in FastestLapsTable::Sections, -1 none
    int32_t Position = 0; // index in TrackData.SectionList at the titling
    QString Name;
    QString Type;
};

struct BestLapLayout
{
    QStringList Header; // column 0 (the hidden IDX) has no title
    bool SectionLayout = false; // the track has two or more standard sections
    std::vector<BestLapTriple> Triples;

    // The triple that holds column; null for a column of none.
    const BestLapTriple *tripleAt(int32_t column) const;
};

// The titles: without sections 16 columns from "P" to "Average"; with them the section triples
// (name, "Delta" or "Delta %", "R" and the name's second and third characters) and the lap's
// context from "Engine" to "TOD".
BestLapLayout BestLapColumnTitles(
    const SessionModel &model, const FastestLapsTable &table, bool showSpeed, bool deltaPercentage);

// "Delta" and "Delta %" swap when the main window's Delta % option no longer matches the titles.
// Returns true when it changed them.
bool RetitleBestLapDeltas(BestLapLayout &layout, bool deltaPercentage);

// What the grid reads besides the table: the popup's checks and the main window's settings.
struct BestLapGridOptions
{
    bool HideDeltas = false;
    bool HideSectionTimes = false;
    bool HideSectionRank = false;
    bool ShowSpeed = false;
    bool StandardSections = true;
    bool IntermediateSections = false;
    bool TrapSpeedSections = false;
    bool CustomSections = false;
    bool Engine = false;
    bool ShowByDrivers = false;
    bool CarColorRows = false;
    bool HeatMap = false;

    int32_t ReportDigits = 4;
    bool ShowMinutes = true;
    bool DeltaPercentage = false;
    bool ExcludeOtherClasses = false;
    // Title, shade, team-car colours and fonts, the grid's own colours and the alias option; its
    // ShadeRows and CarColorRows are not read (the popup's Car Color Rows counts).
    GridStyleOptions Grid;
    TColor SessionBestColor = 65280;
    ArrayOfHeatMap HeatMapBands;
};

struct BestLapGrid
{
    CellTable Cells; // data row 0 is the first row under the titles
    // A section of the track has no field or no columns (it came after the build): the fill
    // stopped there and the window builds the table anew.
    bool SectionMissing = false;
};

// Fills the grid from the table's rows in order (indexes into table.Rows), leaving out rows
// without a best time below 36,000,000. Every cell the fill does not write is empty; with no row
// the grid keeps one empty data row. reference is the computation's reference lap.
BestLapGrid BestLapCells(const SessionModel &model, const FastestLapsTable &table,
    const std::vector<int32_t> &order, const BestLapLayout &layout, const TLapTimes &reference,
    const BestLapGridOptions &options);

// The widths of the sample texts, each with its 4 pixels added, in the grid's font.
struct BestLapSampleWidths
{
    int Short = 0; // "000"
    int Points = 0; // "0000"
    int Tow = 0; // "00.0000"
    int Driver = 0; // 16 "X"
    int Engine = 0; // 10 "X"
    int Weather = 0; // "XXXXX"
    int Four = 0; // "XXXX"
    int Clock = 0; // "00:00:00.0000"
    int Time = 0; // "000.0000"
    int Delta = 0; // "000.000"
};

// The column widths; 0 hides a column.
std::vector<int> BestLapColumnWidths(const BestLapLayout &layout, const BestLapGridOptions &options,
    const BestLapSampleWidths &samples);

// The table field a title double click on column sorts by; empty when it sorts nothing.
QString BestLapSortField(
    const FastestLapsTable &table, const BestLapLayout &layout, int32_t column);

} // namespace vantrel
