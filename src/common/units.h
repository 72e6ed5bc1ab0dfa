#pragma once

namespace vantrel {

// Conversions the feed, the model and the displays share.
constexpr double MetresPerMile = 1609.344;
constexpr double InchesPerMile = 63360.0;
constexpr double MillisecondsPerDay = 86400000.0;

} // namespace vantrel
