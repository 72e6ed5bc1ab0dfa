#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class LineChart;
class SessionModel;

// How the line chart draws and navigates: cell styles from the marker letters, the header and
// index colours, the crossing details of a selected cell and the scrolling rules. Pure
// functions of their arguments; the ones that read the model run under InputLock.

struct LineChartColours
{
    TColor title = Colors::Silver; // GridTitleColor
    TColor shaded = Colors::Silver; // ColorShaded, the even crossing rows
    TColor highlight = 42495; // ColorHighlight
    TColor window = Colors::White; // the window's own colour
};

// The colour of a track status by its first letter ("C" navy, "G" lime, "K" black, "R" red,
// "U" aqua, "Y" yellow); other for any other letter or none.
TColor LineChartStatusColour(const QString &status, TColor other);

// The style of a crossing cell: its text is the car number followed by the marker letters,
// grid row its row (2 = first crossing). The number is the car the cell stands for, so the
// markers are what follows it. startFinish: the column's line is the start/finish line.
CellStyle LineChartCrossingStyle(const QString &text, const QString &number, int32_t gridRow,
    const QString &highlightCar, bool startFinish, const LineChartColours &colours);

// The results grid as the view shows it: the titles are the line names (grid row 1) on the
// colour of the first crossing's status in their group, data row 0 the lap-group labels and
// data row r - 1 the grid row r >= 2; column 0 numbers the crossing rows.
CellTable LineChartCells(const LineChart &chart, const SessionModel &model,
    const LineChartColours &colours, const QString &highlightCar);

// LineChartCells for a refresh: only the columns the chart changed since the last call are
// rebuilt in cells, unless full is set (a new highlight, restamped flags) or the table's shape
// differs, when the whole table is.
void UpdateLineChartCells(CellTable &cells, LineChart &chart, const SessionModel &model,
    const LineChartColours &colours, const QString &highlightCar, bool full);

// The lap index: titles "LAP" and "TOD"; each group's row on the colour of the leader's track
// status of that lap in the lap chart ("G" lime, "Y" yellow, "U" aqua), else own.
CellTable LineChartIndexCells(
    const LineChart &chart, const SessionModel &model, TColor title, TColor own);

// The details panel's labels.
struct LineChartDetails
{
    QString number = QStringLiteral("XX");
    QString driver;
    QString lap = QStringLiteral("000-XXXX");
    QString elapsed = QStringLiteral("00:00:00.000");
    QString tod = QStringLiteral("00:00:00.000");
    QString carInFront = QStringLiteral("000");
    QString gapBehind = QStringLiteral("0:00.000");
    QString carBehind = QStringLiteral("000");
    QString gapLead = QStringLiteral("0:00.000");
};

// Fills the details of the crossing at the grid cell (column, gridRow); details keeps what a
// rule leaves alone. The car is the stored number of the cell, never one read out of its text.
void LineChartSelect(const LineChart &chart, const SessionModel &model, int32_t column,
    int32_t gridRow, LineChartDetails &details);

// The car a grid cell stands for: the crossing's stored number, empty for a title, an empty
// cell or a pace car ("PC...").
QString LineChartCarAt(const LineChart &chart, int32_t column, int32_t gridRow);

// The first column of the first lap group whose first crossing at line 0 is on lap or later
// (groups without one passed over), at most the last group's; 1 without groups.
int32_t LineChartLapColumn(const SessionModel &model, int32_t lap);

// The buttons: "<<<" and ">>>" from the first scrolled column and the visible column count.
int32_t LineChartPageLeft(int32_t leftCol, int32_t visibleColumns);
int32_t LineChartPageRight(int32_t leftCol, int32_t visibleColumns, int32_t columnCount);

} // namespace vantrel
