#pragma once

#include "feed/crossingrows.h"

namespace vantrel {

class SessionDatabase;

// Writes the line-crossing record's LineCrossingLog rows into the session
// database, on the calling thread's connection, so that the rows join the
// transaction the parse pass holds open there. The rows are written by the
// table's one writer, AppendLineCrossingRow, whose statement is kept prepared
// per connection. Owned by whoever wires the decoder; used by the decoding
// thread with InputLock held. The session database must outlive it.
class CrossingRowWriter : public CrossingRows
{
public:
    explicit CrossingRowWriter(SessionDatabase &database);
    CrossingRowWriter(const CrossingRowWriter &) = delete;
    CrossingRowWriter &operator=(const CrossingRowWriter &) = delete;

    // AddLineCrossingRow on the open database; false while none is open. Texts
    // are cut to their column widths. Throws DatabaseError when the insert fails.
    bool appendLineCrossingRow(const LineCrossingLogRow &row) override;

    // How writeLineCrossingRow went.
    enum class Written { NoTable, Appended, Updated };
    // Writes the row of one crossing that may arrive again (a resend, a refresh
    // after a reconnect): the row of the same car, line and elapsed time is
    // updated, else one is appended. Throws DatabaseError.
    Written writeLineCrossingRow(const LineCrossingLogRow &row);

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
