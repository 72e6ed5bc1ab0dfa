/*
 * Draws a grid's column titles with the same painter as its cells, from the CellStyle the model
 * gives for each section, and carries column widths by position over a model reset.
 */
#include "grids/gridheaderview.h"

#include "grids/gridcellpainter.h"
#include "grids/gridtablemodel.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace vantrel {

GridHeaderView::GridHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setMinimumSectionSize(0);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSectionsClickable(true);
}

void GridHeaderView::reset()
{
    // The widths are read before the base class rebuilds its sections. They go back by logical
    // index: after a change from 5 columns to 3, the first 3 get their old widths.
    std::vector<int> widths;
    for (int n = 0; n < count(); ++n)
        widths.push_back(sectionSize(n));
    QHeaderView::reset();
    for (int n = 0; n < std::min(count(), int(widths.size())); ++n)
        resizeSection(n, widths[size_t(n)]);
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QVariant value
        = model() ? model()->headerData(logicalIndex, Qt::Horizontal, CellStyleRole) : QVariant();
    if (!value.canConvert<CellStyle>()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    CellStyle style = value.value<CellStyle>();
    // Only this copy is centred; the model's style keeps its own alignment.
    style.Align = CellAlign::Centre;
    PaintGridCell(*painter, rect, font(), style, QImage());
    // Drawn after the cell, or its background would cover the lines.
    painter->save();
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

} // namespace vantrel

#include "moc_gridheaderview.cpp"
