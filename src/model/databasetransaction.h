#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vantrel {

// Groups the rows of one unit of work (a parse pass, a table rebuild, one
// model routine's rows) so that they take effect together, on a connection of
// the calling thread. The outermost level on a connection begins a
// transaction that takes the write lock at once (BEGIN IMMEDIATE), so the
// work never fails half-way on a lock upgrade, and commits or rolls it back.
// A level opened inside another is a savepoint: its commit hands its rows to
// the level around it, and its rollback drops only its own rows. Destroying a
// level that was not committed rolls it back. Levels end in the reverse order
// of their making. Used only on the thread that owns the connection.
class DatabaseTransaction
{
public:
    // Waits up to the connection's busy time-out for the write lock. A
    // transaction begun on the connection by other means is joined with a
    // savepoint. Throws DatabaseError.
    explicit DatabaseTransaction(const QSqlDatabase &db);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction &) = delete;
    DatabaseTransaction &operator=(const DatabaseTransaction &) = delete;

    // True while a level is open on db's connection on this thread.
    static bool active(const QSqlDatabase &db);
    // How many levels are open on db's connection on this thread (0: none).
    static int depth(const QSqlDatabase &db);

    bool isOutermost() const { return m_savepoint.isEmpty(); }
    // Throws DatabaseError when the commit fails; the level is then rolled back.
    void commit();
    // Throws DatabaseError when the rollback fails.
    void rollback();

private:
    void finish();

    QSqlDatabase m_db;
    QString m_connection;
    QString m_savepoint; // empty for the outermost level
    bool m_active = true;
};

} // namespace vantrel
