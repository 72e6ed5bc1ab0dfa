#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

struct TSectionRowStanding;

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
// (model/connectionstatements.h). While a RowHold is open on db the row may be
// held back instead (model/rowhold.h). Runs on the thread that owns db. Throws
// DatabaseError when the insert fails.
void AppendSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row);

// The first SectionLog row of db whose SessionCode, Number, TransponderID, Section, Lap and
// SectionTime equal the row's (texts cut to their column widths, compared exactly; a null text
// matches no row), or -1. Found in what the connection remembers of the table instead of by a
// statement: its keys are read once, at the first use, and every row the connection appends is
// added. Rows another connection appends meanwhile make it read them again. Throws DatabaseError.
qint64 FindSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row);

// A SectionLog row found again: its row id (as FindSectionLogRow names rows) and its Lap.
struct SectionLogRowAt
{
    qint64 rowId = -1;
    int32_t Lap = 0;
};

// The first SectionLog row of db that holds the same passage as row under any lap: the same
// SessionCode, Number, TransponderID, Section and SectionTime as FindSectionLogRow compares
// them, and the same ElapsedTime (the passage's end). A row without an elapsed time finds none.
// The rows held back on db are searched first, newest first, then the table. Throws
// DatabaseError.
std::optional<SectionLogRowAt> FindSectionPassageRow(
    const QSqlDatabase &db, const SectionLogRow &row);

// Appends row as AppendSectionLogRow does unless FindSectionLogRow finds a row of its key: the
// section passage is stored already (a race received again from its start after a restart on
// the same session file, or the feed's own section record of that passage). Returns whether it
// appended. Throws DatabaseError.
bool AddSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row);

// Overwrites the row FindSectionLogRow found with all of row's columns. False when that row no
// longer holds the key (the table was changed behind the connection's back): the connection
// then forgets what it remembered, and the next FindSectionLogRow reads the table again.
// Throws DatabaseError.
bool UpdateSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row, qint64 rowId);

// The row as a session sent whole carries it (put: the row was put in place of the row of its
// key or passage rather than appended), and back.
TSectionRowStanding SectionRowStandingOf(const SectionLogRow &row, bool put);
SectionLogRow SectionLogRowOf(const TSectionRowStanding &standing);

// A writer that appends to the SectionLog table of db.
SectionLogWriter sqlSectionLogWriter(const QSqlDatabase &db);

} // namespace vantrel
