/*
 * Turns the marker and band lists of a live map into QPainter calls. Car markers and the dot form
 * of a band are first built as a ShapeDrawing by MarkerDrawing and then painted by PaintShape; a
 * band proper is outlined by BandOutline and filled. The three paint functions save and restore
 * the painter, so one can call another without its pen, brush or font being lost.
 */
#include "trackmap/markerpainter.h"

#include "trackmap/mapstroke.h"

#include <QPainter>
#include <QPolygon>

namespace vantrel {

namespace {

QColor colourOf(Argb argb)
{
    return QColor::fromRgba(argb);
}

// Repeats the first vertex at the end, because PaintShape draws the edge with drawPolyline, which
// does not close a shape. Four corners give five points; a list that already ends where it began,
// or holds a single vertex, gets nothing added.
QPolygonF closedOutline(const std::vector<QPoint> &vertices)
{
    QPolygonF points;
    points.reserve(qsizetype(vertices.size()) + 1);
    for (const QPoint &p : vertices)
        points << QPointF(p);
    if (!vertices.empty() && vertices.front() != vertices.back())
        points << QPointF(vertices.front());
    return points;
}

} // namespace

void PaintShape(QPainter &painter, const ShapeDrawing &shape, int32_t edgeWidth)
{
    if (shape.vertices.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF outline = closedOutline(shape.vertices);
    for (const ShapeFill &fill : shape.fills) {
        painter.setPen(QPen(colourOf(fill.outline), 1));
        painter.setBrush(colourOf(fill.fill));
        painter.drawPolygon(outline);
    }
    // A pen of width 0 is cosmetic in Qt and still one pixel wide, so an edgeWidth of 0 or less
    // gives a thin line, not none.
    if (shape.edge) {
        // The same round-joined band BandOutline fills, stroked directly: building and
        // simplifying an outline path for every marker of every refresh costs ten times more.
        QPen band(colourOf(shape.edgeColour), edgeWidth > 0 ? edgeWidth : 0);
        band.setJoinStyle(Qt::RoundJoin);
        band.setCapStyle(Qt::RoundCap);
        painter.setPen(band);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(outline);
    }
    painter.restore();
}

void PaintCarMarkers(
    QPainter &painter, const std::vector<CarMarker> &markers, const MarkerPaintStyle &style)
{
    painter.save();
    painter.setFont(style.CarFont);
    const QFontMetrics metrics(style.CarFont);
    for (const CarMarker &m : markers) {
        const ShapeDrawing shape = MarkerDrawing(m.Shape, m.Centre.x(), m.Centre.y(), m.HalfSize,
            m.HalfSize, m.Edge, m.Fill, m.Switches, style.BlinkOn, style.CarAlpha);
        PaintShape(painter, shape, style.EdgeWidth);
        if (m.ShowNumber) {
            painter.setPen(colourOf(m.TextColour));
            // drawText places the baseline, so the ascent is added to get there from the top-left
            // corner.
            painter.drawText(m.TextTopLeft + QPoint(0, metrics.ascent()), m.Number);
        }
    }
    painter.restore();
}

void PaintTrackBand(
    QPainter &painter, const TrackBandPoints &band, Argb colour, int32_t postPitSize)
{
    if (band.dot) {
        const ShapeDrawing dot
            = MarkerDrawing(MarkerShape::Circle, band.dotCentre.x(), band.dotCentre.y(),
                postPitSize, postPitSize, ArgbBlack, opaque(colour), {}, false, 255);
        PaintShape(painter, dot, 0);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourOf(withAlpha(colour, 191)));
    for (const std::vector<QPoint> &piece : band.pieces) {
        QPolygonF points;
        for (const QPoint &p : piece)
            points << QPointF(p);
        // Pieces are outlined one by one, so no band bridges the gap between two; an empty piece
        // paints nothing.
        painter.drawPath(BandOutline(points, postPitSize));
    }
    painter.restore();
}

} // namespace vantrel
