#include "trackmap/mapstroke.h"

#include <QPainterPathStroker>

namespace vantrel {

QPainterPath BandOutline(const QPolygonF &points, qreal width)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.addPolygon(points);
    QPainterPathStroker stroker;
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A stroker asked for width 0 would fall back to one pixel; the outline of a zero-width
    // band is the line itself.
    stroker.setWidth(width > 0 ? width : 0.01);
    return stroker.createStroke(path).simplified();
}

} // namespace vantrel
