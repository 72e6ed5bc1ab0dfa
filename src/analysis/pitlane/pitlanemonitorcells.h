#pragma once

#include "analysis/pitlane/pitlanemonitor.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The pit-lane monitor's column set and cell looks: the 11 titles, their file
// "PitLaneMonitor.fields" in the data folder (one title a line), the widths the options give
// them, and the colours the cell markers stand for. Plain functions; the styling reads the
// session model, so its caller holds InputLock.

QString PitLaneMonitorFieldsFile(const QString &dataFolder);
QStringList DefaultPitLaneMonitorTitles();

// The titles of the file, padded with empty titles to 11; lines past the 11th are not read.
// None when the file cannot be read or a title holds a control character.
std::optional<QStringList> ReadPitLaneMonitorFields(const QString &fileName);

struct PitLaneMonitorTitlesRead
{
    QStringList titles; // always 11
    // A file that failed to load could not be moved to its dated name (one of that day is
    // there already): it must not be written over.
    bool keepFile = false;
};

// The title step of a column set-up: the file's titles when it exists and reset is off; the
// defaults without a file or on reset. A file that fails to load is renamed to
// "PitLaneMonitor_<yyyy-mm-dd>.fields" beside it (never over an existing one) and current stays.
PitLaneMonitorTitlesRead PitLaneMonitorTitlesFromFile(
    const QString &dataFolder, const QStringList &current, bool reset, const QDate &today);

struct PitLaneMonitorWidthOptions
{
    bool ShowDriver = false; // "Driver Name"
    bool ShowDetails = false; // "Show Details"
    bool ReferenceEmpty = true;
    int32_t MinimumRequiredTime = 0;
};

// The widths by title: a known title takes its sample's width (0 hides it), any other column
// keeps the width it has in current (missing entries: fallback).
std::vector<int32_t> PitLaneMonitorWidths(const QStringList &titles,
    const std::vector<int32_t> &current, int32_t fallback,
    const PitLaneMonitorWidthOptions &options,
    const std::function<int32_t(const QString &sample)> &sampleWidth);

struct PitLaneMonitorDrawOptions
{
    TColor Title = Colors::Silver; // the grid's title colour
    TColor Text = Colors::Black; // the grid font's colour
    TColor TeamCarColor = 42495;
    QString TeamCars; // comma-separated
    QString TeamCarNumber; // the user's own car, never shaded
    int32_t RowsToShade = 1;
    bool ShadedRows = true; // "Shaded  Rows"
    bool Race = false; // the run type is "R"
    int32_t MinimumRequiredTime = 0; // time units
    int32_t PitBoxToPitOutTime = 0; // time units
    int32_t GapThreshold = 0; // time units
    double UnitsPerSecond = 1000.0;
};

// What a cell's look knows of its row besides the cell.
struct PitLaneMonitorRowFacts
{
    QString CarNumber; // of the row's "Nr" cell, its markers taken out
    QString LineTrackStatus; // of the row's current-order element
    std::optional<int32_t> LapsDown; // none when the car is not in the field
    QString PitTrackStatus; // of the car's newest pit-lane passage; empty when none
};

// The look of the data cell at grid row row (1 is the first car) in the column titled title.
CellStyle PitLaneMonitorCellStyle(const QString &title, const QString &text, int32_t row,
    const PitLaneMonitorRowFacts &facts, const PitLaneMonitorDrawOptions &options);

// Styles every cell: the titles centred on the title colour, the rows the current order has
// by the rules above, the rows past it plain.
void StylePitLaneMonitorCells(CellTable &cells, const TPitLaneArray &currentOrder,
    const SessionModel &model, const PitLaneMonitorDrawOptions &options);

} // namespace vantrel
