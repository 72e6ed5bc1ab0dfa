#pragma once

#include <cstdint>

namespace vantrel {

// A colour as the settings files and the snapshot stream store it: $00BBGGRR,
// red in the lowest byte. Values with the high byte set are system colours.
using TColor = int32_t;

constexpr uint8_t colorRed(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t colorGreen(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t colorBlue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr TColor rgbToColor(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<TColor>(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}
constexpr bool isSystemColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) != 0; }

namespace Colors {
constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x008000;
constexpr TColor Lime = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Aqua = 0xFFFF00;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Gray = 0x808080;
// System colours: the high byte set, the low byte the system colour index.
constexpr TColor SysWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor SysWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor SysBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor SysHighlight = static_cast<TColor>(0xFF00000Du);
constexpr TColor SysHighlightText = static_cast<TColor>(0xFF00000Eu);
} // namespace Colors

// The RGB value a system colour stands for in the light style; a plain colour
// is returned unchanged.
TColor resolveSystemColor(TColor c);

} // namespace vantrel
