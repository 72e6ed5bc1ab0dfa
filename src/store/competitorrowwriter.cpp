/*
 * Writes entry data to the Competitors table, one car at a time. Each writing method takes the
 * current connection, opens a transaction and a cursor on it, then posts and commits.
 * takeOverRowWithoutTransponder has to run before writeCompetitorRow to have its effect, since it
 * gives an existing row the key that the write then looks for.
 */
#include "store/competitorrowwriter.h"

#include "model/databasetransaction.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

using namespace Qt::StringLiterals;

namespace vantrel {

CompetitorRowWriter::CompetitorRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool CompetitorRowWriter::competitorsTableExists()
{
    return m_database.isOpen();
}

void CompetitorRowWriter::writeCompetitorRow(const CompetitorEntryRow &row)
{
    // A cursor per row: the connection is the calling thread's and is reopened
    // when the program switches session files, which would strand a kept one.
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"Competitors"_s);
    EditCarRow(table, row.SessionCode, row.Number, row.TransponderID);
    table.setValue(u"ShortName"_s, row.ShortName);
    // Optional fields that hold no value are not assigned at all, which differs from assigning an
    // empty text.
    if (row.StartPosition)
        table.setValue(u"StartPosition"_s, qint64(*row.StartPosition));
    table.setValue(u"FirstName"_s, row.FirstName);
    table.setValue(u"LastName"_s, row.LastName);
    table.setValue(u"FullName"_s, row.FullName);
    const auto setIfGiven = [&table](const QString &field, const std::optional<QString> &value) {
        if (value)
            table.setValue(field, *value);
    };
    setIfGiven(u"HomeTown"_s, row.HomeTown);
    setIfGiven(u"Class"_s, row.Class);
    setIfGiven(u"Chassis"_s, row.Chassis);
    setIfGiven(u"TeamName"_s, row.TeamName);
    setIfGiven(u"Engine"_s, row.Engine);
    table.post();
    transaction.commit();
}

void CompetitorRowWriter::takeOverRowWithoutTransponder(const CompetitorEntryRow &row)
{
    // A negative number means no transponder is known, so there is nothing to take over.
    if (row.TransponderID < 0)
        return;
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"Competitors"_s);
    const QString code = table.storedText(u"SessionCode"_s, row.SessionCode);
    const QString car = table.storedText(u"Number"_s, row.Number);
    const QString key = u"SessionCode;Number;TransponderID"_s;
    // The order matters: the second search runs only if the first finds nothing, and it leaves the
    // cursor on the row to edit. With transponder 123 for car 7, a row (7, 123) ends the call,
    // while a lone (7, -1) becomes (7, 123).
    if (table.locate(key, {code, car, row.TransponderID}) || !table.locate(key, {code, car, -1}))
        return;
    table.edit();
    table.setValue(u"TransponderID"_s, row.TransponderID);
    table.post();
    transaction.commit();
}

void CompetitorRowWriter::updateStartPosition(const CompetitorEntryRow &row)
{
    if (!row.StartPosition)
        return;
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"Competitors"_s);
    // An unchanged position is not written again. Returning here lets the transaction's destructor
    // end it with nothing posted.
    if (!table.locate(u"SessionCode;Number;TransponderID"_s,
            {table.storedText(u"SessionCode"_s, row.SessionCode),
                table.storedText(u"Number"_s, row.Number), row.TransponderID})
        || table.value(u"StartPosition"_s) == QVariant(qint64(*row.StartPosition)))
        return;
    table.edit();
    table.setValue(u"StartPosition"_s, qint64(*row.StartPosition));
    table.post();
    transaction.commit();
}

} // namespace vantrel
