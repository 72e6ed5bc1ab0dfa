/*
 * Edits rows through prepared statements with positional parameters. Each function that builds its
 * own statement binds the values in the order of the question marks, and a failure to prepare or
 * to run it throws DatabaseError. Filing a section time instead chains the lookup, update and
 * append functions of the section log, from the closest match down to a new row.
 */
#include "store/recordrows.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QSqlQuery prepared(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        throw DatabaseError(query.lastError().text().toStdString());
    return query;
}

// The table name leads the message, as the driver's error text need not name it.
void execute(QSqlQuery &query, const char *table)
{
    if (!query.exec())
        throw DatabaseError(
            u"%1: %2"_s.arg(QString::fromLatin1(table), query.lastError().text()).toStdString());
}

} // namespace

void PutSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    const qint64 found = FindSectionLogRow(db, row);
    // A negative result means no such row. An update that returns false does not end the search
    // but leads on to the next attempt.
    if (found >= 0 && UpdateSectionLogRow(db, row, found))
        return;
    // A row changed behind the connection's back: the table is read again.
    const qint64 again = found >= 0 ? FindSectionLogRow(db, row) : -1;
    if (again >= 0 && UpdateSectionLogRow(db, row, again))
        return;
    // The crossings filed the same passage under a lap of their own (the control line was
    // moved away from the feed's): that row is the passage's, and it keeps its lap.
    if (const std::optional<SectionLogRowAt> passage = FindSectionPassageRow(db, row)) {
        SectionLogRow same = row;
        // Only the lap is taken over: a time sent for lap 12 whose passage is stored under lap 11
        // updates that row and leaves it at 11.
        same.Lap = passage->Lap;
        if (UpdateSectionLogRow(db, same, passage->rowId))
            return;
    }
    AppendSectionLogRow(db, row);
}

// The subquery picks the matching row with the lowest IDX, so further duplicates keep their
// status.
bool InvalidateSessionLogRow(const QSqlDatabase &db, const QString &sessionCode,
    const QString &number, int32_t elapsedTime, int32_t transponderId)
{
    // SQLite compares texts case-sensitively with "=", as the lookup must.
    QSqlQuery update = prepared(db,
        u"UPDATE \"SessionLog\" SET \"Status\" = 'Invalidated' WHERE \"IDX\" = (SELECT \"IDX\" "
        "FROM \"SessionLog\" WHERE \"SessionCode\" = ? AND \"Number\" = ? AND \"ElapsedTime\" = ? "
        "AND \"TransponderID\" = ? ORDER BY \"IDX\" LIMIT 1)"_s);
    update.addBindValue(sessionCode);
    update.addBindValue(number);
    update.addBindValue(elapsedTime);
    update.addBindValue(transponderId);
    execute(update, "SessionLog");
    return update.numRowsAffected() > 0;
}

// The rows stay in the table. SQLite counts matched rows even when the value does not change, so a
// repeated call returns the same number again.
int DeleteSessionLogRows(const QSqlDatabase &db, const QString &sessionCode, const QString &number,
    int32_t laps, int32_t elapsedTime)
{
    QSqlQuery update = prepared(db,
        u"UPDATE \"SessionLog\" SET \"Status\" = 'DELETED' WHERE \"SessionCode\" = ? AND "
        "\"Number\" = ? AND \"Laps\" = ? AND \"ElapsedTime\" = ?"_s);
    update.addBindValue(sessionCode);
    update.addBindValue(number);
    update.addBindValue(laps);
    update.addBindValue(elapsedTime);
    execute(update, "SessionLog");
    return update.numRowsAffected();
}

void AppendWeatherRow(const QSqlDatabase &db, const WeatherRow &row)
{
    QSqlQuery insert = prepared(db,
        u"INSERT INTO \"Weather\" (\"TrackStatus\", \"TOD\", \"ElapsedTime\", \"TrackTemp\", "
        "\"AmbientTemp\", \"Pressure\", \"Humidity\", \"DewPoint\", \"HeatIndex\", "
        "\"WindSpeed\", \"WindDirection\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // SQLite does not enforce a declared text width, so the cut is made here.
    insert.addBindValue(CutToColumnWidth(row.TrackStatus, 10));
    insert.addBindValue(row.TOD);
    insert.addBindValue(row.ElapsedTime);
    insert.addBindValue(row.TrackTemp);
    insert.addBindValue(row.AmbientTemp);
    insert.addBindValue(row.Pressure);
    insert.addBindValue(row.Humidity);
    insert.addBindValue(row.DewPoint);
    insert.addBindValue(row.HeatIndex);
    insert.addBindValue(row.WindSpeed);
    insert.addBindValue(CutToColumnWidth(row.WindDirection, 3));
    execute(insert, "Weather");
}

} // namespace vantrel
