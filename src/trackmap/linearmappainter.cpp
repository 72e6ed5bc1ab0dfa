/*
 * Draws the prepared items of a linear map in list order, so a later item covers an earlier one.
 * RenderLinearMap makes the image, fills the background and hands its painter to PaintLinearMap,
 * which draws the items alone.
 */
#include "trackmap/linearmappainter.h"

#include "trackmap/markerpainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantrel {

void PaintLinearMap(QPainter &painter, const LinearMapPicture &picture, const QFont &font,
    int32_t edgeWidth, int32_t carAlpha, int64_t wallMs)
{
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Worked out once before the loop, so the markers of one picture share the same blink phase.
    const bool phaseOn = BlinkPhaseOn(wallMs);
    for (const LinearMapItem &item : picture.items) {
        const QColor colour = QColor::fromRgba(item.colour);
        switch (item.kind) {
        case LinearMapItem::Kind::Line:
            painter.setPen(colour);
            painter.drawLine(item.from, item.to);
            break;
        case LinearMapItem::Kind::Band:
            painter.fillRect(item.band, colour);
            break;
        case LinearMapItem::Kind::Text:
            painter.setPen(colour);
            // The item gives the top of the text while drawText wants the baseline, hence the
            // added ascent.
            painter.drawText(item.from + QPoint(0, metrics.ascent()), item.text);
            break;
        case LinearMapItem::Kind::Marker: {
            const CarMarker &m = item.marker;
            PaintShape(painter,
                MarkerDrawing(m.Shape, m.Centre.x(), m.Centre.y(), m.HalfSize, m.HalfSize, m.Edge,
                    m.Fill, m.Switches, phaseOn, carAlpha),
                edgeWidth);
            // The number follows the shape, so the marker's fill cannot cover it.
            if (m.ShowNumber) {
                painter.setPen(QColor::fromRgba(m.TextColour));
                painter.drawText(m.TextTopLeft + QPoint(0, metrics.ascent()), m.Number);
            }
            break;
        }
        }
    }
    painter.restore();
}

QImage RenderLinearMap(const LinearMapPicture &picture, QSize size, const QFont &font,
    int32_t edgeWidth, int32_t carAlpha, int64_t wallMs)
{
    // A QImage without width or height is null and cannot be painted on; a size of 0 by 40 becomes
    // 1 by 40.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(picture.background));
    QPainter painter(&image);
    PaintLinearMap(painter, picture, font, edgeWidth, carAlpha, wallMs);
    return image;
}

} // namespace vantrel
