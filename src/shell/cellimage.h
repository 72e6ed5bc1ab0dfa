#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace vantrel {

// Paints a picture into a grid cell for the grid delegates: the cell's background one pixel wider
// on every side, then the picture centred (ImageCellOrigin). The painter is left as it was; the
// cell's text and the grid's size are not touched. Main thread (painting).
void PaintCellImage(
    QPainter &painter, const QRect &cell, const QImage &image, const QColor &background);

} // namespace vantrel
