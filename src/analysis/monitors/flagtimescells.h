#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vantrel {

struct WorkTableRows;

// How the flag times window draws the FlagTimes table: each row on the colour of its track
// status, times as compact time texts. Pure functions of their arguments.

// The row colour of a track status: lime for "GREEN" (any case) or "G", yellow for "YELLOW" or
// "Y", red for "RED" or "R"; none for any other status, which keeps the default background.
std::optional<TColor> FlagStatusColor(const QString &status);

// The text and placement of one FlagTimes value. timeUnit is the live session's time unit (the
// integer "...Time" fields hold thousandths of it); defaultText is the field's own text.
GridCell FlagTimesCell(
    const QString &field, const QVariant &value, double timeUnit, const QString &defaultText);

// Every cell of the grid over the work-table grid's default cells: rows without a status stay
// as they are.
void FlagTimesCells(const WorkTableRows &rows, CellTable &cells, double timeUnit);

// The width Reset Columns gives a column, textWidth measuring a text in the grid's font: 0 for
// "IDX" and "SessionCode" (hidden), else a sample's width + 10.
int32_t FlagTimesColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth);

} // namespace vantrel
