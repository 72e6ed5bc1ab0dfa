#include "store/parsepassbatch.h"

#include "model/rowhold.h"
#include "model/sqlitestatement.h"

#include <exception>

namespace vantrel {

class ParsePassBatch::Pass : public ParsePass
{
public:
    explicit Pass(ParsePassBatch &batch)
        : m_batch(batch)
    { }
    void commit() override { m_batch.commit(); }
    void finish() override { m_batch.finishPass(); }
    void writeHeldRows() override { m_batch.writeHeldRows(); }

private:
    ParsePassBatch &m_batch;
};

ParsePassBatch::~ParsePassBatch()
{
    try {
        commit();
    } catch (const std::exception &) {
        // The owner commits before it lets the batch go and reports a failure there.
    }
}

std::unique_ptr<ParsePass> ParsePassBatch::beginPass(const QSqlDatabase &db)
{
    // A pass on another connection (the database was switched) starts a transaction of its own.
    if (m_open && m_connection != db.connectionName())
        commit();
    if (!m_open) {
        m_open = std::make_unique<DatabaseTransaction>(db);
        m_connection = db.connectionName();
        m_db = db;
        m_changesAtBegin = SqliteTotalChanges(SqliteHandleOf(db));
        m_since.start();
        m_hold = std::make_unique<RowHold>(db);
    }
    return std::make_unique<Pass>(*this);
}

void ParsePassBatch::finishPass()
{
    if (!m_open)
        return;
    // Held rows count as changed: they are written before the commit.
    const qsizetype held = m_hold ? m_hold->rows() : 0;
    if (m_since.elapsed() >= CommitIntervalMs
        || SqliteTotalChanges(SqliteHandleOf(m_db)) + held - m_changesAtBegin >= m_commitRows)
        commit();
    else if (held >= HeldRowsMost)
        m_hold->write();
}

void ParsePassBatch::commit()
{
    if (!m_open)
        return;
    // The held rows go first. A row that cannot be written keeps none of the others from their
    // commit; its failure is thrown after.
    std::exception_ptr failure;
    try {
        if (m_hold)
            m_hold->write();
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    m_hold.reset();
    // Gone before the commit can throw: a failed commit rolls back and leaves nothing open.
    const std::unique_ptr<DatabaseTransaction> open = std::move(m_open);
    open->commit();
    if (failure)
        std::rethrow_exception(failure);
}

void ParsePassBatch::writeHeldRows()
{
    if (m_hold)
        m_hold->write();
}

} // namespace vantrel
