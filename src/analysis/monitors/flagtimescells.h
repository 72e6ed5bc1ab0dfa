#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace vantrel {

class SessionModel;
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

// What the flag writers leave in the model each time they write a FlagTimes row: the number
// of periods, the newest period's figures and the flag-period start. Two equal stamps mean the
// table has had no flag written in between. Callers hold InputLock.
struct FlagTimesStamp
{
    int64_t periods = 0;
    QString status;
    QString leader;
    std::array<int32_t, 9> figures {};
    double averageSpeed = 0;
    double flagStart = 0;
    bool operator==(const FlagTimesStamp &) const = default;
};
FlagTimesStamp FlagTimesChangeStamp(const SessionModel &model);

// The width Reset Columns gives a column, textWidth measuring a text in the grid's font: 0 for
// "IDX" and "SessionCode" (hidden), else a sample's width + 10.
int32_t FlagTimesColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth);

} // namespace vantrel
