#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QSqlQuery;

namespace vantrel {

// One row of the session database's SectionLog table: a completed section
// passage of a car. Columns keep their table names; an empty optional leaves
// its column empty (null).
struct SectionLogRow
{
    QString SessionCode;
    QString Number;
    QString Driver;
    int32_t TransponderID = 0;
    QString Section;
    std::optional<int32_t> ElapsedTime;
    std::optional<int64_t> TOD;
    int32_t SectionTime = 0;
    int32_t Lap = 0;
    QString TrackStatus;
    QString Status;
    int64_t GapOnTrack = 0;
    QString PriorCar;
    QString LapStatus;
    QString TireType;
    bool OT_Status = false;
};

// Appends one SectionLog row; throws (any std::exception) when it cannot.
using SectionLogWriter = std::function<void(const SectionLogRow &row)>;

// Appends row to the SectionLog table of db with bound values. Texts are cut to
// their column widths as every writer of the table does. The row joins the
// transaction open on db, so the rows of one parse pass commit together. The
// statement is prepared once per connection and kept with it
// (model/connectionstatements.h). Runs on the thread that owns db. Throws
// DatabaseError when the insert fails.
void AppendSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row);

// Binds the row's sixteen columns, in table order, as values 0 to 15 of query (texts cut to
// their column widths); an update binds its key after them.
void BindSectionLogRow(QSqlQuery &query, const SectionLogRow &row);

// A writer that appends to the SectionLog table of db.
SectionLogWriter sqlSectionLogWriter(const QSqlDatabase &db);

} // namespace vantrel
