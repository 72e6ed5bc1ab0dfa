#pragma once

#include <QString>

#include <cstdint>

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

// Where the line-crossing record writes its LineCrossingLog rows. The session
// store implements it on the decoding thread's connection, so the rows join
// the transaction of the parse pass that holds that connection; tests use a
// fake. Called on the decoding thread with InputLock held.
class CrossingRows
{
public:
    virtual ~CrossingRows() = default;

    // Appends the row. Returns false, writing nothing, when there is no table
    // to write to (no session database open). Throws (any std::exception)
    // when the row cannot be written.
    virtual bool appendLineCrossingRow(const LineCrossingLogRow &row) = 0;
};

} // namespace vantrel
