#pragma once

#include "feed/qualifyingrecord.h"

namespace vantrel {

class SessionDatabase;

// Writes the qualifying record's columns of a car's Session row into the open
// session database, on the calling thread's connection with bound values; the
// row joins the transaction open on that connection (the parse pass's), else
// commits on its own. The program owns it beside the database, which must
// outlive it; used on the thread that decodes, under InputLock.
class QualifyingRowWriter : public QualifyingRows
{
public:
    explicit QualifyingRowWriter(SessionDatabase &database);

    bool sessionTableExists() override;
    // The key is matched as the columns will hold it (texts cut to their
    // widths), so a long session code or car number finds its own row again.
    void writeQualifyingRow(const QualifyingSessionRow &row) override;

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
