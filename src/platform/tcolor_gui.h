#pragma once

// Conversions between stored colour values and Qt colours, for GUI areas only.

#include "platform/tcolor.h"

#include <QColor>

namespace vantrel {

inline QColor toQColor(TColor c)
{
    const TColor rgb = resolveSystemColor(c);
    return QColor(colorRed(rgb), colorGreen(rgb), colorBlue(rgb));
}

inline TColor fromQColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return rgbToColor(static_cast<uint8_t>(rgb.red()), static_cast<uint8_t>(rgb.green()),
                      static_cast<uint8_t>(rgb.blue()));
}

} // namespace vantrel
