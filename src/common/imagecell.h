#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vantrel {

// Where a picture goes in a grid cell (a car-number image, a make or engine logo, a small drawn
// mark). The picture is drawn over the cell; it never changes the cell's text, which copies,
// CSV files and printouts keep, nor the grid's row count or column widths. Pure functions; any
// thread.

// The rectangle painted with the cell's background before the picture: the cell, one pixel
// wider on every side.
QRect ImageCellBackground(const QRect &cell);

// The picture's top-left corner: centred in the cell, each half of the spare room truncated
// toward zero. A picture larger than the cell starts left of or above it (the offset turns
// negative) and is not clipped here.
QPoint ImageCellOrigin(const QRect &cell, const QSize &image);

// False when the cell is not laid out (no width or no height): nothing is drawn then.
bool ImageCellDrawable(const QRect &cell);

} // namespace vantrel
