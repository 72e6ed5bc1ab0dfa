/*
 * Paints a finished map page item by item and supplies the text measurements its layout needs.
 * PaintMapPage gives each item the pen, brush or font that its kind uses, then hands the points to
 * Qt or, for curves, to DrawSmoothPolyline. Measuring and painting both take font metrics from the
 * target device, so a text's background has the size that PageTextExtent reported for it.
 */
#include "trackmap/mappagepainter.h"

#include "platform/tcolor_gui.h"
#include "trackmap/mapfont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

namespace vantrel {

namespace {

QPen pagePen(TColor color, int32_t width)
{
    QPen pen(toQColor(color));
    // Qt draws width 0 as a one-pixel line whatever the transform, so a negative width such as -3
    // gives a hairline.
    pen.setWidth(std::max(width, 0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

MapTextExtent PageTextExtent(const MapLayerFonts &fonts, const QPaintDevice *device)
{
    // The fonts are copied into the function, but the device is held by pointer and must outlive
    // it.
    return [fonts, device](const QString &text, MapFontRole role, int32_t customLabel) {
        // The metrics of the device the page is drawn on, whatever its resolution.
        const QFontMetrics metrics(
            fonts.font(role, customLabel), const_cast<QPaintDevice *>(device));
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
}

void DrawSmoothPolyline(QPainter &painter, const std::vector<QPoint> &points)
{
    if (points.size() < 4)
        return;
    QPainterPath path;
    path.moveTo(QPointF(points[0]));
    // Eight points give i = 1 and i = 4, so the segments end at points 3 and 6 and point 7 stays
    // undrawn.
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(QPointF(points[i]), QPointF(points[i + 1]), QPointF(points[i + 2]));
    painter.drawPath(path);
}

void PaintMapPage(QPainter &painter, const MapPage &page, const MapLayerFonts &fonts)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const MapPageItem &item : page.items) {
        switch (item.kind) {
        case MapPageItemKind::Curve:
            painter.setPen(pagePen(item.color, item.penWidth));
            painter.setBrush(Qt::NoBrush);
            DrawSmoothPolyline(painter, item.points);
            break;
        case MapPageItemKind::Line:
            painter.setPen(pagePen(item.color, item.penWidth));
            // A line needs two points; at() throws when there are fewer.
            painter.drawLine(item.points.at(0), item.points.at(1));
            break;
        case MapPageItemKind::Polyline: {
            painter.setPen(pagePen(item.color, item.penWidth));
            QPolygon polygon;
            for (const QPoint &p : item.points)
                polygon << p;
            painter.drawPolyline(polygon);
            break;
        }
        case MapPageItemKind::Box:
            if (item.outlined)
                painter.setPen(pagePen(item.outline, item.penWidth));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(toQColor(item.color));
            painter.drawRect(item.box);
            painter.setBrush(Qt::NoBrush);
            break;
        case MapPageItemKind::Text: {
            const QFont &font = fonts.font(item.font, item.customLabel);
            painter.setFont(font);
            const QFontMetrics metrics(font, painter.device());
            if (item.background)
                painter.fillRect(
                    QRect(item.at, QSize(metrics.horizontalAdvance(item.text), metrics.height())),
                    toQColor(*item.background));
            painter.setPen(toQColor(item.color));
            // drawText expects the baseline while item.at is the top-left corner: y 100 with an
            // ascent of 12 draws at 112.
            painter.drawText(QPointF(item.at) + QPointF(0, metrics.ascent()), item.text);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace vantrel
