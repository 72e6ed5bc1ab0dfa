/*
 * Turns flag-period and session records into rows of the FlagTimes and SessionInfo tables. A write
 * looks up the IDX of its row by position, start time or session code, then edits that row or,
 * where the method provides for it, inserts one; updateFlagPeriodRow instead takes an IDX such as
 * writeFlagPeriodRow returns. Columns are collected as name and value pairs, so an unset optional
 * leaves its column out. Statements run through runWrite, which turns a failure into a
 * DatabaseError.
 */
#include "store/sessionrowwriter.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "store/sessiondatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using Columns = std::vector<std::pair<QString, QVariant>>;

// Without statistics just the set optionals are listed, so an edit leaves the stored totals and
// TrackStatus alone. The widths 10 and 4 repeat the FlagTimes sizes in sessionschema.cpp and must
// change with them.
Columns flagColumns(const FlagTimesRow &row)
{
    Columns columns;
    if (row.statistics) {
        columns = {{u"TrackStatus"_s, CutToColumnWidth(row.TrackStatus, 10)}, {u"GreenTime"_s, row.GreenTime},
            {u"GreenLaps"_s, row.GreenLaps}, {u"YellowTime"_s, row.YellowTime},
            {u"YellowLaps"_s, row.YellowLaps}, {u"RedTime"_s, row.RedTime},
            {u"NumYellows"_s, row.NumYellows}, {u"LeadChanges"_s, row.LeadChanges},
            {u"AverageSpeed"_s, row.AverageSpeed}};
    }
    if (row.Leader)
        columns.emplace_back(u"Leader"_s, CutToColumnWidth(*row.Leader, 4));
    if (row.LeaderLap)
        columns.emplace_back(u"LeaderLap"_s, *row.LeaderLap);
    if (row.Duration)
        columns.emplace_back(u"Duration"_s, *row.Duration);
    if (row.ElapsedTime)
        columns.emplace_back(u"ElapsedTime"_s, *row.ElapsedTime);
    if (row.TOD)
        columns.emplace_back(u"TOD"_s, *row.TOD);
    return columns;
}

// The flag totals of a period kept by its start time, with its leader when known.
Columns flagPeriodTotals(const FlagTimesRow &row)
{
    Columns columns = {{u"GreenTime"_s, row.GreenTime}, {u"GreenLaps"_s, row.GreenLaps},
        {u"YellowTime"_s, row.YellowTime}, {u"YellowLaps"_s, row.YellowLaps},
        {u"RedTime"_s, row.RedTime}, {u"NumYellows"_s, row.NumYellows}};
    if (row.Leader)
        columns.emplace_back(u"Leader"_s, CutToColumnWidth(*row.Leader, 4));
    if (row.LeaderLap)
        columns.emplace_back(u"LeaderLap"_s, *row.LeaderLap);
    return columns;
}

// Binds by position: values[0] goes to the first question mark, so callers list values in the
// order of the marks. Lookups run through here too; findRow then reads the result from the same
// query.
void runWrite(QSqlQuery &query, const QString &statement, const std::vector<QVariant> &values)
{
    if (!query.prepare(statement))
        throw DatabaseError(query.lastError().text().toStdString());
    for (size_t i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
}

void insert(const QSqlDatabase &db, const QString &table, const Columns &columns)
{
    QStringList names;
    QStringList marks;
    std::vector<QVariant> values;
    for (const auto &[name, value] : columns) {
        names << QuoteSqlIdentifier(name);
        marks << u"?"_s;
        values.push_back(value);
    }
    QSqlQuery query(db);
    // The three-argument arg fills its places in one pass, so a percent sign inside a name is not
    // expanded again.
    runWrite(query,
        u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(table), names.join(u", "_s), marks.join(u", "_s)),
        values);
}

// Updates the row whose IDX is idx.
void update(const QSqlDatabase &db, const QString &table, const Columns &columns, qint64 idx)
{
    // An UPDATE with nothing to set is not valid SQL, and flagColumns gives an empty list for a
    // row with neither statistics nor a set optional.
    if (columns.empty())
        return;
    QStringList sets;
    std::vector<QVariant> values;
    for (const auto &[name, value] : columns) {
        sets << QuoteSqlIdentifier(name) + u" = ?"_s;
        values.push_back(value);
    }
    // The IDX mark comes last in the statement: two columns take positions 0 and 1, and idx takes
    // 2.
    values.emplace_back(idx);
    QSqlQuery query(db);
    runWrite(query,
        u"UPDATE %1 SET %2 WHERE \"IDX\" = ?"_s.arg(QuoteSqlIdentifier(table), sets.join(u", "_s)),
        values);
}

// The IDX of the first row found by the statement, or -1.
qint64 findRow(
    const QSqlDatabase &db, const QString &statement, const std::vector<QVariant> &values)
{
    QSqlQuery query(db);
    runWrite(query, statement, values);
    // A NULL in the first column counts as not found, like a missing row.
    if (query.next() && !query.value(0).isNull())
        return query.value(0).toLongLong();
    return -1;
}

} // namespace

SessionRowWriter::SessionRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool SessionRowWriter::isOpen()
{
    // Checked first so that a closed database is not asked for a connection.
    if (!m_database.isOpen())
        return false;
    const QSqlDatabase db = m_database.connection();
    return db.isValid() && db.isOpen();
}

void SessionRowWriter::insertFlagTimesRow(int64_t period, const FlagTimesRow &row)
{
    // A period that already has its row is edited, so a repeated insert does not add a second one.
    updateLastFlagTimesRow(period, row);
}

void SessionRowWriter::updateLastFlagTimesRow(int64_t period, const FlagTimesRow &row)
{
    // period counts from 0 and becomes the OFFSET: with matching rows of IDX 5, 7 and 9, period 2
    // finds 9, while period 3 finds none and leads to an insert. flagColumns sets no SessionCode,
    // so the query has to accept rows where it is blank.
    const QSqlDatabase db = m_database.connection();
    // The period's place counts the rows the restore takes for the session's periods: a file
    // may keep another session's rows too.
    const qint64 stored = period < 0
        ? -1
        : findRow(db,
            u"SELECT \"IDX\" FROM \"FlagTimes\" WHERE ifnull(trim(\"SessionCode\"), '') = '' "
            u"OR ifnull(?, '') = '' OR trim(\"SessionCode\") = ? ORDER BY \"IDX\" LIMIT 1 OFFSET ?"_s,
            {row.SessionCode, row.SessionCode, qint64(period)});
    if (stored < 0)
        insert(db, u"FlagTimes"_s, flagColumns(row));
    else
        update(db, u"FlagTimes"_s, flagColumns(row), stored);
}

std::optional<qint64> SessionRowWriter::writeFlagPeriodRow(const FlagPeriodRow &row)
{
    const QSqlDatabase db = m_database.connection();
    const Columns columns = {{u"TrackStatus"_s, CutToColumnWidth(row.TrackStatus, 10)},
        {u"TOD"_s, row.TOD}, {u"Duration"_s, row.Duration}};
    const qint64 found = findRow(db,
        u"SELECT \"IDX\" FROM \"FlagTimes\" WHERE \"TOD\" = ? ORDER BY \"IDX\" LIMIT 1"_s,
        {row.TOD});
    if (found >= 0) {
        // An existing row gets these three columns alone; the elapsed time, leader and totals
        // passed along are ignored.
        update(db, u"FlagTimes"_s, columns, found);
        return std::nullopt;
    }
    Columns fresh = columns;
    if (row.ElapsedTime)
        fresh.emplace_back(u"ElapsedTime"_s, *row.ElapsedTime);
    if (row.Leader)
        fresh.emplace_back(u"Leader"_s, CutToColumnWidth(*row.Leader, 4));
    if (row.LeaderLap)
        fresh.emplace_back(u"LeaderLap"_s, *row.LeaderLap);
    if (row.Totals) {
        // flagPeriodTotals would add Leader and LeaderLap a second time, so the copy's are cleared
        // and the period's own leader stands.
        FlagTimesRow totals = *row.Totals;
        totals.Leader.reset();
        totals.LeaderLap.reset();
        for (auto &column : flagPeriodTotals(totals))
            fresh.push_back(std::move(column));
    }
    insert(db, u"FlagTimes"_s, fresh);
    // SQLite keeps this value per connection, so it must be read from the same db before another
    // insert runs there.
    return findRow(db, u"SELECT last_insert_rowid()"_s, {});
}

void SessionRowWriter::updateFlagPeriodRow(qint64 idx, const FlagTimesRow &totals)
{
    // An IDX that matches no row is not an error: the statement succeeds and changes nothing.
    update(m_database.connection(), u"FlagTimes"_s, flagPeriodTotals(totals), idx);
}

void SessionRowWriter::writeSessionInfoRow(const SessionInfoRow &row)
{
    const QSqlDatabase db = m_database.connection();
    Columns columns = {{u"SessionCode"_s, CutToColumnWidth(row.SessionCode, 4)},
        {u"EventName"_s, CutToColumnWidth(row.EventName, 80)},
        {u"EventShortName"_s, CutToColumnWidth(row.EventShortName, 20)}, {u"RunName"_s, CutToColumnWidth(row.RunName, 80)},
        {u"RunType"_s, CutToColumnWidth(row.RunType, 1)}, {u"StartDateTime"_s, row.StartDateTime}};
    if (row.StartTime)
        columns.emplace_back(u"StartTime"_s, *row.StartTime);
    // The code is cut to 4 here just as it is stored; an uncut longer code would match nothing,
    // and each call would add another row.
    const qint64 found = findRow(db,
        u"SELECT \"IDX\" FROM \"SessionInfo\" WHERE \"SessionCode\" = ? ORDER BY \"IDX\" LIMIT 1"_s,
        {CutToColumnWidth(row.SessionCode, 4)});
    if (found < 0)
        insert(db, u"SessionInfo"_s, columns);
    else
        update(db, u"SessionInfo"_s, columns, found);
}

void SessionRowWriter::writeSessionStartTime(const QString &sessionCode, int32_t startTime)
{
    const QSqlDatabase db = m_database.connection();
    const qint64 found = findRow(db,
        u"SELECT \"IDX\" FROM \"SessionInfo\" WHERE \"SessionCode\" = ? ORDER BY \"IDX\" LIMIT 1"_s,
        {CutToColumnWidth(sessionCode, 4)});
    // Without a row for the session the start time is dropped; nothing is inserted.
    if (found >= 0)
        update(db, u"SessionInfo"_s, {{u"StartTime"_s, startTime}}, found);
}

} // namespace vantrel
