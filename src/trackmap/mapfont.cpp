/*
 * Builds QFonts from stored map font values, given one by one or as a MapFontSetting.
 */
#include "trackmap/mapfont.h"

#include "analysis/trackmap/mapsettings.h"

#include <algorithm>

namespace vantrel {

QFont MapFont(const QString &name, int32_t size, int32_t style)
{
    QFont font(name);
    // QFont rejects point sizes of 0 or below, so those become 1.
    font.setPointSize(std::clamp(size, 1, 200));
    font.setBold((style & 1) != 0);
    font.setItalic((style & 2) != 0);
    font.setUnderline((style & 4) != 0);
    font.setStrikeOut((style & 8) != 0);
    return font;
}

QFont MapSettingFont(const MapFontSetting &setting)
{
    return MapFont(setting.name, setting.size, setting.style);
}

} // namespace vantrel
