#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the section and speed-trap columns: a track section's own
// column (its name or alias as the code), "BL_", "BS_", "BLD_" and "BSD_" +
// a section, "TopSpeed", "LastTrap", "CurrentSection" ("Section", "Sec"),
// "LastLine" ("Line") and "SectionSpeed" ("SecSpd"). Each follows the frame of
// resultscell.h; the section-based ones take the section's index from the
// resolved column. They change nothing.

// The time of the section in the lap in progress once the car completed it,
// else in the last completed lap; "**" at the session's best, "*" at the
// car's own best, else the entry's track-status letter (not "G") in front. A
// speed trap shows the speed over its length.
QString SectionTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// The section as driven on the car's best lap ("BL_").
QString BestLapSectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// The car's best time in the section ("BS_").
QString BestSectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// "BLD_" and "BSD_": the car's time less the reference car's (P1, or the class
// leader with Exclude Other Classes); the reference car itself shows its own
// time between "<" and ">".
QString BestLapSectionDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString BestSectionDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

QString TopSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastTrapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString CurrentSectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastLineCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString SectionSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
