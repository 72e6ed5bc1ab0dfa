#pragma once

#include <cstdint>

namespace vantrel {

// The colours that mark a car's hybrid energy store while it regenerates and
// while it deploys, as 32-bit ARGB values. The results grid's gauge and the
// track map's car markers use the same two, so a car reads alike in both.
// No setting changes them.
constexpr uint32_t HybridRegenColor = 0xFFF5F5F5;
constexpr uint32_t HybridDeployColor = 0xFF0000FF;

} // namespace vantrel
