#pragma once

#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vantrel {

// One row of the session database's LineCrossingLog table: one timing-line
// crossing of a car as the line-crossing record logs it. Columns keep their
// table names; times are in the session's time units, TimeStamp is a local
// date-time in days since 1899-12-30.
struct LineCrossingLogRow
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = -1;
    QString Driver;
    QString TimeLine;
    QString Source;
    int32_t ElapsedTime = 0;
    int64_t TOD = 0;
    QString TrackStatus;
    QString CrossingStatus;
    int32_t Lap = 0;
    int32_t LeaderLap = 0;
    int32_t OT_Event = 0;
    int32_t OT_Remain = 0;
    int32_t GapOnTrack = 0;
    QString PriorCar;
    int32_t TimeToLine = 0;
    int32_t QTimeToLine = 0;
    double TimeStamp = 0;
};

// The row of a crossing that car has just made, as both the feed's crossing
// record and the bridge's LineCrossing objects log it: the crossing's line,
// source, times, statuses and lap, the car's driver, push-to-pass, gap on track,
// prior car and time into the lap as they now stand. sessionCode and
// transponder are the row's keys as its source names them, leaderLap the
// leader's lap at the crossing. Throws OverflowError for a time beyond 32 bits.
LineCrossingLogRow LineCrossingLogRowOf(const QString &sessionCode, int32_t transponder,
    const TCompetitorInfo &car, const TCrossingInfo &crossing, int32_t leaderLap, double now);

// The leader's lap at a crossing of car at elapsed on lap `lap`: for a crossing
// not older than the car's last lap nor the leader's, the later of lap and the
// leader's lap in progress; for an older one, the first lap from lap on that the
// leader completed after it, by the lap chart.
int32_t CrossingLeaderLap(
    const SessionModel &model, const TCompetitorInfo &car, int64_t elapsed, int32_t lap);

// Every row of the LineCrossingLog table is written here: the line-crossing
// record's rows one by one (through the store's CrossingRowWriter), the
// crossings held in memory by SaveLineCrossingLog and the flag letters that
// AssignFlagsToLaps corrects. Texts are cut to their
// column widths the same way on both paths, so a row written by one is found
// again by the other. Statements are kept prepared per connection.

// Appends row to the LineCrossingLog table of db, joining the transaction open
// on db. Runs on the thread that owns db. Throws DatabaseError.
void AppendLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row);

// Appends row as AppendLineCrossingRow does unless the table holds that crossing already: a row
// of the same session, car, line, elapsed time and time of day (texts cut to their widths), as
// a race received again from its start (a restart on the same session file) brings every
// crossing again. Rows still held back are not looked at. Returns whether it appended. Throws
// DatabaseError.
bool AddLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row);

// Writes row into the LineCrossingLog table of db: the row that already holds
// the same car, line and elapsed time (matched as SaveLineCrossingLog matches
// it, texts cut to their widths) takes every column again, otherwise row is
// appended, so a crossing written twice keeps one row. Returns true when such
// a row was there. Joins the transaction open on db, else makes its own. Runs
// on the thread that owns db. Throws DatabaseError.
bool WriteLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row);

// Gives the rows of the crossings in standings (found by car, line and elapsed time as
// SaveLineCrossingLog finds them) the time into the lap, push-to-pass event and leader's lap
// that the crossing's row took from its car when the feed wrote it. A crossing the table does
// not hold is passed over. All or none. Throws DatabaseError.
void SetLineCrossingStandings(
    const QSqlDatabase &db, const DynArray<TCrossingRowStanding> &standings);

// Gives the rows of the crossings in standings (found as SetLineCrossingStandings finds them)
// their TimeToLine and QTimeToLine alone: a crossing of a control line filed after those of
// the lap it began measures them again. All or none. Throws DatabaseError.
void SetLineCrossingTimesToLine(
    const QSqlDatabase &db, const DynArray<TCrossingRowStanding> &standings);

// Sets the TrackStatus letter of the rows with the given IDX, all or none.
// Throws DatabaseError.
void SetLineCrossingTrackStatus(
    const QSqlDatabase &db, const std::vector<std::pair<qint64, QString>> &letters);

// Writes the timing-line crossings held in memory into the session database's
// LineCrossingLog table, which the line chart and the pass counting read: a
// session loaded from a snapshot file has its crossings only in its lap
// records. Runs on the thread that owns db and holds the model lock
// (InputLock) throughout, so nothing changes the model while it writes.

// Where SaveLineCrossingLog stands: the caption for the main window and the
// car being written (competitor index of carCount). Return false to cancel.
using LineCrossingLogProgress
    = std::function<bool(const QString &caption, int64_t carIndex, int64_t carCount)>;

// Writes every crossing of every lap of every car of LiveCompetitors (empty
// slots, with no line and no elapsed time, are skipped): a row that already
// holds the same car, line and elapsed time is updated, otherwise one is
// added, so saving twice adds nothing. The lap in progress (Lap 0 in the last
// element of the lap list) is written with the car's CurrentLap, another lap
// without a number with its list index. Texts are cut to their column widths.
// progress is called once per car before its rows. All rows are written
// together: a cancel (false returned) or a database error leaves the table as
// it was. Returns false when cancelled; throws DatabaseError.
bool SaveLineCrossingLog(const SessionModel &model, const QSqlDatabase &db,
    const LineCrossingLogProgress &progress = {});

// "Saving Line Crossings for Car #7 (12.5%)": the share of cars written before
// this one, one decimal, the locale's decimal separator.
QString LineCrossingLogCaption(const QString &number, int64_t carIndex, int64_t carCount);

} // namespace vantrel
