#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the qualifying columns: "QWU", "QL1" to "QL4", "QTotal",
// "QLTime", "QSpeed", "QLaps", "QRank", "QAttempt", "QStatus", "QDay" and
// "QTarget". Each follows the frame of resultscell.h and changes nothing. They
// show whatever qualifying data the car holds, whatever the run type or the
// venue. The lap columns, "QTotal" and "QTarget" take Show As Speed as their
// flag; "QTarget" also reads the car now qualifying from the live field.

QString QualifyingWarmUpCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingLap1Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingLap2Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingLap3Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingLap4Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingTotalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingAverageLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingStatusCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingLapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingAttemptCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingDayCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingTargetCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
