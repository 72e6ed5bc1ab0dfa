#pragma once

#include "analysis/timecard/timecardformat.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// The filtered views of a time card: the query texts its filter commands offer, and the run of
// a query the user typed. The texts and the copy of the work tables belong to the main thread's
// session connection, where each card's work table is a temporary table beside the session
// tables; a typed query runs on a connection of its own, on any thread, without InputLock.

enum class TimeCardFilter : uint8_t { P2PLaps, NonP2PLaps, GreenLaps, NonGreenLaps };

// "SELECT * FROM " + table: what Custom Query offers when it has no text of its own.
QString TimeCardWholeTableQuery(const QString &table);

// "SELECT * FROM <table> T1 WHERE OT_Used>0" and its kin.
QString TimeCardFilterQuery(TimeCardFilter filter, const QString &table);

// Each car's fastest laps: the rows of the laps among the car's `laps` smallest LapTime.
QString TimeCardTopLapsQuery(const QString &table, int32_t laps);

// The number of laps of a Top Laps answer: a whole number from 1 up, blanks around it allowed.
std::optional<int32_t> ReadTopLapsCount(const QString &answer);

// The rows of a query in the order of a title click: sortField with an optional " DESC", texts
// without regard to case, empty values first; rows that compare equal keep their order. A field
// the rows lack leaves them as they are.
void SortTimeCardShownRows(TimeCardShownRows &rows, const QString &sortField);

// What a typed query may cost: a query that runs longer or returns more rows is stopped, and so
// is one whose cancel flag is raised. Well above what any real query on a race's laps needs. The
// deadline stays below the session connections' busy timeout (5 s): with the tables in memory a
// commit of the feed waits for the query.
struct TimeCardQueryLimits
{
    int deadlineMs = 3000;
    qsizetype maxRows = 200000;
    const std::atomic<bool> *cancel = nullptr; // raised from any thread
    // With a value above 0, the rows are capped further so that rows times columns stays below.
    qsizetype maxCells = 0;
};

// A query from the user, run so that it can only read: the text must be exactly one statement,
// and SQLite must confirm, while compiling it, that it reads tables and calls functions and does
// nothing else (no writes, schema changes, ATTACH, PRAGMA or transactions). Returns its rows, or
// no value with the database's message in error; the database is unchanged either way. A query
// stopped at a limit returns no value, says which limit in error, and sets *limitHit.
std::optional<TimeCardShownRows> RunReadOnlyQuery(const QSqlDatabase &db, const QString &sql,
    QString &error, const TimeCardQueryLimits &limits = {}, bool *limitHit = nullptr);

// Where the rows of a user's query come from: each row one row of one table of the session
// database, found again by the table's key, so that changes to them can be written back. When
// they cannot be (a join, a computed column, no key among the columns), notEditable says why.
struct UserResultSource
{
    QString table; // as the schema spells it
    QStringList columns; // per result column, the column of the table it shows
    QStringList types; // per result column, the declared type of that column
    QString keyColumn; // the table's row key: its INTEGER PRIMARY KEY, else "rowid"
    int keyIndex = -1; // the result column that shows the key
    QString notEditable;
    bool editable() const { return notEditable.isEmpty() && keyIndex >= 0; }
};

// RunReadOnlyQuery for a statement the Database tab's user typed: with changedRows given, a
// statement that inserts, updates or deletes rows of the data tables runs as well (returning
// empty rows, and *changedRows the rows it changed), under the same limits. Schema changes,
// writes to the schema tables, ATTACH and DETACH, transactions and pragmas that set anything are
// refused before they run, with the reason in error. Stopped at the deadline, a changing
// statement changes nothing (SQLite undoes the statement).
// With source given, a query's rows also say where they come from.
std::optional<TimeCardShownRows> RunUserStatement(const QSqlDatabase &db, const QString &sql,
    QString &error, const TimeCardQueryLimits &limits = {}, bool *limitHit = nullptr,
    int64_t *changedRows = nullptr, UserResultSource *source = nullptr);

// One change to the rows of a user's query, found by the key of its table.
struct UserRowChange
{
    enum class Kind : uint8_t { Update, Insert, Delete };
    Kind kind = Kind::Update;
    int64_t key = 0; // the row's key; Update and Delete
    std::vector<std::pair<QString, QVariant>> values; // column and new value; Update and Insert
};

// Writes the changes to table in one transaction on db, under the authorizer and the limits of
// RunUserStatement: every value bound, every name quoted, at most limits.maxCells values. All or
// nothing: a change that fails, a row that is no longer there, the deadline or a cancel leave the
// table as it was and return false with the reason in error (*limitHit for a limit).
bool WriteUserRowChanges(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
    const std::vector<UserRowChange> &changes, QString &error,
    const TimeCardQueryLimits &limits = {}, bool *limitHit = nullptr);

// A copy of every card's work table on the main thread's session connection (its temporary
// tables), for a query that runs on another connection. Empty when there are none. Main thread.
QByteArray TimeCardWorkTablesImage(const QSqlDatabase &db);

// RunReadOnlyQuery on a connection of the calling thread, with the work tables of the image
// attached read-only so that the query finds them by name beside the session tables. In a
// session file (WAL) writers go on meanwhile; with the tables in memory a commit waits for the
// query, at most until its deadline.
std::optional<TimeCardShownRows> RunReadOnlyQueryOnCopy(const QSqlDatabase &db,
    const QByteArray &workTables, const QString &sql, QString &error,
    const TimeCardQueryLimits &limits = {}, bool *limitHit = nullptr);

} // namespace vantrel
