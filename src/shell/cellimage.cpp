/*
 * Fills a grid cell's background and draws an image over it, painting nothing at all when the cell
 * is not drawable or the image is null.
 */
#include "shell/cellimage.h"

#include "common/imagecell.h"

#include <QPainter>

namespace vantrel {

void PaintCellImage(
    QPainter &painter, const QRect &cell, const QImage &image, const QColor &background)
{
    if (!ImageCellDrawable(cell) || image.isNull())
        return;
    painter.save();
    painter.fillRect(ImageCellBackground(cell), background);
    painter.drawImage(ImageCellOrigin(cell, image.size()), image);
    painter.restore();
}

} // namespace vantrel
