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
    AppendLineCrossingRow(db, row);
    return true;
}

} // namespace vantrel
