/*
 * Lets transactions nest on one connection by counting depth per connection name. Only the
 * outermost object sends BEGIN, COMMIT or ROLLBACK; inner ones just lower the count, so their
 * writes stand or fall with it.
 */
#include "store/databasetransaction.h"

#include "common/dbtools.h"
#include "store/tabledefinition.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Open transactions per connection; connections never cross threads.
thread_local QHash<QString, int> t_depth;

void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
}

} // namespace

DatabaseTransaction::DatabaseTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    int &depth = t_depth[m_db.connectionName()];
    // Run before the count rises: if BEGIN throws, the depth stays 0 and the next attempt begins
    // afresh.
    if (depth == 0)
        run(m_db, u"BEGIN IMMEDIATE"_s);
    m_outermost = depth == 0;
    ++depth;
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (m_active) {
        try {
            rollback();
        } catch (const DatabaseError &) {
            // A failed rollback leaves nothing to undo: SQLite ends the transaction.
        }
    }
}

void DatabaseTransaction::finish()
{
    m_active = false;
    auto it = t_depth.find(m_db.connectionName());
    if (it != t_depth.end() && --it.value() <= 0)
        t_depth.erase(it);
}

void DatabaseTransaction::commit()
{
    if (!m_active)
        return;
    if (!m_outermost) {
        finish();
        return;
    }
    try {
        run(m_db, u"COMMIT"_s);
    } catch (const DatabaseError &) {
        // A failed COMMIT can leave the SQLite transaction open, so it is rolled back before the
        // error goes on.
        try {
            rollback();
        } catch (const DatabaseError &) {
            // The commit's error is the one to report.
        }
        throw;
    }
    finish();
}

void DatabaseTransaction::rollback()
{
    if (!m_active)
        return;
    // The count drops first, so it stays right even if ROLLBACK throws.
    finish();
    if (m_outermost)
        run(m_db, u"ROLLBACK"_s);
}

} // namespace vantrel
