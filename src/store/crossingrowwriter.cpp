/*
 * Passes line crossings to the table functions of the model, looking up the open connection for
 * each call and reporting an invalid one through the return value instead of throwing.
 */
#include "store/crossingrowwriter.h"

#include "model/linecrossinglog.h"
#include "store/sessiondatabase.h"

namespace vantrel {

CrossingRowWriter::CrossingRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool CrossingRowWriter::appendLineCrossingRow(const LineCrossingLogRow &row)
{
    const QSqlDatabase db = m_database.openConnection();
    if (!db.isValid())
        return false;
    AddLineCrossingRow(db, row);
    return true;
}

CrossingRowWriter::Written CrossingRowWriter::writeLineCrossingRow(const LineCrossingLogRow &row)
{
    const QSqlDatabase db = m_database.openConnection();
    if (!db.isValid())
        return Written::NoTable;
    // True means an existing row was updated, false that one was added.
    return WriteLineCrossingRow(db, row) ? Written::Updated : Written::Appended;
}

} // namespace vantrel
