/*
 * Turns a built MapLayer into pixels through a QPainter. One MapLayerFonts can serve both ends:
 * FontTextExtent wraps it in a function that measures texts while a layer is built, and
 * PaintMapLayer looks fonts up through the same font() when it draws, so measured and drawn sizes
 * agree if both get the same fonts. Later steps paint over earlier ones, so their order decides
 * what stays visible.
 */
#include "trackmap/maplayerpainter.h"

#include "platform/tcolor_gui.h"
#include "trackmap/analysismappainter.h"
#include "trackmap/mapstroke.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace vantrel {

namespace {

QPolygonF polygonOf(const std::vector<QPoint> &points)
{
    QPolygonF polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const QPoint &p : points)
        polygon << QPointF(p);
    return polygon;
}

} // namespace

// A custom label index below 0 or past the end of customLabels falls back to the shared custom
// font: with two entries, index 2 gives custom. The reference points into this object and must not
// outlive it.
const QFont &MapLayerFonts::font(MapFontRole role, int32_t customLabel) const
{
    switch (role) {
    case MapFontRole::Temperature:
        return temperature;
    case MapFontRole::Custom:
        return custom;
    case MapFontRole::CustomLabel:
        if (customLabel >= 0 && size_t(customLabel) < customLabels.size())
            return customLabels[size_t(customLabel)];
        return custom;
    case MapFontRole::Map:
        break;
    }
    return map;
}

MapTextExtent FontTextExtent(const MapLayerFonts &fonts)
{
    // fonts is captured by copy, so the returned function stays usable after the caller's
    // MapLayerFonts is gone.
    return [fonts](const QString &text, MapFontRole role, int32_t customLabel) {
        const QFontMetrics metrics(fonts.font(role, customLabel));
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
}

void PaintMapLayer(QPainter &painter, const MapLayer &layer, const MapLayerFonts &fonts)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (layer.clearBackground) {
        const QRect all(0, 0, painter.device()->width(), painter.device()->height());
        painter.fillRect(all, toQColor(layer.background));
    }

    painter.setPen(Qt::NoPen);
    for (const MapStroke &stroke : layer.strokes) {
        QPainterPath band = BandOutline(polygonOf(stroke.points), stroke.width);
        // Under the path's default odd-even rule, a band that overlaps itself would show a hole at
        // the overlap.
        band.setFillRule(Qt::WindingFill);
        painter.fillPath(band, toQColor(stroke.color));
    }

    for (const MapTag &tag : layer.tags) {
        painter.fillRect(tag.box, toQColor(tag.fill));
        // A tag without text still keeps its filled box.
        if (tag.text.isEmpty())
            continue;
        painter.setFont(fonts.map);
        painter.setPen(toQColor(tag.textColor));
        DrawTextAt(painter, tag.box.topLeft(), tag.text);
    }
    // The analysis boxes sit on the bands and under the marks and texts.
    PaintAnalysisLayer(painter, layer, fonts.map);

    // The marks are plain one-pixel lines: smoothed, the three strokes of the
    // start/finish mark would blur into a grey band.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(toQColor(layer.tickColor), 1));
    for (const QLine &tick : layer.ticks)
        painter.drawLine(tick);
    painter.setPen(QPen(QColor(Qt::red), 1));
    for (const QLine &line : layer.startFinish)
        painter.drawLine(line);
    painter.setRenderHint(QPainter::Antialiasing, true);

    for (const MapText &text : layer.texts) {
        painter.setFont(fonts.font(text.font, text.customLabel));
        painter.setPen(toQColor(text.color));
        DrawTextAt(painter, text.topLeft, text.text);
    }
    painter.restore();
}

} // namespace vantrel
