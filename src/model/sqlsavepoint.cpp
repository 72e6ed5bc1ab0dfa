#include "model/sqlsavepoint.h"

#include "common/dbtools.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

SqlSavepoint::SqlSavepoint(const QSqlDatabase &db, const QString &name)
    : m_db(db)
    , m_name(QuoteSqlIdentifier(name))
{
    run(u"SAVEPOINT "_s + m_name);
}

SqlSavepoint::~SqlSavepoint()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const DatabaseError &) {
        // Nothing is left to undo when the rollback itself fails.
    }
}

void SqlSavepoint::release()
{
    if (!m_active)
        return;
    try {
        run(u"RELEASE "_s + m_name);
    } catch (const DatabaseError &) {
        rollback();
        throw;
    }
    m_active = false;
}

void SqlSavepoint::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // ROLLBACK TO keeps the savepoint open; the RELEASE after it ends it (and
    // the transaction it began, now empty).
    run(u"ROLLBACK TO "_s + m_name);
    run(u"RELEASE "_s + m_name);
}

void SqlSavepoint::run(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throw DatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()).toStdString());
}

} // namespace vantrel
