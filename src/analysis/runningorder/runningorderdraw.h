#pragma once

#include "analysis/runningorder/runningorderrows.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;

// How the running-order grid shows its cells: the one-letter marks the fill writes become
// colours and leave the painted text, columns are known by their title. Pure functions; the
// table step reads the session model, so its caller holds InputLock.

struct RunningOrderDrawOptions
{
    TColor Window = Colors::White; // the window's colour, every cell's first background
    TColor Text = Colors::Black; // the grid font's colour
    TColor TeamCarColor = 0x00A5FF;
    TColor HighlightColor = 0x00A5FF;
    int32_t RowsToShade = 1;
    QString TeamCarNumber; // empty: no team car
    QString TeamCars; // comma-separated
    bool HighlightTeamCars = false;
    bool HighlightLeadLap = false;
    bool ShadedRows = true;
    bool Race = false; // the viewed session's run type is "R"
};

// What a cell's drawing knows of its row besides the cell: the car of the row's "Nr" cell
// (RunningOrderCarNumber), the track-status letter of the row's live-order element and the
// car's laps down (none when the car is not in the field).
struct RunningOrderRowFacts
{
    QString CarNumber;
    QString LineFlag;
    std::optional<int32_t> LapsDown;
};

// The car number of an "Nr" cell: the first "G", "Y", "U", "K", "P" and "*" removed, in that
// order, and blanks trimmed.
QString RunningOrderCarNumber(const QString &nrText);

// The look of the data cell at grid row row (1 is the first car) in the column titled title:
// its background, text colour, pit frame and the text shown without its marks.
CellStyle RunningOrderCellStyle(const QString &title, const QString &text, int32_t row,
    const RunningOrderRowFacts &facts, const RunningOrderDrawOptions &options);

// A title cell: centred on the title colour.
CellStyle RunningOrderTitleStyle(const QString &title, TColor titleColor, TColor text);

// The index in ViewCompetitors of the car with this number (the last one when several match),
// -1 when none or the number is blank; no car is added.
int32_t FindViewCar(const SessionModel &model, const QString &number);

// Styles every cell of the grid's table: the titles on titleColor; the rows the live order
// has by the rules above; rows beyond it keep the plain look (their text as it stands, left).
// Reads ViewCompetitors for the laps down, without adding a car.
void StyleRunningOrderCells(CellTable &cells, const TRunningOrderArray &liveOrder,
    const SessionModel &model, const RunningOrderDrawOptions &options, TColor titleColor);

} // namespace vantrel
