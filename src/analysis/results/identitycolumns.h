#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the position, identity and lap-time columns: "CK", "P", "PR",
// "BP", "Nr", "Name", "FL", "Laps", "FastTime", "LapTime" ("LastTime"),
// "± FLT", "Optimal", "BRollLap", "PTime", "± PT", "BestTime", "TOD",
// "ElapsedTime", "BestSpeed" and "LastSpeed". Each follows the frame of
// resultscell.h; they change nothing.

// The position-change mark of "P" and "PR": "*" after a gain, "-" after a
// loss, while the car's last lap time has not passed since the crossing that
// changed its position; else empty.
QString PositionChangeMark(const TCompetitorInfo &car, const TSessionInfo &session);

QString SelectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PreviousRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString BestPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString NumberCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Full Name.
QString NameCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastLapDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString OptimalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString BestRollingLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PreviousBestCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PreviousBestDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString OverallBestCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TimeOfDayCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ElapsedTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString BestSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
