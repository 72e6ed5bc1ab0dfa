#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vantrel {

// Makes the rows one model routine writes to a session database take effect
// together. A savepoint nests inside a transaction the caller already holds
// (a parse pass's) and, on a connection without one, begins its own that
// release() commits. Destroying a savepoint that was not released rolls its
// rows back. Used on the thread that owns the connection.
class SqlSavepoint
{
public:
    // name is a fixed identifier of the routine, never text from outside.
    // Throws DatabaseError.
    SqlSavepoint(const QSqlDatabase &db, const QString &name);
    ~SqlSavepoint();
    SqlSavepoint(const SqlSavepoint &) = delete;
    SqlSavepoint &operator=(const SqlSavepoint &) = delete;

    // Keeps the rows. Throws DatabaseError; the rows are then rolled back.
    void release();
    // Drops the rows written since the savepoint.
    void rollback();

private:
    void run(const QString &sql);

    QSqlDatabase m_db;
    QString m_name;
    bool m_active = true;
};

} // namespace vantrel
