#pragma once

#include <QFont>

#include <cstdint>

namespace vantrel {

struct MapFontSetting;

// A stored map font as a QFont: name, size in points (1 to 200) and the style bits (1 bold,
// 2 italic, 4 underline, 8 strike-out).
QFont MapFont(const QString &name, int32_t size, int32_t style);
QFont MapSettingFont(const MapFontSetting &setting);

} // namespace vantrel
