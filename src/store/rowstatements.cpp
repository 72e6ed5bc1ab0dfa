/*
 * Finds, inserts, updates and reads single table rows by building SQL with quoted names and
 * running it through execPrepared() with bound values. WriteTableRow() ties the parts together:
 * FindTableRow() gives the rowid, which selects between an update and an insert. Values for
 * writing and for searching both pass through stored(), so keys are cut the same way as the texts
 * in the table. Find and update texts come from a cache per thread, while insert and single-value
 * texts are built at each call.
 */
#include "store/rowstatements.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"
#include "store/sessionschema.h"

#include <QSqlQuery>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Without the same cut on both sides, a 12-character key written to a column of width 10 would not
// be found again and the row would be added a second time. Values other than text, and columns
// without a positive width, pass unchanged.
QVariant stored(const QString &table, const QString &column, const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const int width = TextColumnWidth(table, column);
    return width > 0 ? QVariant(CutToColumnWidth(value.toString(), width)) : value;
}

// Positions count from 0 in list order, so the statement must name its columns in that same order.
void bindColumns(SqliteStatement &query, const QString &table, const ColumnValues &columns)
{
    int position = 0;
    for (const auto &[column, value] : columns)
        query.bindValue(position++, stored(table, column, value));
}

// The statement texts of the shapes the writers ask for (a table and its column names; the
// stint rows ask at every lap), built once per thread. The texts are found by name, and the kept
// statements by the text's address, so a shape costs a few comparisons instead of quoting and
// joining its names each time.
class StatementTexts
{
public:
    enum class Kind { Find, Update };

    // columns: the names, or the columns with their values.
    template<typename Columns, typename Build>
    QString text(Kind kind, const QString &table, const Columns &columns, Build build)
    {
        for (const Shape &shape : m_shapes) {
            if (shape.kind == kind && shape.table == table && sameNames(shape.columns, columns))
                return shape.sql;
        }
        // A program asks for a few dozen shapes; one built from other names is not kept long.
        if (m_shapes.size() >= MaxShapes)
            m_shapes.clear();
        QStringList names;
        for (const auto &column : columns)
            names << name(column);
        m_shapes.push_back({kind, table, std::move(names), build()});
        // Returned by value, since clearing or growing m_shapes would leave a reference dangling;
        // the copy shares its characters with the kept text, and so its address.
        return m_shapes.back().sql;
    }

private:
    // The two overloads let text() and sameNames() take plain names or column and value pairs
    // alike.
    static const QString &name(const QString &column) { return column; }
    static const QString &name(const std::pair<QString, QVariant> &column) { return column.first; }

    template<typename Columns>
    static bool sameNames(const QStringList &names, const Columns &columns)
    {
        if (names.size() != columns.size())
            return false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i] != name(columns[i]))
                return false;
        }
        return true;
    }

    static constexpr size_t MaxShapes = 64;
    struct Shape
    {
        Kind kind;
        QString table;
        QStringList columns;
        QString sql;
    };
    std::vector<Shape> m_shapes;
};

StatementTexts &statementTexts()
{
    // One list for each thread, so it needs no lock.
    thread_local StatementTexts texts;
    return texts;
}

} // namespace

qint64 FindTableRow(const QSqlDatabase &db, const QString &table, const QStringList &keys,
    const QVariantList &values)
{
    const QString sql = statementTexts().text(StatementTexts::Kind::Find, table, keys, [&] {
        QStringList conditions;
        // IS also matches null with null, where = would never hold. There must be at least one
        // key, or the WHERE would have no condition.
        for (const QString &key : keys)
            conditions << QuoteSqlIdentifier(key) + u" IS ?"_s;
        // Both arguments go into one arg() call, which replaces them in a single pass: a %2 inside
        // a table name is not taken for a placeholder.
        return u"SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1"_s.arg(
            QuoteSqlIdentifier(table), conditions.join(u" AND "_s));
    });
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
    // Three columns give "?, ?, ?". The list must not be empty, as SQLite accepts no empty column
    // list here.
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(QuoteSqlIdentifier(table),
        names.join(u", "_s), QStringList(columns.size(), u"?"_s).join(u", "_s));
    execPrepared(db, sql, table, [&](SqliteStatement &q) { bindColumns(q, table, columns); });
}

void UpdateTableRow(
    const QSqlDatabase &db, const QString &table, const ColumnValues &columns, qint64 row)
{
    if (columns.isEmpty())
        return;
    const QString sql = statementTexts().text(
        StatementTexts::Kind::Update, table, columns, [&] {
            QStringList assignments;
            for (const auto &column : columns)
                assignments << QuoteSqlIdentifier(column.first) + u" = ?"_s;
            return u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(
                QuoteSqlIdentifier(table), assignments.join(u", "_s));
        });
    execPrepared(db, sql, table, [&](SqliteStatement &q) {
        bindColumns(q, table, columns);
        // The rowid placeholder follows those of the columns, so with 3 columns at positions 0 to
        // 2 it is position 3.
        q.bindValue(int(columns.size()), row);
    });
}

QVariant TableRowValue(
    const QSqlDatabase &db, const QString &table, const QString &column, qint64 row)
{
    const QString sql = u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(
        QuoteSqlIdentifier(column), QuoteSqlIdentifier(table));
    SqliteStatement &query = execPrepared(db, sql, table, [&](SqliteStatement &q) { q.bindValue(0, row); });
    // A row that does not exist and a column holding null give the same null result.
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
