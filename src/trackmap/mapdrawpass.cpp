#include "trackmap/tfrmcartracker.h"

#include "platform/tcolor_gui.h"
#include "shell/mapimageview.h"
#include "trackmap/mapstroke.h"

#include <QPainter>

namespace vantrel {

void TfrmCarTracker::DrawTrackMap()
{
    if (DrawingBusy || !DisplayImage)
        return;
    const QSize size = DisplayImage->size();
    if (size.isEmpty())
        return;
    DrawingBusy = true;
    // The track layer changes only with a new fit, size or colour: stroking the outline of a
    // long polyline costs far more than copying the cached layer into each frame.
    if (TrackCacheInvalid || TrackCache.size() != size) {
        TrackCache = QImage(size, QImage::Format_ARGB32_Premultiplied);
        TrackCache.fill(toQColor(m_settings.BGColor));
        QPainter painter(&TrackCache);
        if (!m_background.isNull())
            painter.drawImage(QPoint(0, 0), m_background);
        drawTrack(painter);
    }
    DrawBitmap = TrackCache.copy();
    paintLiveLayer(DrawBitmap);
    DisplayImage->setImage(DrawBitmap);
    RedrawPending = false;
    TrackCacheInvalid = false;
    DrawingBusy = false;
}

void TfrmCarTracker::drawTrack(QPainter &painter) const
{
    const auto polygon = [](const std::vector<QPoint> &points) {
        QPolygonF result;
        result.reserve(qsizetype(points.size()));
        for (const QPoint &p : points)
            result.append(QPointF(p));
        return result;
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(BandOutline(polygon(ScreenPitPoints), m_settings.TrackWidth),
        toQColor(m_settings.PitColor));
    painter.fillPath(BandOutline(polygon(ScreenTrackPoints), m_settings.TrackWidth),
        toQColor(m_settings.TrackColor));
}

} // namespace vantrel
