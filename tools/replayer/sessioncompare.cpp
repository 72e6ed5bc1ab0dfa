/*
 * Compares two SQLite session databases and lists their differences as text lines. The table names
 * of both sides are matched first; a table they share has its common columns chosen, its rows read
 * as text, and equal rows cancelled out by a merge over sorted copies. What is left over on each
 * side is paired up for the report. Each row carries its written place through the sorting, so the
 * report can still name it by position.
 */
#include "sessioncompare.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Names are matched without regard to case, as SQLite treats them.
bool isClockColumn(const QString &table, const QString &column)
{
    const auto named = [&](const ClockColumn &c) {
        return table.compare(QStringView(c.table), Qt::CaseInsensitive) == 0
            && column.compare(QStringView(c.column), Qt::CaseInsensitive) == 0;
    };
    return std::any_of(std::begin(SessionClockColumns), std::end(SessionClockColumns), named);
}

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one SQL identifier.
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
    // The quotes keep a text apart from other values that read the same: the text 1 gives '1' and
    // the integer gives 1, and the text NULL differs from a missing value.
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

// The columns of a table, without the row's serial number (IDX, or the primary key): it numbers
// the rows in the order they were written.
QStringList columnNames(QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(u"PRAGMA table_info("_s + quoted(table) + u')');
    while (query.next()) {
        const QString name = query.value(1).toString();
        // Field 5 of table_info is the column's position in the primary key, 0 for a column
        // outside it, so a key of several columns is left out whole.
        if (query.value(5).toInt() == 0 && name.compare(u"IDX"_s, Qt::CaseInsensitive) != 0)
            names << name;
    }
    return names;
}

// A row's values and its place among its table's rows as written, counted from 1.
struct Row
{
    QStringList values;
    int64_t place = 0;
};
using Rows = std::vector<Row>;

// The rows in the order they were written.
Rows tableRows(QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    QStringList select;
    for (const QString &column : columns)
        select << quoted(column);
    Rows rows;
    QSqlQuery query(db);
    // Rows are read once from first to last, so the query need not cache them.
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + quoted(table)
            + u" ORDER BY rowid"_s))
        return rows;
    while (query.next()) {
        Row row;
        row.place = int64_t(rows.size()) + 1;
        for (int c = 0; c < columns.size(); ++c)
            row.values << valueText(query.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows of each side that the other side does not hold (as many times), each in written order.
std::pair<Rows, Rows> unmatchedRows(Rows a, Rows b)
{
    // Equal rows are ordered by place, so the surplus copies are the later ones: with the same row
    // at places 1 and 4 in a and once in b, place 1 is matched and place 4 ends up in onlyA.
    const auto byValues = [](const Row &x, const Row &y) {
        return x.values < y.values || (x.values == y.values && x.place < y.place);
    };
    std::sort(a.begin(), a.end(), byValues);
    std::sort(b.begin(), b.end(), byValues);
    Rows onlyA;
    Rows onlyB;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // The end-of-list tests come before the indexing they guard. Once one side is used up, the
        // rest of the other goes to its leftovers.
        if (j == b.size() || (i < a.size() && a[i].values < b[j].values))
            onlyA.push_back(a[i++]);
        else if (i == a.size() || b[j].values < a[i].values)
            onlyB.push_back(b[j++]);
        else {
            ++i;
            ++j;
        }
    }
    // compareTable pairs the leftovers by index and stops at a limit, so this order decides which
    // rows are paired and listed.
    const auto byPlace = [](const Row &x, const Row &y) { return x.place < y.place; };
    std::sort(onlyA.begin(), onlyA.end(), byPlace);
    std::sort(onlyB.begin(), onlyB.end(), byPlace);
    return {std::move(onlyA), std::move(onlyB)};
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
            // This handle must be gone before removeDatabase(), which expects no open use of the
            // connection; hence the inner block.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    // Connection names are shared by the whole process, and adding a name already in use would
    // replace that connection, so each object takes a fresh number.
    static inline std::atomic<int> s_next {0};
    QString m_name;
    bool m_open = false;
};

// Appends the differences of one table that both databases hold. Columns are selected by name in
// the first table's order, so a different column order alone is no difference.
void compareTable(QSqlDatabase &a, QSqlDatabase &b, const QString &table, int rowsPerTable,
    SessionComparison &result)
{
    QStringList &differences = result.differences;
    const QStringList columnsA = columnNames(a, table);
    const QStringList columnsB = columnNames(b, table);
    QStringList columns;
    for (const QString &column : columnsA) {
        // The clock test comes second: a clock column missing from the second database is still
        // reported.
        if (!columnsB.contains(column))
            differences << table + u": column "_s + column + u" only in the first"_s;
        else if (!isClockColumn(table, column))
            columns << column;
    }
    for (const QString &column : columnsB) {
        if (!columnsA.contains(column))
            differences << table + u": column "_s + column + u" only in the second"_s;
    }
    // With no common column left there is nothing to select, and the row counts are not compared
    // either.
    if (columns.isEmpty())
        return;

    const Rows rowsA = tableRows(a, table, columns);
    const Rows rowsB = tableRows(b, table, columns);
    if (rowsA.size() != rowsB.size()) {
        differences << table + u": "_s + QString::number(rowsA.size()) + u" rows against "_s
                + QString::number(rowsB.size());
    }
    result.rowsCompared += int64_t(std::min(rowsA.size(), rowsB.size()));
    const auto [onlyA, onlyB] = unmatchedRows(rowsA, rowsB);
    // Leftovers are paired by rank, not by equal place. With 3 left in the first and 1 in the
    // second, one pair is listed by column and two rows as only in the first.
    const size_t paired = std::min(onlyA.size(), onlyB.size());
    // Shared by the three loops below, so rowsPerTable limits their lines together; the column and
    // row count lines above do not count towards it.
    int listed = 0;
    for (size_t r = 0; r < paired && listed < rowsPerTable; ++r, ++listed) {
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c) {
            if (onlyA[r].values.at(c) != onlyB[r].values.at(c))
                cells << columns.at(c) + u' ' + onlyA[r].values.at(c) + u" | "_s
                        + onlyB[r].values.at(c);
        }
        // The place is that of the first database's row; its partner may stand elsewhere in the
        // second.
        differences << table + u" row "_s + QString::number(onlyA[r].place) + u": "_s
                + cells.join(u", "_s);
    }
    for (size_t r = paired; r < onlyA.size() && listed < rowsPerTable; ++r, ++listed) {
        differences << table + u" row "_s + QString::number(onlyA[r].place)
                + u" only in the first"_s;
    }
    for (size_t r = paired; r < onlyB.size() && listed < rowsPerTable; ++r, ++listed) {
        differences << table + u" row "_s + QString::number(onlyB[r].place)
                + u" only in the second"_s;
    }
}

} // namespace

SessionComparison CompareSessionDatabases(const QString &a, const QString &b, int rowsPerTable)
{
    SessionComparison result;
    const ReadOnlyDatabase first(a);
    const ReadOnlyDatabase second(b);
    if (!first.isOpen() || !second.isOpen()) {
        // When neither file opens, only a is named. The one entry is enough to make same() false.
        result.differences << u"Cannot open "_s + (first.isOpen() ? b : a);
        return result;
    }
    // Declared after first and second, these handles are destroyed before them, so no copy is left
    // when the destructors remove the connections.
    QSqlDatabase dbA = first.database();
    QSqlDatabase dbB = second.database();
    const QStringList tablesA = tableNames(dbA);
    const QStringList tablesB = tableNames(dbB);
    for (const QString &table : tablesA) {
        if (!tablesB.contains(table))
            result.differences << u"Table "_s + table + u" only in the first"_s;
        else
            compareTable(dbA, dbB, table, rowsPerTable, result);
    }
    for (const QString &table : tablesB) {
        if (!tablesA.contains(table))
            result.differences << u"Table "_s + table + u" only in the second"_s;
    }
    return result;
}

} // namespace vantrel
