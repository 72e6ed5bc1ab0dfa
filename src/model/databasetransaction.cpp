#include "model/databasetransaction.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Open levels per connection; a connection never crosses threads.
thread_local QHash<QString, int> t_depth;

// SQLite's result code for "cannot start a transaction within a transaction".
const QString SqliteError = u"1"_s;

// Runs one of the few transaction statements, kept prepared for the connection: a parse pass
// and every row writer's level would otherwise parse them anew each time.
bool run(const QSqlDatabase &db, const QString &sql, QSqlError *error = nullptr)
{
    SqliteStatement *query = nullptr;
    try {
        query = &preparedStatement(db, sql);
    } catch (const DatabaseError &) {
        QSqlQuery once(db);
        if (once.exec(sql))
            return true;
        if (error)
            *error = once.lastError();
        return false;
    }
    const bool ok = query->exec();
    if (!ok && error)
        *error = query->lastError();
    query->finish();
    return ok;
}

[[noreturn]] void fail(const QString &sql, const QSqlError &error)
{
    throw DatabaseError(u"%1: %2"_s.arg(sql, error.text()).toStdString());
}

void runOrThrow(const QSqlDatabase &db, const QString &sql)
{
    QSqlError error;
    if (!run(db, sql, &error))
        fail(sql, error);
}

} // namespace

DatabaseTransaction::DatabaseTransaction(const QSqlDatabase &db)
    : m_db(db)
    , m_connection(db.connectionName())
{
    int &depth = t_depth[m_connection];
    if (depth == 0) {
        const QString begin = u"BEGIN IMMEDIATE"_s;
        QSqlError error;
        if (!run(m_db, begin, &error)) {
            // A busy database is a failure; a transaction the caller began
            // without this class is one to nest in.
            if (error.nativeErrorCode() != SqliteError)
                fail(begin, error);
            m_savepoint = u"vantrel_level_0"_s;
        }
    } else {
        m_savepoint = u"vantrel_level_%1"_s.arg(depth);
    }
    if (!m_savepoint.isEmpty())
        runOrThrow(m_db, u"SAVEPOINT "_s + m_savepoint);
    ++depth;
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const DatabaseError &) {
        // A failed rollback leaves nothing to undo: SQLite ends the transaction.
    }
}

bool DatabaseTransaction::active(const QSqlDatabase &db)
{
    return t_depth.value(db.connectionName()) > 0;
}

int DatabaseTransaction::depth(const QSqlDatabase &db)
{
    return t_depth.value(db.connectionName());
}

void DatabaseTransaction::finish()
{
    m_active = false;
    auto it = t_depth.find(m_connection);
    if (it != t_depth.end() && --it.value() <= 0)
        t_depth.erase(it);
}

void DatabaseTransaction::commit()
{
    if (!m_active)
        return;
    try {
        runOrThrow(m_db, isOutermost() ? u"COMMIT"_s : u"RELEASE "_s + m_savepoint);
    } catch (const DatabaseError &) {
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
    finish();
    if (isOutermost()) {
        runOrThrow(m_db, u"ROLLBACK"_s);
        return;
    }
    // ROLLBACK TO keeps the savepoint open; the RELEASE after it ends it.
    runOrThrow(m_db, u"ROLLBACK TO "_s + m_savepoint);
    runOrThrow(m_db, u"RELEASE "_s + m_savepoint);
}

} // namespace vantrel
