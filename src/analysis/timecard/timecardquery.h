#pragma once

#include "analysis/timecard/timecardformat.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The filtered views of a time card: the query texts its filter commands offer, and the run of
// a query the user typed. Main thread only, on the main thread's session connection, where the
// card's work table is a temporary table beside the session tables.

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

// A query from the user, run so that it can only read: the text must be exactly one statement,
// and SQLite must confirm, while compiling it, that it reads tables and calls functions and does
// nothing else (no writes, schema changes, ATTACH, PRAGMA or transactions). Returns its rows, or
// no value with the database's message in error; the database is unchanged either way.
std::optional<TimeCardShownRows> RunReadOnlyQuery(
    const QSqlDatabase &db, const QString &sql, QString &error);

} // namespace vantrel
