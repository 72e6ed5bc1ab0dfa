#include "store/rowstatements.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"
#include "store/sessionschema.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QVariant stored(const QString &table, const QString &column, const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const int width = TextColumnWidth(table, column);
    return width > 0 ? QVariant(CutToColumnWidth(value.toString(), width)) : value;
}

void bindColumns(SqliteStatement &query, const QString &table, const ColumnValues &columns)
{
    int position = 0;
    for (const auto &[column, value] : columns)
        query.bindValue(position++, stored(table, column, value));
}

} // namespace

qint64 FindTableRow(const QSqlDatabase &db, const QString &table, const QStringList &keys,
    const QVariantList &values)
{
    QStringList conditions;
    for (const QString &key : keys)
        conditions << QuoteSqlIdentifier(key) + u" IS ?"_s;
    const QString sql = u"SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1"_s.arg(
        QuoteSqlIdentifier(table), conditions.join(u" AND "_s));
    SqliteStatement &query = execPrepared(db, sql, table, [&](SqliteStatement &q) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            q.bindValue(int(i), stored(table, keys[i], values.value(i)));
    });
    const qint64 row = query.next() ? query.value(0).toLongLong() : -1;
    query.finish();
    return row;
}

void InsertTableRow(const QSqlDatabase &db, const QString &table, const ColumnValues &columns)
{
    QStringList names;
    for (const auto &column : columns)
        names << QuoteSqlIdentifier(column.first);
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(QuoteSqlIdentifier(table),
        names.join(u", "_s), QStringList(columns.size(), u"?"_s).join(u", "_s));
    execPrepared(db, sql, table, [&](SqliteStatement &q) { bindColumns(q, table, columns); });
}

void UpdateTableRow(
    const QSqlDatabase &db, const QString &table, const ColumnValues &columns, qint64 row)
{
    if (columns.isEmpty())
        return;
    QStringList assignments;
    for (const auto &column : columns)
        assignments << QuoteSqlIdentifier(column.first) + u" = ?"_s;
    const QString sql = u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(
        QuoteSqlIdentifier(table), assignments.join(u", "_s));
    execPrepared(db, sql, table, [&](SqliteStatement &q) {
        bindColumns(q, table, columns);
        q.bindValue(int(columns.size()), row);
    });
}

QVariant TableRowValue(
    const QSqlDatabase &db, const QString &table, const QString &column, qint64 row)
{
    const QString sql = u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(
        QuoteSqlIdentifier(column), QuoteSqlIdentifier(table));
    SqliteStatement &query = execPrepared(db, sql, table, [&](SqliteStatement &q) { q.bindValue(0, row); });
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

void WriteTableRow(const QSqlDatabase &db, const QString &table, const QStringList &keys,
    const QVariantList &values, const ColumnValues &columns)
{
    const qint64 row = FindTableRow(db, table, keys, values);
    if (row >= 0)
        UpdateTableRow(db, table, columns, row);
    else
        InsertTableRow(db, table, columns);
}

} // namespace vantrel
