#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the columns that show plain facts of a car's entry and
// standing: "CLASS", "PTS", "EntrantPTS", "ChassisPTS", "EnginePTS",
// "Chassis", "Aero", "TireSupplier", "Status", "St", "Led", "OR" and "MNT".
// Each follows the frame of resultscell.h; they change nothing.

QString ClassNameCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PointsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString EntrantPointsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ChassisPointsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString EnginePointsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ChassisCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString AeroCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TireSupplierCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString StatusCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString StartPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsLedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString OverallRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Always empty: the model keeps no count of driving moments, and a cell that
// kept an earlier car's text would show it against the wrong car.
QString DrivingMomentsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
