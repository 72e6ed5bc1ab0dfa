#include "common/imagecell.h"

namespace vantrel {

QRect ImageCellBackground(const QRect &cell)
{
    return cell.adjusted(-1, -1, 1, 1);
}

QPoint ImageCellOrigin(const QRect &cell, const QSize &image)
{
    // Integer division truncates toward zero, so -3 / 2 is -1, not -2.
    return {cell.left() + (cell.width() - image.width()) / 2,
        cell.top() + (cell.height() - image.height()) / 2};
}

bool ImageCellDrawable(const QRect &cell)
{
    return cell.width() > 0 && cell.height() > 0;
}

} // namespace vantrel
