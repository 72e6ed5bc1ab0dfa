#pragma once

#include "feed/sessionrows.h"

#include <QtGlobal>

#include <optional>

namespace vantrel {

class SessionDatabase;

// Writes the FlagTimes and SessionInfo rows of the session records into the
// session database on the calling thread's connection, so that they join the
// transaction of the parse pass holding it. Every value is bound; texts are
// cut to their column widths. Owned by whoever wires the decoder and used on
// the decoding thread with InputLock held; the database must outlive it.
class SessionRowWriter : public SessionRows
{
public:
    explicit SessionRowWriter(SessionDatabase &database);

    bool isOpen() override;
    // Throw DatabaseError when the statement fails.
    void insertFlagTimesRow(int64_t period, const FlagTimesRow &row) override;
    void updateLastFlagTimesRow(int64_t period, const FlagTimesRow &row) override;
    void writeSessionInfoRow(const SessionInfoRow &row) override;
    void writeSessionStartTime(const QString &sessionCode, int32_t startTime) override;

    // One flag period's FlagTimes row as a period kept by its start time writes it: only
    // these three columns.
    struct FlagPeriodRow
    {
        QString TrackStatus; // cut to the column
        double TOD = 0; // the period's start, a date-time: the row's key
        double Duration = 0; // seconds
        // Written with a new row only: where the period began (time units), the leader then,
        // and the session's flag totals then (see updateFlagPeriodRow).
        std::optional<int32_t> ElapsedTime;
        std::optional<QString> Leader;
        std::optional<int32_t> LeaderLap;
        std::optional<FlagTimesRow> Totals;
    };
    // Edits the FlagTimes row whose TOD equals row.TOD exactly (the first in row order), or
    // inserts one. Returns the IDX of an inserted row, nullopt when a row was edited. Throws
    // DatabaseError when a statement fails.
    std::optional<qint64> writeFlagPeriodRow(const FlagPeriodRow &row);
    // Writes the flag totals of totals into the FlagTimes row IDX idx: the times, the laps and
    // the yellow count, and its Leader and LeaderLap when set. Its state, clock columns, lead
    // changes and average speed stay as they are. Throws DatabaseError when a statement fails.
    void updateFlagPeriodRow(qint64 idx, const FlagTimesRow &totals);

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
