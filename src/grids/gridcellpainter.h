#pragma once

#include "common/celltable.h"

class QFont;
class QImage;
class QPainter;
class QRect;

namespace vantrel {

// Paints one grid cell from its style into rect: the background, the frame, the outline, then
// the cell's picture when picture is not null, otherwise the drawn text in the style's font
// colour, bold, italic and size step over font, placed by the style's alignment: left 5 pixels
// in, right 5 pixels in (never left of x 1 or above y 1), centred with the halves rounded
// toward zero; vertically centred. The painter is left as it was. Main thread (painting).
void PaintGridCell(QPainter &painter, const QRect &rect, const QFont &font, const CellStyle &style,
    const QImage &picture);

} // namespace vantrel
