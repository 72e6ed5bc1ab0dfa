#pragma once

#include "platform/dynarray.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// The row record of every order the running-order window keeps (live, frozen, blend, start and
// restart), and the lookup of a car in one. Plain values; whoever holds an order guards it.

// One car of an order. Times and gaps are in session time units.
struct TRunningOrderDetail
{
    QString Number; // the key of every lookup
    QString Name; // empty in rows built from crossings
    QString LineFlag; // track-status letter at the car's last timing-line crossing
    // The line of that crossing; a row built from a crossing group carries the group's line with
    // "P" appended for a pit-lane crossing.
    QString LineName;
    int64_t LineTime = 0; // session elapsed time of that crossing
    int32_t Gap = 0; // gap on track to the car ahead at that crossing
    int32_t Lap = 0;
    int32_t Position = 0; // official or live rank, or the place within a crossing group
    // The car's row here minus its row in the reference order; 0 when it is not there.
    int32_t PlaceChange = 0;
    QString Status; // "T" on track ("Active"), "P" otherwise; a crossing's own letter
    QString ClassName;
    int32_t LapsSincePit = 0;
    int32_t LapsDown = 0;
    double LastLap = 0; // last lap in seconds, or the last-lap speed
};

// Row 0 never holds a car: it stands behind the grid's title row, so a car's row index is its
// place in the order.
using TRunningOrderArray = DynArray<TRunningOrderDetail>;

// Index of the first row (row 0 included) whose Number equals number exactly; -1 when none.
int32_t FindCarInOrder(const QString &number, const TRunningOrderArray &order);

// The grid's 20 column titles in their default order, "#" first. Cells are always addressed by
// title, so a moved or renamed column keeps its rules.
QStringList DefaultRunningOrderTitles();

} // namespace vantrel
