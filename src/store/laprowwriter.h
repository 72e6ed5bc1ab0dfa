#pragma once

#include "feed/laprows.h"

namespace vantrel {

class SessionDatabase;

// Writes the completed-lap record's rows into the Session and SessionLog
// tables of the open session database. Each call works on the calling
// thread's connection with bound values and statements kept prepared for that
// connection, and the rows join the transaction open on that connection (the
// parse pass's), else commit on their own. The
// program owns it beside the database, which must outlive it; used on the
// thread that decodes, under InputLock.
class LapRowWriter : public LapRows
{
public:
    explicit LapRowWriter(SessionDatabase &database);

    bool sessionTableExists() override;
    bool sessionLogTableExists() override;
    // The key is matched as the columns will hold it (texts cut to their
    // widths), so a long session code or car number finds its own row again.
    void writeSessionRow(const CompletedLapRow &row) override;
    void appendSessionLogRow(const CompletedLapRow &row) override;

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
