#include "model/rowhold.h"

#include "model/databasetransaction.h"

#include <exception>

namespace vantrel {

RowHold::RowHold(const QSqlDatabase &db)
    : m_db(db)
{
    const int level = DatabaseTransaction::depth(db);
    m_outerSectionLevel = holdSectionRows(db, level);
    m_outerCrossingLevel = holdCrossingRows(db, level);
}

RowHold::~RowHold()
{
    try {
        write();
    } catch (const std::exception &) {
        // The owner writes them first (write()) and reports a failure there.
    }
    holdSectionRows(m_db, m_outerSectionLevel);
    holdCrossingRows(m_db, m_outerCrossingLevel);
}

void RowHold::write()
{
    WriteHeldRows(m_db);
}

qsizetype RowHold::rows() const
{
    return heldSectionRowCount(m_db) + heldCrossingRowCount(m_db);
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
