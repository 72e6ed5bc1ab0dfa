#pragma once

#include "store/tabledefinition.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QSqlQuery;

namespace vantrel {

struct KeptTableDefs;
struct TableCursorLayout;

// A table cursor over one SQL table, offering the operations the store's
// readers and writers are written against: select an index (the row order),
// filter by column values, first/next/last, locate a row by key columns,
// insert or edit the current row and post it. Every value travels as a bound
// parameter; table and column names are quoted.
//
// A cursor belongs to the thread of its connection and is not shared. Rows
// are read when the cursor moves, so another connection's writes show at the
// next move; first() and last() take a fresh row order.
class TableCursor
{
public:
    enum class State { Browse, Insert, Edit };
    using FieldValues = QList<std::pair<QString, QVariant>>;

    // Throws DatabaseError when the table does not exist.
    TableCursor(const QSqlDatabase &db, const QString &tableName);
    ~TableCursor();
    TableCursor(TableCursor &&) noexcept;
    TableCursor &operator=(TableCursor &&) noexcept;

    const QString &tableName() const { return m_def.name; }
    // Columns and indexes as the database holds them.
    const TableDef &definition() const { return m_def; }
    // A text as the field stores it: cut to a text column's width, so that a row is found again
    // by the same values it was written with.
    QString storedText(const QString &field, const QString &text) const;
    bool fieldExists(const QString &field) const;
    // The column of that name (any case); null when the table has none.
    const FieldDef *findField(const QString &field) const;

    // Orders the rows by a named index of the table ("Primary" is the row
    // number); names compare without regard to case, an empty name orders
    // by row number. Throws DatabaseError for an unknown index.
    void setIndexName(const QString &indexName);
    const QString &indexName() const { return m_indexName; }

    // Keeps only rows whose columns equal the values (a null value matches
    // null). An empty list shows every row.
    void setFilter(const FieldValues &filter);
    void clearFilter() { setFilter({}); }

    // A pending insert or edit is posted before the cursor moves.
    bool first();
    bool last();
    bool next();
    // True when the table (as filtered) has no rows or next() went past the last.
    bool eof() const { return m_eof; }
    bool hasRow() const { return m_rowId >= 0 || m_state == State::Insert; }
    qint64 recordCount() const;
    // Re-reads the current row and takes a fresh row order at the next move.
    void refresh();

    // Moves to the first row, in index order within the filter, whose key
    // columns equal the values: exact, case-sensitive, null equals null.
    // keyFields are separated by ";". Returns false and stays put when no row
    // matches.
    bool locate(const QString &keyFields, const QVariantList &values);
    // The same with the key columns as a list, for names that hold a ";".
    bool locate(const QStringList &keyFields, const QVariantList &values);

    // The current row's value; null when the column holds none. Throws
    // DatabaseError for an unknown column.
    QVariant value(const QString &field) const;

    // Starts a new row with every column null; post() appends it and makes it current.
    void insert();
    // Starts editing the current row. Throws DatabaseError without a current row.
    void edit();
    // Sets a column of the row being inserted or edited. Text columns with a
    // width keep only that many characters; date-times are stored as day
    // numbers. Throws DatabaseError outside insert or edit, or for an unknown column.
    void setValue(const QString &field, const QVariant &value);
    // Writes the row. Throws DatabaseError; the cursor then stays in its state.
    void post();
    void cancel();
    State state() const { return m_state; }

private:
    int fieldIndex(const QString &field) const;
    QString insertStatement() const;
    QString whereClause(const QStringList &extraFields) const;
    QString locateStatement(const QStringList &fields) const;
    QString orderClause() const;
    QSqlQuery &cachedQuery(const QString &sql);
    void checkBrowseMode();
    void buildRowOrder();
    bool loadRow(qint64 rowId);
    void clearRow();
    bool syncPosition();
    void bindFilter(QSqlQuery &query) const;

    QSqlDatabase m_db;
    std::shared_ptr<KeptTableDefs> m_kept; // what the connection keeps for its cursors
    // What every cursor of the table works out from its definition, kept with it.
    std::shared_ptr<TableCursorLayout> m_layout;
    TableDef m_def;
    QHash<QString, int> m_fieldIndex; // lower-case name -> column
    QHash<QString, int> m_exactFieldIndex;
    QString m_quotedTable;
    QString m_columnList;
    QString m_loadSql;
    // Statements of m_queries by use: INSERT without and with a column the
    // statement numbers, UPDATE by the set of changed columns.
    QSqlQuery *m_insertQuery[2] = {nullptr, nullptr};
    QHash<QByteArray, QSqlQuery *> m_updateQueries;
    QString m_rowIdName; // "rowid" unless a column shadows it
    int m_rowNumberField = -1; // the INTEGER PRIMARY KEY column, -1 none
    QString m_indexName;
    QString m_orderBy;
    FieldValues m_filter;

    State m_state = State::Browse;
    QVariantList m_values;
    QList<bool> m_modified;
    qint64 m_rowId = -1;
    QVariantList m_savedValues; // restored by cancel()
    qint64 m_savedRowId = -1;

    std::vector<qint64> m_order; // row ids in index order, taken by first()/last()
    bool m_orderValid = false;
    qsizetype m_position = -1;
    bool m_eof = true;

    QHash<QString, std::shared_ptr<QSqlQuery>> m_queries;
};

// Leaves table editing the car's row of a session table (the first whose SessionCode, Number and
// TransponderID equal these, texts as the table stores them), or on a new row with those keys.
void EditCarRow(
    TableCursor &table, const QString &sessionCode, const QString &number, int32_t transponderId);

} // namespace vantrel
