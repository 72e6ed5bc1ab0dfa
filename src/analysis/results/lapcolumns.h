#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the columns that show a car's laps as ranked or picked lists,
// its non-tow results and a few counters: "LLR", "NTR", "NTFLap", "NTFTime",
// "NTFSpeed", "RollAvg", "2ndFTime", "FTwoA", "FTwOT", "FTwoOT", "Imp",
// "Passes", "MaxL", "L2G", "MKR", and the pattern columns "...FTime" (the n-th
// fastest lap), "LAP_n", "LRank_n", "QRank_n", "TOP_n" and "TOP_p%". Each
// follows the frame of resultscell.h; they change nothing.

QString LastLapRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString NonTowRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString NonTowFastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString NonTowFastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString NonTowFastSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString RollingAverageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Flag: Show As Speed.
QString SecondFastestLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastLapOffAlternateCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastLapWithPushToPassCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FastLapWithoutPushToPassCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PositionsGainedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PassesCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString MaximumLapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsToGoCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString MarkerCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

// The pattern columns; the column's Number is the n of the code and its Flag
// Show As Speed ("LRank_" and "QRank_" ignore it).
QString NthFastestLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapTimeOfLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString RankAfterLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString QualifyingRankAfterLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TopLapsAverageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
