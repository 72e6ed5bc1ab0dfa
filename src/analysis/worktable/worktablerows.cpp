/*
 * Carries a work table from the database to grid cells in a chosen order. OrderWorkTable settles
 * which sort keys can be used, and the WorkTableOrder it returns goes to ReadWorkTable, which runs
 * the text built by WorkTableQuery and copies the whole result. WorkTableCells then works on that
 * copy alone, without the database. Database failures leave as DatabaseError.
 */
#include "analysis/worktable/worktablerows.h"

#include "common/datasettext.h"
#include "common/dbtools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace vantrel {

int WorkTableRows::fieldIndex(const QString &field) const
{
    // Should two names differ only in letter case, the first one wins.
    for (int column = 0; column < int(fields.size()); ++column) {
        if (fields.at(column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

WorkTableOrder OrderWorkTable(const QSqlDatabase &db, const QString &table,
    const QString &currentSort, const QString &previousSort, const QString &field)
{
    try {
        // Called for its effect and its exception: the keys are returned unchanged only if it did
        // not throw.
        SortDataSet(currentSort, previousSort, db, table);
        return {currentSort, previousSort};
    } catch (const DatabaseError &) {
        // The previous key may name a field the rebuilt table no longer has: the clicked field
        // alone still sorts.
    }
    // Only the direction is taken from currentSort: field "Lap" with "Lap DESC" gives "Lap DESC".
    // The previous key is dropped, and a second failure goes to the caller.
    const QString alone = ParseSortField(currentSort).descending ? field + u" DESC"_s : field;
    SortDataSet(alone, QString(), db, table);
    return {alone, QString()};
}

QString WorkTableQuery(const QString &table, const WorkTableOrder &order)
{
    // Without a first key the second is ignored too.
    if (order.key1.isEmpty())
        return u"SELECT * FROM "_s + QuoteSqlIdentifier(table) + u" ORDER BY rowid"_s;
    return SortedTableQuery(order.key1, order.key2, table);
}

WorkTableRows ReadWorkTable(
    const QSqlDatabase &db, const QString &table, const WorkTableOrder &order)
{
    QSqlQuery query(db);
    // The rows are copied in one pass, so the query need not keep those it has already delivered.
    query.setForwardOnly(true);
    if (!query.exec(WorkTableQuery(table, order)))
        throw DatabaseError(query.lastError().text().toStdString());
    WorkTableRows rows;
    // Taken from the query and not from a row, so that an empty table still yields its field names
    // and thus its titles.
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        rows.fields.append(record.fieldName(column));
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int column = 0; column < record.count(); ++column)
            values.append(query.value(column));
        rows.rows.push_back(std::move(values));
    }
    return rows;
}

CellTable WorkTableCells(const WorkTableRows &rows)
{
    const int32_t columns = int32_t(rows.fields.size());
    CellTable cells(int32_t(rows.rows.size()), columns);
    for (int32_t column = 0; column < columns; ++column) {
        GridCell &title = cells.title(column);
        title.Text = rows.fields.at(column);
        title.Style.DrawnText = title.Text;
        title.Style.Background = Colors::Yellow;
        title.Style.Align = CellAlign::Left;
    }
    for (int32_t row = 0; row < cells.rowCount(); ++row) {
        const QVariantList &values = rows.rows[size_t(row)];
        // A row with fewer values than there are fields leaves its remaining cells at their
        // defaults.
        for (int32_t column = 0; column < columns && column < values.size(); ++column) {
            GridCell &cell = cells.at(row, column);
            const QVariant &value = values.at(column);
            cell.Text = FieldText(value);
            cell.Style.DrawnText = cell.Text;
            // Decided for each value, not for the column, so one column can hold cells aligned
            // both ways.
            const DataFieldKind kind = ValueKind(value);
            cell.Style.Align = kind == DataFieldKind::Integer || kind == DataFieldKind::Float
                ? CellAlign::Right
                : CellAlign::Left;
        }
    }
    return cells;
}

} // namespace vantrel
