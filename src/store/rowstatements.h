#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace vantrel {

// Row-at-a-time statements for the writers that bring whole tables of the
// session database in line with the model. Each statement shape is prepared
// once per connection and every value is bound; identifiers are quoted. Texts
// are cut to the width their column has in the store's schema, keys included,
// so a row is found again by the values it was written with. Used on the
// connection's own thread; failures throw DatabaseError.

using ColumnValues = QList<std::pair<QString, QVariant>>;

// The first row, in row order, whose key columns equal the values (a null
// value matches a null column, texts compare exactly); -1 when none does.
qint64 FindTableRow(const QSqlDatabase &db, const QString &table, const QStringList &keys,
    const QVariantList &values);

// Appends a row with the columns given; the others stay null.
void InsertTableRow(const QSqlDatabase &db, const QString &table, const ColumnValues &columns);

// Sets the columns given of the row found by FindTableRow.
void UpdateTableRow(
    const QSqlDatabase &db, const QString &table, const ColumnValues &columns, qint64 row);

// One column of that row; null when it holds none.
QVariant TableRowValue(
    const QSqlDatabase &db, const QString &table, const QString &column, qint64 row);

// Updates the row that keys locates, or appends one with the columns given.
void WriteTableRow(const QSqlDatabase &db, const QString &table, const QStringList &keys,
    const QVariantList &values, const ColumnValues &columns);

} // namespace vantrel
