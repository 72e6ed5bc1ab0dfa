#pragma once

#include "feed/sessionrows.h"

namespace vantrel {

class SessionDatabase;

// Writes the FlagTimes and SessionInfo rows of the session records into the
// session database on the calling thread's connection, so that they join the
// transaction of the parse pass holding it. Every value is bound; texts are
// cut to their column widths. Owned by whoever wires the decoder and used on
// the decoding thread with InputLock held; the database must outlive it.
class SessionRowWriter : public SessionRows
{
public:
    explicit SessionRowWriter(SessionDatabase &database);

    bool isOpen() override;
    // Throw DatabaseError when the statement fails.
    void insertFlagTimesRow(const FlagTimesRow &row) override;
    void updateLastFlagTimesRow(const FlagTimesRow &row) override;
    void writeSessionInfoRow(const SessionInfoRow &row) override;

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
