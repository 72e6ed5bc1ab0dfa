#pragma once

#include "feed/crossingrows.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <unordered_map>

class QSqlQuery;
class QThread;

namespace vantrel {

class SessionDatabase;

// Writes the line-crossing record's LineCrossingLog rows into the session
// database, on the calling thread's connection, so that the rows join the
// transaction the parse pass holds open there. Every value is bound. Owned by
// whoever wires the decoder; used by the decoding thread with InputLock held.
// The session database must outlive it.
class CrossingRowWriter : public CrossingRows
{
public:
    explicit CrossingRowWriter(SessionDatabase &database);
    ~CrossingRowWriter() override;
    CrossingRowWriter(const CrossingRowWriter &) = delete;
    CrossingRowWriter &operator=(const CrossingRowWriter &) = delete;

    // False while no session database is open. Texts are cut to their column
    // widths. Throws DatabaseError when the insert fails.
    bool appendLineCrossingRow(const LineCrossingLogRow &row) override;

private:
    // The insert statement prepared on one thread's connection.
    struct Statement
    {
        QString connectionName;
        std::unique_ptr<QSqlQuery> query;
    };

    QSqlQuery &statementFor(const QSqlDatabase &db, bool fresh);

    SessionDatabase &m_database;
    std::unordered_map<QThread *, Statement> m_statements; // each thread touches only its own entry
};

// Appends row to the LineCrossingLog table of db with a statement of its own.
// Throws DatabaseError.
void AppendLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row);

} // namespace vantrel
