#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// Formatters of the fuel and hybrid columns: "TMPG", "LMPG", "MPG",
// "TotalFuel", "FuelUsed", "LFuelUsed", "Hybrid" and "HybridG". Each follows
// the frame of resultscell.h; they change nothing. Mileage is miles per US
// gallon, or litres per 100 km with the live session's metric display; fuel is
// in US gallons or litres. A lap the car's list does not hold, or a distance
// or count of 0 under a division, leaves the cell empty.
//
// Fuel read from the car's lap records: FuelUsed (US gallons used since the
// last refuel at the end of the lap) and MeasuredFuelUsed (litres used in
// total at the end of the lap).

// Mileage needed to finish the session's laps to go on the fuel left.
QString NeededMileageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Mileage of the last lap.
QString LastLapMileageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// Mileage since the last pit stop.
QString StintMileageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString TotalFuelCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString FuelUsedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
QString LastLapFuelCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);
// The hybrid store: "+" while regenerating, "*" while deploying, then the
// percentage left. "HybridG" writes the same text under its gauge picture.
QString HybridCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
