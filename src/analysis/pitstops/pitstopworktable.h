#pragma once

#include "analysis/pitstops/pitstoptable.h"
#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class PitStopFilter;

// The pit stop analysis's work table: a temporary table on the main thread's connection to the
// session database, which the window's grid, sort, print, CSV and copy commands read. Every
// name is quoted and every value bound. Main thread only, on that thread's connection.

// Process id + "_PitStop_" + the window's tag.
QString PitStopTableName(qint64 processId, int32_t tag);

// The table's fields in the columns' order, indexes "Car", "Lap", "ElapsedTime" and "TOD".
TableDef PitStopTableDef(const QString &name, const PitStopColumns &columns);

// Creates the table anew (dropping one of that name) and writes the rows the filter lets
// through, in their order. Throws DatabaseError.
void WritePitStopWorkTable(const QSqlDatabase &db, const QString &name, const PitStopTable &table,
    const PitStopFilter &filter);

// Set Base Laptime: every row of the lap takes the base lap, and its TimeLost the layout's
// formula (empty without a Total or with a base lap not above 0). Throws DatabaseError.
void SetPitStopBaseLap(
    const QSqlDatabase &db, const QString &name, int32_t lap, double seconds, bool sharedLine);

// The answer to Set Base Laptime: a text with ":" as a time ("1:25.5"), any other as a number in
// the locale's format, also with a point for its decimals; none when it reads as neither.
std::optional<double> ReadBaseLapText(const QString &text);

} // namespace vantrel
