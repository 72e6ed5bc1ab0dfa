#pragma once

#include "analysis/results/resultscell.h"

namespace vantrel {

// The formatter of the "LTR" column: how much of a running car's lap is left,
// judged by the base lap the options' LtrMode picks, with "*" when less than
// LTRThreshold of a lap (or, from 1 up, that many time units) is left and "**"
// once the lap is overdue; "P" follows for a car in the pit lane. Follows the
// frame of resultscell.h and changes nothing. Throws OverflowError when the
// base lap or the remaining time does not fit 32 bits.
QString LapTimeRemainingCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

} // namespace vantrel
