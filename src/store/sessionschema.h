#pragma once

#include "store/tabledefinition.h"

#include <QList>

namespace vantrel {

// The schema of the session database ("TnS") and of the weather database
// ("Weather"): every writer and reader of the system uses these table and
// column names.

// The nine session tables in the order they are opened: Competitors, Session,
// SessionLog, SessionInfo, SectionInfo, SectionLog, LineCrossingLog, Stints,
// FlagTimes.
const QList<TableDef> &sessionTableDefs();

// The Weather table of the weather database (no SessionCode: it collects the
// readings of every session).
const TableDef &weatherTableDef();

// The definition of one session table or of Weather by name (case-insensitive);
// nullptr for other names.
const TableDef *findTableDef(const QString &tableName);

// The width of a text column of those tables (column names case-insensitive);
// 0 for other columns and tables.
int TextColumnWidth(const QString &tableName, const QString &column);

} // namespace vantrel
