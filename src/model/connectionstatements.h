#pragma once

#include "model/sqlitestatement.h"

#include <QSqlQuery>
#include <QString>

#include <memory>

class QSqlDatabase;

namespace vantrel {

// Statements kept prepared for one database connection, so that a row writer
// called for every record does not parse the same statement for each row.
// They are kept per connection name: a connection belongs to one thread, and
// only that thread uses what is kept for it. Whoever closes or removes a
// connection drops its statements first (dropPreparedStatements), because a
// statement must not outlive the connection it was prepared on. A connection
// removed and added again under the same name (a new driver) starts afresh.

// The statement sql, prepared on db's connection at its first use; fresh
// prepares it again. Throws DatabaseError when it cannot be prepared. A statement kept
// for a connection that was closed without dropping them first is finished here, and that
// connection, which SQLite keeps open while a statement of it lives, closed with it.
SqliteStatement &preparedStatement(const QSqlDatabase &db, const QString &sql, bool fresh = false);

// What a kept memory describes: the rows (gone when a table is emptied) or the tables
// themselves (their definitions and statements built from them, which whoever keeps them
// checks against the schema version).
enum class KeptAbout { Rows, Tables };

// What a writer keeps for db's connection beside its statements (the row ids it wrote, by the
// key it finds them with): made by make at the first use under name, and dropped with the
// statements, so that nothing kept outlives the connection, or the file, it describes. Used
// on the connection's thread only, like the statements.
std::shared_ptr<void> connectionMemory(const QSqlDatabase &db, const char *name,
    std::shared_ptr<void> (*make)(), KeptAbout about = KeptAbout::Rows);

template<typename T>
std::shared_ptr<T> keptForConnection(
    const QSqlDatabase &db, const char *name, KeptAbout about = KeptAbout::Rows)
{
    return std::static_pointer_cast<T>(connectionMemory(
        db, name, []() -> std::shared_ptr<void> { return std::make_shared<T>(); }, about));
}

// Drops what the writers keep for db's connection about its rows (connectionMemory), for a
// step that removes rows behind their backs (a table emptied): kept row ids would otherwise
// stay, one for every key the connection ever wrote. The statements, and what is kept about
// the tables, stay.
void forgetConnectionMemory(const QSqlDatabase &db);

// Forgets every statement kept for the connection. Call it on the thread that
// owns the connection (or once that thread has ended) before closing it.
void dropPreparedStatements(const QString &connectionName);

// How many statements are kept for the connection.
qsizetype preparedStatementCount(const QString &connectionName);

// Throws DatabaseError with the table name and the statement's last error.
[[noreturn]] void throwStatementError(const QString &table, const QSqlQuery &query);
[[noreturn]] void throwStatementError(const QString &table, const SqliteStatement &query);

// Runs the kept statement sql with the values bind(query) sets and returns it,
// for reading its rows. A failure is tried once more with the statement
// prepared afresh before it counts: a connection closed and opened again by
// other means than the session database leaves its kept statements unusable.
// Throws DatabaseError naming table.
template<typename Bind>
SqliteStatement &execPrepared(
    const QSqlDatabase &db, const QString &sql, const QString &table, const Bind &bind)
{
    SqliteStatement *query = &preparedStatement(db, sql);
    bind(*query);
    if (query->exec())
        return *query;
    query = &preparedStatement(db, sql, true);
    bind(*query);
    if (!query->exec())
        throwStatementError(table, *query);
    return *query;
}

} // namespace vantrel
