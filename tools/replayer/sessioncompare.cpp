#include "sessioncompare.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool isLeftOut(const QString &table, const QString &column, const CompareOptions &options)
{
    const auto named = [&](const ClockColumn &c) {
        return table.compare(QStringView(c.table), Qt::CaseInsensitive) == 0
            && column.compare(QStringView(c.column), Qt::CaseInsensitive) == 0;
    };
    return std::any_of(std::begin(SessionClockColumns), std::end(SessionClockColumns), named)
        || std::any_of(options.leftOut.begin(), options.leftOut.end(), named);
}

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// A value as the comparison and its report show it; a double keeps every digit.
QString valueText(const QVariant &value)
{
    if (value.isNull())
        return u"NULL"_s;
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    if (value.typeId() == QMetaType::QString)
        return u'\'' + value.toString() + u'\'';
    return value.toString();
}

QStringList tableNames(QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
               "'sqlite_%' ORDER BY name"_s);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The columns of a table; without the row's serial number (IDX, or the primary key) when keys
// says so: it numbers the rows in the order they were written.
QStringList columnNames(QSqlDatabase &db, const QString &table, bool keys = true)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(u"PRAGMA table_info("_s + quoted(table) + u')');
    while (query.next()) {
        const QString name = query.value(1).toString();
        if (keys
            || (query.value(5).toInt() == 0 && name.compare(u"IDX"_s, Qt::CaseInsensitive) != 0))
            names << name;
    }
    return names;
}

using Rows = std::vector<QStringList>;

// The rows in the order they were written.
Rows tableRows(QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    QStringList select;
    for (const QString &column : columns)
        select << quoted(column);
    Rows rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + quoted(table)
            + u" ORDER BY rowid"_s))
        return rows;
    while (query.next()) {
        QStringList row;
        for (int c = 0; c < columns.size(); ++c)
            row << valueText(query.value(c));
        rows.push_back(row);
    }
    return rows;
}

// One read-only connection per file, removed when the comparison ends.
class ReadOnlyDatabase
{
public:
    explicit ReadOnlyDatabase(const QString &file)
        : m_name(u"session-compare-"_s + QString::number(s_next++))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        m_open = db.open();
    }
    ~ReadOnlyDatabase()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline std::atomic<int> s_next {0};
    QString m_name;
    bool m_open = false;
};

void compareTable(QSqlDatabase &a, QSqlDatabase &b, const QString &table, int rowsPerTable,
    const CompareOptions &options, SessionComparison &result)
{
    QStringList &differences = result.differences;
    const QStringList columnsA = columnNames(a, table, !options.anyRowOrder);
    const QStringList columnsB = columnNames(b, table, !options.anyRowOrder);
    QStringList columns;
    for (const QString &column : columnsA) {
        if (!columnsB.contains(column))
            differences << table + u": column "_s + column + u" only in the first"_s;
        else if (!isLeftOut(table, column, options))
            columns << column;
    }
    for (const QString &column : columnsB) {
        if (!columnsA.contains(column))
            differences << table + u": column "_s + column + u" only in the second"_s;
    }
    if (columns.isEmpty())
        return;

    Rows rowsA = tableRows(a, table, columns);
    Rows rowsB = tableRows(b, table, columns);
    if (options.anyRowOrder) {
        std::sort(rowsA.begin(), rowsA.end());
        std::sort(rowsB.begin(), rowsB.end());
    }
    if (rowsA.size() != rowsB.size()) {
        differences << table + u": "_s + QString::number(rowsA.size()) + u" rows against "_s
                + QString::number(rowsB.size());
    }
    int listed = 0;
    const size_t common = std::min(rowsA.size(), rowsB.size());
    result.rowsCompared += int64_t(common);
    for (size_t r = 0; r < common && listed < rowsPerTable; ++r) {
        if (rowsA[r] == rowsB[r])
            continue;
        ++listed;
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c) {
            if (rowsA[r].at(c) != rowsB[r].at(c))
                cells << columns.at(c) + u' ' + rowsA[r].at(c) + u" | "_s + rowsB[r].at(c);
        }
        differences << table + u" row "_s + QString::number(r + 1) + u": "_s + cells.join(u", "_s);
    }
}

} // namespace

SessionComparison CompareSessionDatabases(
    const QString &a, const QString &b, int rowsPerTable, const CompareOptions &options)
{
    SessionComparison result;
    const ReadOnlyDatabase first(a);
    const ReadOnlyDatabase second(b);
    if (!first.isOpen() || !second.isOpen()) {
        result.differences << u"Cannot open "_s + (first.isOpen() ? b : a);
        return result;
    }
    QSqlDatabase dbA = first.database();
    QSqlDatabase dbB = second.database();
    const QStringList tablesA = tableNames(dbA);
    const QStringList tablesB = tableNames(dbB);
    for (const QString &table : tablesA) {
        if (options.tablesLeftOut.contains(table, Qt::CaseInsensitive))
            continue;
        if (!tablesB.contains(table))
            result.differences << u"Table "_s + table + u" only in the first"_s;
        else
            compareTable(dbA, dbB, table, rowsPerTable, options, result);
    }
    for (const QString &table : tablesB) {
        if (!tablesA.contains(table) && !options.tablesLeftOut.contains(table, Qt::CaseInsensitive))
            result.differences << u"Table "_s + table + u" only in the second"_s;
    }
    return result;
}

} // namespace vantrel
