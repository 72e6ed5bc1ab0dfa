#pragma once

#include <cstdint>

namespace vantrel {

// Conversions the feed, the model and the displays share.
constexpr double MetresPerMile = 1609.344;
constexpr double InchesPerMile = 63360.0;
constexpr double MillisecondsPerDay = 86400000.0;
constexpr double SecondsPerDay = 86400.0;
constexpr double MsPerHour = 3600000.0;
constexpr int64_t MillisecondsPerHour = 3600000;
constexpr double KmPerMile = 1.609344;
constexpr double LitresPerGallon = 3.7854118;

} // namespace vantrel
