#pragma once

#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

struct TTrackData;

// The work table of a time card: a temporary table on the main thread's
// connection to the session database, so it is never written to the session
// file yet joins with the session tables in the card's own queries. Its
// table, column and index names are the ones users type in those queries.
// Main thread only, on that thread's connection.

// "TimeCard_" + process id + "_" + tag.
QString TimeCardTableBaseName(qint64 processId, int32_t tag);

// The name a card takes for its work table: the base name when no table of
// that name exists, else the first of base + "_0" ... base + "_99" that is
// free; when all are taken, base + "_99" (the card then works on that table
// as it is).
QString ChooseTimeCardTableName(const QSqlDatabase &db, qint64 processId, int32_t tag);

// The columns and indexes of a work table for the track: the fixed columns,
// one Float column per section of positive length whose name is neither empty
// nor "LAP" (each name once, compared without regard to case; a name that a
// fixed column already has gets none), and one index per key column and per
// section column. Temporary, left on its ElapsedTime index.
TableDef TimeCardTableDef(const QString &name, const TTrackData &track);

// The section columns of a work table as it stands: every column that is not
// one of the fixed columns, in table order.
QStringList TimeCardSectionColumns(const TableDef &table);

} // namespace vantrel
