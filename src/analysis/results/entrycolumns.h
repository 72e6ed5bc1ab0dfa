#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the entry, driver and tyre columns: "Team", "Sponsor",
// "Engine", "Make", "DriverID", "License", "DriverFL", "DriverFLTime" and
// "TireLaps". Each follows the frame of resultscell.h; they change nothing.
// "Engine" and "Make" write the trimmed name; the logo the cell shows instead
// is named by its style (analysis/results/cellimages.h).

QString TeamCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString SponsorCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString EngineCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString MakeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// The current driver's index, after the driver's id when that differs: "1A/26".
QString DriverIdCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LicenseCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// The current driver's fast lap and its time; the car's own for a car without
// a driver list or current driver. The driver is looked up, never added.
QString DriverFastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString DriverFastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Laps per tyre type over the car's stints: "primary/alternate/wet".
QString TireLapsCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
