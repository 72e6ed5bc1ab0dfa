#include "trackmap/tfrmcartracker.h"

#include "shell/mapimageview.h"

namespace vantrel {

void TfrmCarTracker::DisplayTimerTimer()
{
    // The analysis maps are drawn by their car's updates, never by the timer.
    if (m_kind == Kind::Analysis || !DisplayImage || !DisplayImage->isVisible())
        return;
    DrawTrackMap();
    DisplayTimer.setInterval(
        SpeedFactor >= 50 ? int(SpeedFactor * 100) : m_settings.RefreshInterval);
}

void TfrmCarTracker::paintLiveLayer(QImage &frame)
{
    // The cars are painted over the copy of the track layer, never into the cached layer.
    Q_UNUSED(frame);
}

} // namespace vantrel
