/*
 * Turns stint starts, closings and driver changes into inserts and updates of single Stints rows,
 * and can also write the table from the stints in memory. Each row operation first looks for the
 * row by session, car and start lap, with a null EndLap marking a row still open, and what it
 * finds decides between updating, inserting and leaving things alone. The column helpers build the
 * values that these operations share. The lookups and the writes that depend on them run in one
 * transaction, so the steps of an operation commit together.
 */
#include "store/stintrowwriter.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "store/rowstatements.h"
#include "store/sessiondatabase.h"

#include <QSqlQuery>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString StintsTable = u"Stints"_s;
const QString Running = u"RUNNING"_s;
const QString Completed = u"COMPLETED"_s;

// The row keys: every stint row belongs to a session and one car.
const QStringList ByStartLap = {u"SessionCode"_s, u"Number"_s, u"StartLap"_s};
const QStringList ByEndLap = {u"SessionCode"_s, u"Number"_s, u"EndLap"_s};
const QStringList ByStartAndEndLap = {u"SessionCode"_s, u"Number"_s, u"StartLap"_s, u"EndLap"_s};
const QStringList ByTimes = {u"SessionCode"_s, u"Number"_s, u"StartTime"_s, u"EndTime"_s};

// Values for the By... lists above, matched by position: session code and car number come first,
// then the values in more, in the order of the list's remaining columns.
QVariantList carKey(const SessionModel &model, const TCompetitorInfo &car, const QVariantList &more)
{
    return QVariantList {model.LiveSessionInfo.SessionCode, car.Number} + more;
}

// Leaves out Status and the end columns, which the caller adds. The driver is a parameter because
// a starting row takes the car's current driver, while the other callers pass the stint's own.
ColumnValues startColumns(const SessionModel &model, const TCompetitorInfo &car,
    const TStint &stint, const QString &driver)
{
    return {{u"SessionCode"_s, model.LiveSessionInfo.SessionCode}, {u"Number"_s, car.Number},
        {u"Class"_s, car.ClassName}, {u"TransponderID"_s, car.TransponderID},
        {u"DriverName"_s, driver}, {u"StartTime"_s, stint.StartTime},
        {u"StartLap"_s, stint.StartLap}, {u"StartTOD"_s, stint.StartTOD},
        {u"StartRank"_s, stint.StartRank}};
}

ColumnValues endColumns(const TStint &stint)
{
    return {{u"EndTime"_s, stint.EndTime}, {u"EndLap"_s, stint.EndLap}, {u"EndTOD"_s, stint.EndTOD},
        {u"EndRank"_s, stint.EndRank}};
}

// Rewrites the end columns, Class and Status only, so the start values and driver name already in
// the row survive.
void completeRow(
    const QSqlDatabase &db, const TCompetitorInfo &car, const TStint &stint, qint64 row)
{
    ColumnValues columns {{u"Class"_s, car.ClassName}};
    columns += endColumns(stint);
    columns.append({u"Status"_s, Completed});
    UpdateTableRow(db, StintsTable, columns, row);
}

} // namespace

StintRowWriter::StintRowWriter(SessionDatabase &database, const bool *writesEnabled)
    : m_database(database)
    , m_writesEnabled(writesEnabled)
{ }

// A null switch means writes are enabled. The switch is read through the pointer at each call, so
// a change takes effect at once. The row methods below do not test it themselves; callers have to
// ask first.
bool StintRowWriter::isOpen()
{
    return (!m_writesEnabled || *m_writesEnabled) && m_database.isOpen();
}

void StintRowWriter::startStintRows(
    const SessionModel &model, const TCompetitorInfo &car, const TStint &stint)
{
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    // A stint starting at lap 0 skips this step and leaves an open row as it is.
    if (stint.StartLap > 0) {
        // A row the car left open (its stint closed in memory only) ends where this one starts.
        const qint64 open
            = FindTableRow(db, StintsTable, ByEndLap, carKey(model, car, {QVariant()}));
        if (open >= 0) {
            UpdateTableRow(db, StintsTable,
                {{u"EndLap"_s, stint.StartLap}, {u"EndTime"_s, stint.StartTime},
                    {u"EndTOD"_s, stint.StartTOD}, {u"EndRank"_s, stint.StartRank},
                    {u"Status"_s, u"COMPLETE"_s}, {u"Class"_s, car.ClassName}},
                open);
        }
    }
    // Any row with this start lap, open or closed, prevents a second insert.
    if (FindTableRow(db, StintsTable, ByStartLap, carKey(model, car, {stint.StartLap})) < 0) {
        ColumnValues columns = startColumns(model, car, stint, car.Driver);
        columns.append({u"Status"_s, Running});
        InsertTableRow(db, StintsTable, columns);
    }
    transaction.commit();
}

void StintRowWriter::closeStintRows(
    const SessionModel &model, const TCompetitorInfo &car, const TStint &stint)
{
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    // Lookups go from the most to the least specific: the open row with this start lap, then any
    // row with it, then one with the same start and end times. Only when all three miss is a
    // finished row inserted.
    const qint64 open = FindTableRow(
        db, StintsTable, ByStartAndEndLap, carKey(model, car, {stint.StartLap, QVariant()}));
    if (open >= 0) {
        completeRow(db, car, stint, open);
    } else if (const qint64 started
               = FindTableRow(db, StintsTable, ByStartLap, carKey(model, car, {stint.StartLap}));
               started >= 0) {
        // A car off the track only moves a row's end forward, never back.
        const QVariant endLap = TableRowValue(db, StintsTable, u"EndLap"_s, started);
        // With a stored EndLap of 30, a car that is not Active changes the row for a stint ending
        // at lap 32 but not at 28; an Active car rewrites it in both cases.
        if (car.Status == u"Active"_s || (!endLap.isNull() && endLap.toInt() < stint.EndLap))
            completeRow(db, car, stint, started);
    } else if (FindTableRow(
                   db, StintsTable, ByTimes, carKey(model, car, {stint.StartTime, stint.EndTime}))
        < 0) {
        ColumnValues columns = startColumns(model, car, stint, stint.DriverName);
        columns += endColumns(stint);
        columns.append({u"Status"_s, Completed});
        InsertTableRow(db, StintsTable, columns);
    }
    transaction.commit();
}

void StintRowWriter::driverStintRows(
    const SessionModel &model, const TCompetitorInfo &car, const TStint &stint, int32_t oldStartLap)
{
    const QSqlDatabase db = m_database.connection();
    // Runs for every lap and writes one row at most, which a statement does whole: inside a
    // pass's transaction a level of its own (a savepoint) would only add work.
    std::optional<DatabaseTransaction> transaction;
    if (!DatabaseTransaction::active(db))
        transaction.emplace(db);
    ColumnValues columns {
        {u"TransponderID"_s, stint.TransponderID > 0 ? stint.TransponderID : car.TransponderID},
        {u"DriverName"_s, stint.DriverName}, {u"Class"_s, car.ClassName},
        {u"StartTime"_s, stint.StartTime}, {u"StartLap"_s, stint.StartLap},
        {u"StartTOD"_s, stint.StartTOD}, {u"StartRank"_s, stint.StartRank}, {u"Status"_s, Running}};
    // The search uses the old start lap because the row still carries it, while the columns hold
    // the new one. If the start moves from lap 12 to 15, the row found under 12 is rewritten to
    // 15; searching for 15 would miss it.
    const qint64 open = FindTableRow(
        db, StintsTable, ByStartAndEndLap, carKey(model, car, {oldStartLap, QVariant()}));
    if (open >= 0) {
        UpdateTableRow(db, StintsTable, columns, open);
    } else if (car.TrackStatus == u"K"_s) {
        // A car under a black flag does not reopen or start rows.
    } else if (const qint64 closed
               = FindTableRow(db, StintsTable, ByStartLap, carKey(model, car, {oldStartLap}));
               closed >= 0) {
        // Nulling the end columns reopens the row, so later lookups for a null EndLap find it
        // again.
        for (const QString &end : {u"EndTime"_s, u"EndLap"_s, u"EndTOD"_s, u"EndRank"_s})
            columns.append({end, QVariant()});
        UpdateTableRow(db, StintsTable, columns, closed);
    } else {
        ColumnValues row = startColumns(model, car, stint, stint.DriverName);
        row.append({u"Status"_s, Running});
        InsertTableRow(db, StintsTable, row);
    }
    if (transaction)
        transaction->commit();
}

void WriteStintsTable(const SessionModel &model, const QSqlDatabase &db, bool emptyFirst)
{
    if (!db.isValid() || !db.isOpen() || !db.tables().contains(StintsTable))
        return;
    // The delete and all the rewrites share this transaction, so a failure part way does not
    // commit an emptied or half-filled table.
    DatabaseTransaction transaction(db);
    if (emptyFirst) {
        QSqlQuery clear(db);
        if (!clear.exec(u"DELETE FROM "_s + QuoteSqlIdentifier(StintsTable)))
            throwStatementError(StintsTable, clear);
    }
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        for (const TStint &stint : car.Stints) {
            ColumnValues columns = startColumns(model, car, stint, stint.DriverName);
            // An end time below 1 means the stint is still running.
            if (stint.EndTime < 1) {
                columns.append({u"Status"_s, Running});
            } else {
                columns += endColumns(stint);
                columns.append({u"Status"_s, Completed});
            }
            // The start lap is the key, so two stints of one car with the same start lap end up in
            // one row, with the later one's values.
            WriteTableRow(
                db, StintsTable, ByStartLap, carKey(model, car, {stint.StartLap}), columns);
        }
    }
    transaction.commit();
}

} // namespace vantrel
