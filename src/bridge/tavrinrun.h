#pragma once

#include <QSqlRecord>
#include <QString>

#include <cstdint>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace vantrel {

class LiveSession;
class SessionModel;
class TableCursor;
class TavrinModule;
struct TSessionInfo;

// One run of the race-information system: the Run row of the bridge database.
struct TRun
{
    int32_t ID = 0;
    QString Name;
    QString Preamble;
    int32_t RunType = 0; // 0 practice, 1 qualifying, 2 race, else test
    int64_t StartTime = 0;
    int64_t ElapsedStartTime = 0; // 100-ns ticks since 1970-01-01 00:00
    int32_t FinishAtLap = 0;
    int64_t TimeToGo = 0; // 100-ns ticks
    int64_t MinLapTime = 0;
    std::optional<bool> Active; // nullopt: the column is empty
    std::optional<int64_t> EventID;
    std::optional<int32_t> TrackSolutionID;
    int32_t CurrentFlagState = 0;
    std::optional<int32_t> CurrentTrackState; // nullopt: the column is empty
    double GreenTime = 0; // seconds
    double YellowTime = 0;
    double RedTime = 0;
    int32_t GreenLaps = 0;
    int32_t YellowLaps = 0;
    int32_t RedLaps = 0;
};

// The run of a Run row; nullopt when the row has no Id. Null totals and other null numbers
// read as 0.
std::optional<TRun> ReadTavrinRun(const QSqlRecord &row);
// The same from the row a cursor holds, also while it is being edited.
std::optional<TRun> ReadTavrinRun(const TableCursor &row);

// "P", "Q", "R" or "T" for any other run type.
QString TavrinRunTypeLetter(int32_t runType);

// Fills the session header from the run: code, title, run type, start, finish lap, time to go,
// the flag totals, the state text and the track status. A zero time unit counts as 1.
// Throws OverflowError for a time to go beyond the time texts' range.
void FillTavrinRunHeader(const TRun &run, TSessionInfo &info, int32_t timeUnit);
// The same without the flag totals: the scheduled duration adds the time to go to the elapsed
// seconds the header holds. A run under way with no time to go keeps the scheduled duration the
// header holds (none for a race on laps) and counts its time to go down from it.
void FillTavrinRunState(const TRun &run, TSessionInfo &info, int32_t timeUnit);

// The event name, second title line, track name, length and short name of the run's event,
// track or track solution, read from the bridge database on db (values bound), skipping what
// activeEventId and activeTrackId show as copied already; those two follow what was copied.
// The track solution is skipped when it is activeTrackSolutionId. Rows not found leave their
// fields as they were. Caller holds InputLock.
void FillTavrinRunTrack(const QSqlDatabase &db, const TRun &run, SessionModel &model,
    int64_t &activeEventId, int64_t &activeTrackId,
    std::optional<int64_t> activeTrackSolutionId = std::nullopt);

// The SessionInfo row of the session header as the run choice and the Run object write it.
struct SessionInfoRow;
SessionInfoRow TavrinSessionInfoRow(const SessionModel &model);

// New Session for the run, by a caller that holds the input-busy flag: the header takes the
// run's code first, as a feed record that starts a session brings its own, so that the new
// session's database is named after it and the session before keeps its SessionInfo row in its
// own file. Main thread, without InputLock held.
void StartTavrinRunSession(LiveSession &session, const TRun &run);

enum class TavrinRunChoice {
    Done, // the run is the active run
    NoRun, // no row, or one without Id: nothing changed
    Busy // a pass holds the input-busy flag: nothing changed
};

// The runs grid's rows: the Run rows of eventId, or every run without one, in start order
// (ElapsedStartTime). Executed; check isActive().
QSqlQuery TavrinRunsQuery(const QSqlDatabase &db, std::optional<qint64> eventId);
// The Results rows of runId: with useQuery ordered by Rank, otherwise by Rank then TotalTime
// on the index SortDataSet finds or makes (which throws DatabaseError when it cannot).
// Executed; check isActive().
QSqlQuery TavrinResultsQuery(const QSqlDatabase &db, qint64 runId, bool useQuery);

// Makes the run of row the active run (the runs grid's double click), holding the input-busy
// flag throughout: a new run starts a new session, the header is filled, the SessionInfo row
// written while database logging is on (a failure is logged and ignored), overrideRun set,
// and the bridge told the run id followed by the refresh of the run's objects. Main thread,
// without InputLock held.
TavrinRunChoice SetActiveRunID(TavrinModule &module, const QSqlRecord &row);

} // namespace vantrel
