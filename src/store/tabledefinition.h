#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vantrel {

// The column kinds of the session store's tables. AutoInc is numbered by the
// database on insert; String columns carry their width in FieldDef::size.
// Memo is text of any length.
enum class FieldType { AutoInc, String, Integer, Largeint, Float, DateTime, Boolean, Memo };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // width of a String column, 0 otherwise

    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

// A named index of one table. The index the original calls "Primary" is the
// table's AutoInc row number; every other index is a real database index.
struct IndexDef
{
    QString name;
    QStringList fields;
    QStringList descFields; // fields of `fields` that sort descending
    bool primary = false;

    friend bool operator==(const IndexDef &, const IndexDef &) = default;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    QString defaultIndex; // the index a freshly opened table is left on
    // A table of the connection's temporary schema: it lives only as long as the
    // connection that created it, is never written to the database file, and its
    // name shadows a file table of the same name in every statement of that
    // connection.
    bool temporary = false;

    friend bool operator==(const TableDef &, const TableDef &) = default;
};

// Raises the DatabaseError of common/dbtools.h with the text.
[[noreturn]] void throwDatabaseError(const QString &message);

// Index names are global in one database file, while the tables reuse them
// ("Number" on five tables): the stored name is the table name, ".", the name.
QString storedIndexName(const QString &table, const QString &index);

// The declared SQL type of a field, e.g. "VARCHAR(4)" or "BIGINT".
QString declaredType(const FieldDef &field, bool primaryKey);

// True when the connection sees a table of that name, in the file or in its
// temporary schema.
bool tableExists(const QSqlDatabase &db, const QString &table);

// Creates the table with its fields in order and every index of the definition.
// Throws DatabaseError.
void createTable(const QSqlDatabase &db, const TableDef &def);

// Adds an index to an existing table. Throws DatabaseError.
void addIndex(const QSqlDatabase &db, const QString &table, const IndexDef &index);

// Drops the table. Throws DatabaseError.
void deleteTable(const QSqlDatabase &db, const QString &table);

// Deletes every row. Throws DatabaseError.
void emptyTable(const QSqlDatabase &db, const QString &table);

// Reads a table's definition back from the database: fields in order with their
// kinds and widths, the "Primary" index for an AutoInc row number, then the
// other indexes in the order they were created. defaultIndex stays empty. A
// temporary table is found first, as statements of the connection find it.
// Throws DatabaseError when the table does not exist.
TableDef readTableDef(const QSqlDatabase &db, const QString &table);

} // namespace vantrel
