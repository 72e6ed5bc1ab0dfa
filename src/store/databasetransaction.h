#pragma once

#include <QSqlDatabase>

namespace vantrel {

// Groups the rows written by one unit of work (one parse pass, one table
// rebuild) into one transaction on a connection of the calling thread. The
// outermost transaction on a connection begins, commits and rolls back; one
// opened inside it joins it, and its commit() and rollback() do nothing.
// Destroying an uncommitted outermost transaction rolls it back.
class DatabaseTransaction
{
public:
    // Takes the write lock at once (BEGIN IMMEDIATE), so the work never fails
    // half-way on a lock upgrade; waits up to the connection's busy time-out.
    // Throws DatabaseError.
    explicit DatabaseTransaction(const QSqlDatabase &db);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction &) = delete;
    DatabaseTransaction &operator=(const DatabaseTransaction &) = delete;

    bool isOutermost() const { return m_outermost; }
    // Throws DatabaseError when the commit fails; the transaction is then rolled back.
    void commit();
    void rollback();

private:
    void finish();

    QSqlDatabase m_db;
    bool m_outermost = false;
    bool m_active = true;
};

} // namespace vantrel
