#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the columns that compare a car with other cars: with P1
// ("Diff", "Diff SPD", "Pace", "LapsDown"/"LD"), with the car ahead ("Gap",
// "Gap SPD"), within its class ("CLSDiff", "CLSGap") and with the team car
// ("Gap2Us", "TrackGap2Us", "BehindUs", "AheadUs"). Each follows the frame of
// resultscell.h; they change nothing. Reference cars come from the live orders
// and the live field.

QString DiffCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ClassDiffCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString GapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString ClassGapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString DiffSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString GapSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString PaceCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsDownCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString GapToTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: LiveGapOnTrack.
QString TrackGapToTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString BehindTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString AheadOfTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
