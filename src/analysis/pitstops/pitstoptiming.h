#pragma once

#include "analysis/pitstops/pitstoptable.h"

#include <cstdint>

namespace vantrel {

struct TCompetitorInfo;
struct TLapTimes;

// The parts of a stop row that depend on where the pit lane lies against the start/finish
// line, and its base lap. Internal to the pit-stop table's build; the caller holds InputLock.
struct PitStopContext
{
    const SessionModel &model;
    const PitStopOptions &options;
    const PitStopColumns &columns;
    QStringList &problems;
    double unitsPerSecond = 1000;

    double seconds(int64_t time) const { return double(time) / unitsPerSecond; }
    void problem(const TCompetitorInfo &car, int32_t lap, const QString &what) const;
};

// Lap n of the car, or nullptr when its lap list has no element n.
const TLapTimes *PitStopLap(const TCompetitorInfo &car, int64_t n);

// InLap, OutLap, InRank, OutRank, the section fields and Pit-4 to Pit+4 of the stop on lap.
void FillStopTiming(
    const PitStopContext &context, const TCompetitorInfo &car, int32_t lap, PitStopRow &row);

// BaseLap of the stop on lap: the car's lap before it, or in a race and against the leader the
// leader's lap that ended just before the car's (-1 when the car's lap ended first).
void FillBaseLap(
    const PitStopContext &context, const TCompetitorInfo &car, int32_t lap, PitStopRow &row);

} // namespace vantrel
