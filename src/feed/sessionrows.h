#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// One row of the session database's FlagTimes table as the flag, heartbeat
// and series heartbeat records write it. Times are Int32 time units, Duration
// is seconds. A column left empty (nullopt) is not written: the heartbeats do
// not set the leader, only the series heartbeat sets ElapsedTime and TOD.
struct FlagTimesRow
{
    // False: TrackStatus to AverageSpeed are not written (a continued period
    // whose row only gets its clock columns).
    bool statistics = true;
    QString TrackStatus;
    int32_t GreenTime = 0;
    int32_t GreenLaps = 0;
    int32_t YellowTime = 0;
    int32_t YellowLaps = 0;
    int32_t RedTime = 0;
    int32_t NumYellows = 0;
    int32_t LeadChanges = 0;
    double AverageSpeed = 0;
    std::optional<int32_t> LeaderLap;
    std::optional<QString> Leader;
    std::optional<double> Duration;
    std::optional<double> ElapsedTime;
    std::optional<double> TOD;
    // The session the period belongs to: its row is looked for among that session's rows only
    // (rows without a code count as its own). Not written.
    QString SessionCode;
};

// The columns of a session's SessionInfo row that the run information record
// writes. StartDateTime is a date-time in days since 1899-12-30.
struct SessionInfoRow
{
    QString SessionCode;
    QString EventName;
    QString EventShortName;
    QString RunName;
    QString RunType;
    double StartDateTime = 0;
    // The start time of day in model units; left out of the row when unset.
    std::optional<int32_t> StartTime;
};

// Where the session records write their rows. The session store implements it
// on the decoding thread's connection, so the rows join the parse pass's
// transaction; tests use a fake. Called on the decoding thread with InputLock
// held. Every method throws (any std::exception) when the row cannot be written.
class SessionRows
{
public:
    virtual ~SessionRows() = default;

    // True while there is a session database to write to.
    virtual bool isOpen() = 0;
    // The rows of the session's flag periods in the order they were opened: period is the
    // period's place (0 for the first). A period whose row is stored already (the race sent
    // again from its start into the same session, after a restart) keeps that one row.
    // Writes the row of a period just opened: all its columns, over its stored row or new.
    virtual void insertFlagTimesRow(int64_t period, const FlagTimesRow &row) = 0;
    // Rewrites the given columns of the period's row; inserts the row when there is none.
    virtual void updateLastFlagTimesRow(int64_t period, const FlagTimesRow &row) = 0;
    // Updates the row of row.SessionCode (exact match), or inserts one.
    virtual void writeSessionInfoRow(const SessionInfoRow &row) = 0;
    // Sets the StartTime column (the start's time of day in model units) of the SessionInfo row
    // of sessionCode (exact match); nothing without such a row.
    virtual void writeSessionStartTime(const QString &sessionCode, int32_t startTime) = 0;
};

} // namespace vantrel
