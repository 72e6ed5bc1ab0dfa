#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// What the results, live-sections and fastest-splits grids share when their cells are styled:
// the title row, the row bands, the team-car list, car-colour rows and the off-track italic.
// Pure functions of the values handed in; the callers hold InputLock while they pass model
// records and run on whichever thread holds it.

// The colour settings and checks every grid reads, copied from the main window at each refresh.
struct GridStyleOptions
{
    TColor TitleColor = 0xC0C0C0;
    TColor ShadeColor = 0xC0C0C0;
    int32_t RowsToShade = 1; // rows per shade band; below 1 counts as 1
    TColor TeamCarColor = 0x00A5FF;
    TColor HighlightColor = 0x00A5FF;
    int32_t GrowFont = 0; // points added in the team car's row
    bool BoldFont = false;
    QString TeamCarNumbers; // "12,7": the team car first, then the highlighted cars
    TColor DefaultCarColor = 0x008000; // a car with this CarColor has no colour of its own
    bool ShadeRows = true;
    bool CarColorRows = false;
    bool UseAlternateSectionNames = false;
    // The grid's own colours: the plain row background and the font colour.
    TColor GridColor = Colors::SysWindow;
    TColor GridFontColor = Colors::SysWindowText;
};

// Where a car number stands in the team-car list: 1 for the team car, 2 for any later (highlighted)
// car, 0 when it is not listed. Numbers are compared whole, so "1" is not found in "12,7".
int32_t TeamListPosition(const QString &teamCarNumbers, const QString &number);

// True when the car has a colour of its own, one that differs from the default car colour.
bool HasOwnCarColor(const TCompetitorInfo &car, TColor defaultCarColor);

// The painted title of a column: the title with its first "*" removed, or the alias of the track
// section it names when alternate section names are on; the title colour behind it, centred.
CellStyle GridTitleStyle(
    const GridStyleOptions &options, const SessionModel &model, const QString &title);

// The style every cell of a data row starts from (dataRow 0 is the first row under the titles):
// the shade band, the team-car list colours and font, the car's own colour when car-colour rows
// are on and the italic of an off-track car. car is the row's car in the view's field, or null
// for a row no car fills. DrawnText is left empty.
CellStyle GridRowStyle(
    const GridStyleOptions &options, int32_t dataRow, const TCompetitorInfo *car);

// A cell whose style could not be worked out; Row counts the title row as 0, as the caption does.
struct CellStyleFailure
{
    int32_t Column = 0;
    int32_t Row = 0;
    QString Reason;

    friend bool operator==(const CellStyleFailure &, const CellStyleFailure &) = default;
};

// The main window's caption for a cell that failed, with the view's rectangle of that cell:
// "DrawCell error: sgdSessionResults [3,7 RECT(10,20,55,33)".
QString DrawCellErrorCaption(const QString &gridName, int32_t column, int32_t row, int32_t left,
    int32_t top, int32_t right, int32_t bottom);

// The colours of a one-letter lap or flag state in the report grids: "G" on lime, "K" white on
// black, "P" in pitText, "R" white on red, "Y" on yellow; any other text leaves the style.
void StateLetterColours(const QString &text, CellStyle &style, TColor pitText);

} // namespace vantrel
