#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <stdexcept>

class QSqlDatabase;

namespace vantrel {

// Whole-database copies and sorted views of session tables, over SQLite
// through Qt Sql. Each call uses the connections it is given (or opens and
// closes its own) on the calling thread.

// An error of the database engine, with its message.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs one statement with its values bound, its rows read forward only. Throws DatabaseError
// naming the statement.
QSqlQuery RunSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Copies every table of the source database (definition, rows and indexes)
// into the database file destFileName, which is created when missing. A table
// of the same name already there is replaced; its other tables stay. The work
// is done on a copy that replaces the file only when complete, so a failure
// leaves an existing file as it was. Throws DatabaseError; a destination that
// is no database fails and is not touched.
void CopyDatabaseTo(const QString &destFileName, const QSqlDatabase &source);

// A sort field text: a field name, optionally followed by " DESC" (exact case)
// for a descending order, as in "TopSpeed DESC".
struct SortField
{
    QString name;
    bool descending = false;
};
SortField ParseSortField(const QString &text);

// A click on the title of field, for grids sorted by two keys: a new field becomes the sort
// (ascending) and the old sort, direction and all, the second key; the same field again flips
// between ascending and descending.
void SelectTitleClickSort(QString &currentSort, QString &previousSort, const QString &field);

// Finds or creates an index of table on field1 and, when not empty, field2,
// with their directions and without regard to letter case (COLLATE NOCASE), and
// returns its name; a repeated request reuses the index. Throws DatabaseError
// for an unknown table or field.
QString SortDataSet(
    const QString &field1, const QString &field2, const QSqlDatabase &db, const QString &table);

// The query that reads table in the order SortDataSet indexes: every column,
// ORDER BY the fields with COLLATE NOCASE and their directions.
QString SortedTableQuery(const QString &field1, const QString &field2, const QString &table);

// An SQL identifier in double quotes, inner quotes doubled.
QString QuoteSqlIdentifier(const QString &name);

} // namespace vantrel
