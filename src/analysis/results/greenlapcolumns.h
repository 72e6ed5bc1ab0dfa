#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the laps-since-pit and green-lap columns: "LSP", "GLSP",
// "LSP_MAX", "LSP_MAXG", "LSP_LAST" and "LST". Each follows the frame of
// resultscell.h and changes nothing. The green counts read the car's laps and
// the model's lap chart; a lap list or chart shorter than a lap number they
// must read fails the cell (DynArray's range error), like any other formatter.

QString LapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString GreenLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LapsSinceTireChangeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString MostLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString MostGreenLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString PreviousStintLapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
