#pragma once

#include <QPainterPath>
#include <QPolygonF>

namespace vantrel {

// The filled outline of an open polyline traced there and back and widened by half `width` on
// each side: how every track, pit-lane, section and post-pit band of a map is painted. Joins and
// ends are round, so a band over sparse points has no gaps. A width of 0 or less gives the bare
// outline, which fills as a hairline: thin enough that a zero-width pit lane is barely seen.
QPainterPath BandOutline(const QPolygonF &points, qreal width);

} // namespace vantrel
