#pragma once

#include "analysis/results/resultscell.h"

#include <cstdint>

namespace vantrel {

// Formatters of the pit-stop, stint, push-to-pass and tyre columns: "Pits",
// "LPit", "ThisPit", "LastPit", "STINT", "TSP", "MSP", "Outing Laps", "P2P",
// "Tire" and "TCL". Each follows the frame of resultscell.h; they change
// nothing. "ThisPit" and "TSP" read the live session record besides the copy
// they get, because a stop in progress is timed against the live clock.

// A stint longer than this (ms) is marked in "STINT"; from 95 % of it on the
// mark warns that the limit is near.
constexpr int64_t StintTimeLimit = 10'800'000;

QString PitStopsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastPitLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ThisPitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastPitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString StintCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TimeSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString DistanceSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString OutingLapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PushToPassCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TireCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TireChangeLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
