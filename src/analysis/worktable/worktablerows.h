#pragma once

#include "common/celltable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace vantrel {

// The rows of an analysis window's work table (an in-memory table of the session database) as
// its grid shows them, and the order a title click gives them. The caller holds InputLock and
// passes the main thread's session connection.

// The keys of the table's order, as SortDataSet takes them (a field, optionally followed by
// " DESC"); no first key: the order the rows were written in.
struct WorkTableOrder
{
    QString key1;
    QString key2;

    friend bool operator==(const WorkTableOrder &, const WorkTableOrder &) = default;
};

// Every row of the table, the fields in the table's order.
struct WorkTableRows
{
    QStringList fields;
    std::vector<QVariantList> rows;

    // The column of a field (any letter case), -1 when the table has none.
    int fieldIndex(const QString &field) const;
};

// The order a title click on field asks for, with the sort keys it left (SelectTitleClickSort):
// an index on currentSort and previousSort, found or made (SortDataSet); when that cannot be
// made, one on the clicked field alone in currentSort's direction. Throws DatabaseError when
// neither can be made.
WorkTableOrder OrderWorkTable(const QSqlDatabase &db, const QString &table,
    const QString &currentSort, const QString &previousSort, const QString &field);

// The query that reads the whole table in order.
QString WorkTableQuery(const QString &table, const WorkTableOrder &order);

// Reads every row of the table in order. Throws DatabaseError when the table cannot be read.
WorkTableRows ReadWorkTable(
    const QSqlDatabase &db, const QString &table, const WorkTableOrder &order);

// The grid's cells before the window's own cell rules: the field names as titles on the grid's
// yellow title row, each value as its field text (FieldText), numbers at the right and other
// values at the left.
CellTable WorkTableCells(const WorkTableRows &rows);

} // namespace vantrel
