#pragma once

namespace vantrel {

// Conversions the feed, the model and the displays share.
constexpr double MetresPerMile = 1609.344;

} // namespace vantrel
