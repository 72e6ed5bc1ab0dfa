#pragma once

#include "feed/parsepass.h"
#include "model/databasetransaction.h"
#include "model/rowhold.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <memory>

namespace vantrel {

// Joins the parse passes of a long run of decoding on one thread (a replayed log, a jump, the
// replayer) into fewer, larger transactions: a pass's rows wait for the batch's next commit,
// made when a pass ends after the commit interval, before the session checks (which may close or
// switch the database) and when the batch ends. The SectionLog and LineCrossingLog rows are held
// back meanwhile (model/rowhold.h) and written at the commit or when writeHeldRows() asks. The
// live feed keeps one transaction per pass, so that a killed program loses at most the open
// pass. Used only on the thread that made it.
class ParsePassBatch
{
public:
    // Every commit writes each page its rows touched again, most of them index pages that the
    // next rows touch too. A pass ends the open transaction once it holds this many changed rows
    // (a full race changes about 250,000) or this much work, whichever comes first.
    static constexpr qint64 CommitRows = 100000;
    static constexpr qint64 CommitIntervalMs = 5000;
    // A pass that ends with this many rows held writes them: batches of this size find the
    // indexes in the caches as well as larger ones, and the memory they take stays small.
    static constexpr qsizetype HeldRowsMost = 20000;

    // commitRows: the changed rows after which a pass commits (the tests give a few).
    explicit ParsePassBatch(qint64 commitRows = CommitRows)
        : m_commitRows(commitRows)
    { }
    ~ParsePassBatch(); // commits what is open; a failure there is lost, call commit() first
    ParsePassBatch(const ParsePassBatch &) = delete;
    ParsePassBatch &operator=(const ParsePassBatch &) = delete;

    // A pass on db's connection that joins the batch's open transaction (begun here when none
    // is). Throws DatabaseError when no transaction can be begun.
    std::unique_ptr<ParsePass> beginPass(const QSqlDatabase &db);

    // Commits the open transaction, if any. Throws DatabaseError; the rows are then rolled back.
    // A held row that cannot be written is left out and its failure thrown after the commit.
    void commit();

    // Writes the rows the open transaction holds back (model/rowhold.h): the SectionLog and
    // LineCrossingLog rows of its passes wait for its commit, or for this. Whoever lets
    // something besides the record handlers read those tables on the connection in between (the
    // windows) calls it first. Throws DatabaseError.
    void writeHeldRows();

private:
    class Pass;

    // Commits when the open transaction is due (the interval, the changed rows), else writes
    // the held rows once HeldRowsMost wait.
    void finishPass();

    std::unique_ptr<DatabaseTransaction> m_open;
    std::unique_ptr<RowHold> m_hold; // while m_open
    QString m_connection;
    QElapsedTimer m_since;
    QSqlDatabase m_db; // the open transaction's connection, for its count of changed rows
    qint64 m_changesAtBegin = 0;
    qint64 m_commitRows;
};

} // namespace vantrel
