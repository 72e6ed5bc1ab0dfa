#include "model/rowhold.h"

#include "common/dbtools.h"
#include "model/databasetransaction.h"

#include <QHash>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The transaction level rows are held at, per connection (kept apart from what the writers
// remember of the tables, which emptying a table drops); a connection never crosses threads.
thread_local QHash<QString, int> t_holdLevel;

} // namespace

RowHold::RowHold(const QSqlDatabase &db)
    : m_db(db)
{
    // Rows held by an outer hold keep their places before the ones held from here.
    WriteHeldRows(db);
    m_outerLevel = t_holdLevel.value(db.connectionName());
    t_holdLevel.insert(db.connectionName(), DatabaseTransaction::depth(db));
}

RowHold::~RowHold()
{
    try {
        write();
    } catch (const std::exception &) {
        // The owner writes them first (write()) and reports a failure there.
    }
    if (m_outerLevel > 0)
        t_holdLevel.insert(m_db.connectionName(), m_outerLevel);
    else
        t_holdLevel.remove(m_db.connectionName());
}

bool RowsHeldNow(const QSqlDatabase &db)
{
    if (t_holdLevel.isEmpty())
        return false;
    const int level = t_holdLevel.value(db.connectionName());
    return level > 0 && DatabaseTransaction::depth(db) == level;
}

void RowHold::write()
{
    WriteHeldRows(m_db);
}

qsizetype RowHold::rows() const
{
    return heldSectionRowCount(m_db) + heldCrossingRowCount(m_db);
}

void WriteRowsInTurn(
    qsizetype count, const QString &table, const std::function<void(qsizetype)> &write)
{
    std::optional<DatabaseError> failure;
    qsizetype failed = 0;
    for (qsizetype i = 0; i < count; ++i) {
        try {
            write(i);
        } catch (const DatabaseError &e) {
            ++failed;
            if (!failure)
                failure = e;
        }
    }
    if (failure) {
        throw DatabaseError(u"%1 of %2 %3 rows not stored: %4"_s.arg(failed)
                                .arg(count)
                                .arg(table, QString::fromUtf8(failure->what()))
                                .toStdString());
    }
}

void WriteHeldRows(const QSqlDatabase &db)
{
    // The crossings are written even when a section row fails.
    std::exception_ptr failure;
    try {
        writeHeldSectionRows(db);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    writeHeldCrossingRows(db);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vantrel
