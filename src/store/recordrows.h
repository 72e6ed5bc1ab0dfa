#pragma once

#include "feed/weatherrecord.h"
#include "model/sectionlog.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace vantrel {

// Row edits of the section-time, lap-correction and weather records on the
// session and weather databases, with bound values, on the connection given (the decoding thread's,
// so that they join the parse pass's transaction). Each throws DatabaseError
// when its statement fails.

// Overwrites the SectionLog row whose SessionCode, Number, TransponderID,
// Section, Lap and SectionTime equal the row's (texts compared as the table
// stores them, cut to their column widths); with none, the row of the same
// passage under another lap (FindSectionPassageRow), which keeps its lap; else
// appends the row. Of several matching rows the first one is written.
void PutSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row);

// Sets Status "Invalidated" on the first SessionLog row whose SessionCode,
// Number, ElapsedTime and TransponderID match exactly. Returns whether a row
// was found.
bool InvalidateSessionLogRow(const QSqlDatabase &db, const QString &sessionCode,
    const QString &number, int32_t elapsedTime, int32_t transponderId);

// Sets Status "DELETED" on every SessionLog row of the session code, car
// number, lap count (column Laps) and elapsed time. Returns the rows changed.
int DeleteSessionLogRows(const QSqlDatabase &db, const QString &sessionCode, const QString &number,
    int32_t laps, int32_t elapsedTime);

// Appends row to the Weather table of the weather database's connection db.
void AppendWeatherRow(const QSqlDatabase &db, const WeatherRow &row);

} // namespace vantrel
