/*
 * Hands each cell's stored style to PaintGridCell, together with a picture if the style names one
 * and a source is set.
 */
#include "grids/gridcelldelegate.h"

#include "grids/gridcellpainter.h"
#include "grids/gridtablemodel.h"
#include "shell/cellimage.h"

#include <QPainter>

namespace vantrel {

GridCellDelegate::GridCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void GridCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(CellStyleRole);
    // An index without a stored style gets Qt's standard painting.
    if (!value.canConvert<CellStyle>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const CellStyle style = value.value<CellStyle>();
    // Stays null when there is no picture, which makes the painter draw the text.
    QImage picture;
    if (!style.Image.isEmpty() && m_images)
        picture = m_images(style.Image, option.rect.size());
    PaintGridCell(*painter, option.rect, option.font, style, picture);
}

} // namespace vantrel

#include "moc_gridcelldelegate.cpp"
