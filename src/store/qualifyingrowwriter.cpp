#include "store/qualifyingrowwriter.h"

#include "model/databasetransaction.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

using namespace Qt::StringLiterals;

namespace vantrel {

QualifyingRowWriter::QualifyingRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool QualifyingRowWriter::sessionTableExists()
{
    return m_database.isOpen();
}

void QualifyingRowWriter::writeQualifyingRow(const QualifyingSessionRow &row)
{
    // A cursor per row: the connection is the calling thread's and is reopened
    // when the program switches session files, which would strand a kept one.
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"Session"_s);
    EditCarRow(table, row.SessionCode, row.Number, row.TransponderID);
    table.setValue(u"QRank"_s, row.QRank);
    table.setValue(u"WUTime"_s, qint64(row.WUTime));
    table.setValue(u"L1Time"_s, qint64(row.L1Time));
    table.setValue(u"L2Time"_s, qint64(row.L2Time));
    table.setValue(u"L3Time"_s, qint64(row.L3Time));
    table.setValue(u"L4Time"_s, qint64(row.L4Time));
    table.setValue(u"QTime"_s, row.QTime);
    table.setValue(u"QLaps"_s, row.QLaps);
    table.setValue(u"QStatus"_s, row.QStatus);
    table.setValue(u"TimeBLeader"_s, row.TimeBLeader);
    table.setValue(u"TimeBPrec"_s, row.TimeBPrec);
    table.setValue(u"TimeStamp"_s, row.TimeStamp);
    table.post();
    transaction.commit();
}

} // namespace vantrel
