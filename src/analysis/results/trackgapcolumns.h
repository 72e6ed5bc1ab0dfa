#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the columns that set a car against the cars around it on
// track and value its lap in progress: "GapOnTrack", "GapToNext", "Tow FL",
// "Tow LL", "Proj.", "P+", "PIC+", "LP+", "QTotal+" and "L2Pass". Each follows
// the frame of resultscell.h; they only show what the model's routines worked
// out (projections, line order, minimum gaps) and change nothing.

QString GapOnTrackCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString GapToNextCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Include Tow Car.
QString TowFastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TowLastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString ProjectedLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ProjectedPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ProjectedClassPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LineOrderPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString ProjectedQualifyingTotalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsToPassCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
