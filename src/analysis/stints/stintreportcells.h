#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace vantrel {

class SessionModel;
struct WorkTableRows;

// How the stint report's grid draws its work table: each cell's text and colours by the kind of
// its field, the row bands, the team-car highlight and the column widths the table starts with.
// Pure functions of their arguments; StintReportCells reads the live competitors, so its caller
// holds InputLock.

enum class StintFieldKind { String, Integer, Float, DateTime };

// The kind of a work-table field; a name the table lacks is a string field.
StintFieldKind StintReportFieldKind(const QString &field);

struct StintCellOptions
{
    bool ShowMinutes = true; // floats as time texts
    int32_t Decimals = 3; // the live session's decimals
    TColor WindowColor = Colors::White; // the odd rows
    TColor ShadedColor = 12632256; // the even rows
    TColor TeamCarColor = 42495;
    TColor HighlightColor = 42495;
    TColor FontColor = Colors::Black;
    TColor TitleColor = 12632256;
    QString TeamCars; // comma-separated, the team car first
};

// One cell of the row numbered record (the first row is 1): car is the row's "Car" trimmed and
// carFound whether a live car has that number (only such a car is highlighted). Strings are
// centred (a blank for null; one of "G", "K", "P", "R", "Y" colours the cell), integers centred,
// floats at the right (empty for null or 0; a compact time text while ShowMinutes, else fixed
// point), date-times centred as "hh:mm:ss.zzz" (empty for null or 0 and below).
GridCell StintReportCell(StintFieldKind kind, const QVariant &value, int32_t record,
    const QString &car, bool carFound, const StintCellOptions &options);

// Every cell of the grid from the table's rows, over the work-table grid's default cells, and the
// titles on TitleColor. The caller holds InputLock.
void StintReportCells(const SessionModel &model, const WorkTableRows &rows, CellTable &cells,
    const StintCellOptions &options);

// Per field, the alias of the track section the field is named like (by name or alias), which
// titles its column while Use Alternate Section Names is checked; empty for none. The caller
// holds InputLock.
QStringList StintSectionLabels(const SessionModel &model, const QStringList &fields);

// The width of a column when the work table is made, textWidth measuring a text in the grid's
// font: "Car" W("000") + 10; a title with "TimeInWindow" or "Duration" W("0:00:00.0000") + 10,
// with "Time" or "Average" W("0:00.0000") + 10; other floats and date-times
// W("00:00:00.0000") + 10; integers W("Lap_OUT"); strings 19 letters "X" + 10.
int32_t StintColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth);

} // namespace vantrel
