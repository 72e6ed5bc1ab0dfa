#pragma once

#include "common/celltable.h"

#include <QFont>
#include <QFontMetrics>

class QImage;
class QPainter;
class QRect;

namespace vantrel {

// Pixels between a left- or right-aligned text and its cell's edge.
constexpr int CellTextMargin = 5;

// The font a cell's text is painted in: the grid's font with the style's bold, italic and size
// step.
QFont CellFont(const QFont &base, const CellStyle &style);

// The column width that paints the style's drawn text whole, given the metrics of its CellFont:
// the text and its margin (none for centred text); 0 for a cell without text.
int CellTextWidth(const QFontMetrics &metrics, const CellStyle &style);

// Paints one grid cell from its style into rect: the background, the frame, the outline, then
// the cell's picture when picture is not null, otherwise the drawn text in the style's font
// colour, bold, italic and size step over font, placed by the style's alignment: left 5 pixels
// in, right 5 pixels in (never left of x 1 or above y 1), centred with the halves rounded
// toward zero; vertically centred. A text wider than its cell is cut at its end with an ellipsis
// ("1:30.3…"), so a number never loses its leading digits unseen. The style's symbol and pit
// circle go over the text, inside the cell. The painter is left as it
// was. Main thread (painting).
void PaintGridCell(QPainter &painter, const QRect &rect, const QFont &font, const CellStyle &style,
    const QImage &picture);

} // namespace vantrel
