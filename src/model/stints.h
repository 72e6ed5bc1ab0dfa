#pragma once

#include "model/sectiontimes.h"
#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

// The Stints table's side of the stint operations: each call mirrors one
// changed stint into its row, located by the session code and the car's
// Number. The store implements it on the session database; the operations
// call it on the thread that decodes (or the main thread), under InputLock.
// Failures throw and reach the operation's caller; the in-memory stints keep
// what was changed before.
class StintRows
{
public:
    virtual ~StintRows() = default;

    // False while the Stints table cannot be written: the operations then
    // change only the in-memory stints.
    virtual bool isOpen() = 0;
    // After StartStint: completes the car's row left without an end lap
    // ("COMPLETE") when the stint starts past lap 0, then appends the stint's
    // "RUNNING" row unless one for its start lap exists.
    virtual void startStintRows(
        const SessionModel &model, const TCompetitorInfo &car, const TStint &stint)
        = 0;
    // After CloseStint: completes the stint's row, or appends a "COMPLETED" one.
    virtual void closeStintRows(
        const SessionModel &model, const TCompetitorInfo &car, const TStint &stint)
        = 0;
    // After SetStintDriver: rewrites (and reopens) the row that began on
    // oldStartLap with the stint's start, or appends a "RUNNING" one.
    virtual void driverStintRows(const SessionModel &model, const TCompetitorInfo &car,
        const TStint &stint, int32_t oldStartLap)
        = 0;
};

// Where the stint operations mirror their changes, and the clock for a start
// whose time of day does not fit. Empty members: no rows, the system clock.
struct StintWriting
{
    StintRows *rows = nullptr;
    // The local date-time now, in days since 1899-12-30.
    std::function<double()> now;
};

// A car's stints are kept in car.Stints, the last one the current stint, open
// while its EndTime is 0. car.CurrentStint holds the start time of the latest
// stint (-1 unset). Arguments of -1 (-1.0 for a time of day) take the car's
// present value: its elapsed time from its last crossing, its current lap,
// rank and the matching time of day. Times are in the session's time units;
// times of day are day numbers (with the session's date when it has one).
// A time outside 32 bits throws OverflowError to the caller.

// Opens a stint and returns its index; an open last stint is closed first with
// the same values. A start on lap 0 does nothing (returns -1) once the car has
// stints.
int32_t StartStint(SessionModel &model, TCompetitorInfo &car, int32_t startTime, int32_t startLap,
    double startTimeOfDay, int32_t startRank, const StintWriting &writing);

// Ends the stint at stintIndex (-1: the last). An end past the scheduled
// session length is cut to it. A car without stints gets one, closed at once.
void CloseStint(SessionModel &model, TCompetitorInfo &car, int32_t endTime, int32_t endLap,
    double endTimeOfDay, int32_t endRank, int32_t stintIndex, const StintWriting &writing);

// Records the driver (empty: the car's current one; a name with "/" never
// replaces one already set) and the start values given (negative ones keep the
// stint's) of the stint at stintIndex (-1: the last). A car without stints
// first gets one from lap 1 and time 0.
void SetStintDriver(SessionModel &model, TCompetitorInfo &car, const QString &driverName,
    int32_t stintIndex, int32_t startTime, int32_t startLap, int32_t startRank,
    double startTimeOfDay, const StintWriting &writing);

// Recomputes the lap counts, averages (seconds) and fastest lap of every stint
// of the car; an open last stint counts the laps up to car.Laps.
void CalcStintStatistics(const SessionModel &model, TCompetitorInfo &car);

// The car's driver changed: its current stint (if it has one) ends and a new one begins,
// both at the car's present state.
void ApplyDriverChange(SessionModel &model, TCompetitorInfo &car, const StintWriting &writing);

// The time of day of a stint boundary at elapsed time t: the session's start
// date-time plus t when the session has one, else the time of day alone.
// Throws OverflowError when the dateless form leaves 32 bits.
double StintTimeOfDay(const SessionModel &model, int32_t elapsed);

// Fills in the start and end times of day a stint boundary lacks (0), in the dated form of
// StintTimeOfDay: the start always, the end once the stint has ended (EndTime above 0). A
// boundary whose time of day leaves 32 bits stays 0. The stint report calls it under InputLock
// before it lists the car's stints.
void CompleteStintTimesOfDay(const SessionModel &model, TCompetitorInfo &car);

// The stint operations bound to writing, for the crossing processing.
StintHooks MakeStintHooks(StintWriting writing);

} // namespace vantrel
