#pragma once

#include "analysis/linearmap/linearmap.h"
#include "windows/analysiswindow.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <vector>

namespace vantrel {

class TQerlTimer;
class WindowRegistry;

// The linear map (form "frmLinearMap", caption "Linear Map"): the field on one axis around a
// reference car, each car at its time behind it on track. RefreshLinearMap computes the picture
// under InputLock; it is painted without the lock into the image imgGapMap shows. The 200 ms
// timer and the crossing refresh coalesce into one redraw per event-loop turn. Docks into the
// main window's right-side panel or floats. One instance, made at start-up and owned by the
// main window; main thread only.
class TfrmLinearMap : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmLinearMap(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmLinearMap() override;

    void refresh() override;
    // Redraws now while the window is visible.
    void RefreshDisplay();

    void toggleMenuItem(QAction *sender);
    void setCustomScale();
    void AddTimeRange();
    void ClearCustomRanges();
    void SetBackgroundColor();
    void SetLineColor();
    void SetFont();
    void mnuSetLeaderColorClick();
    void SetTeamCarColor();
    void mnuSetCarTransparencyClick();
    void mnuPassAroundClick();
    // A left click at a client point of the picture.
    void imgGapMapMouseDown(QPoint at);

    const QImage &picture() const { return m_image; }
    const std::vector<THitZone> &HitZones() const { return m_zones; }
    const std::vector<TTimeRange> &CustomTimeRanges() const { return m_ranges; }
    QWidget *gapMap() const { return m_gapMap; }
    int32_t redrawCount() const { return m_redraws; }

    // The wall clock the markers flash by (ms since the epoch); tests fix it.
    std::function<int64_t()> clock;

    TColor bgcolor = 0;
    TColor fgcolor = 0xFFFFFF;
    double customscale = 0;
    int32_t flashrate = 300;
    int32_t EdgeWidth = 2;
    int32_t CarAlpha = 200;
    double SlowThreshold = 1.5;
    TColor clTop6 = 0x8000;
    TColor clNonTop6 = 0xFFFF;
    TColor clProjP1 = 0xFFFFFF;
    TColor clBump = 0x00FF00;
    TColor clLeader = 0x00FF00;
    TColor clSlowCar = 0xFFFF;

protected:
    void compute() override;
    void windowSetUp() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    void copyMapColours();
    LinearMapOptions options() const;
    bool checked(const QString &name) const;

    QWidget *m_gapMap = nullptr;
    TQerlTimer *m_timer = nullptr;
    QImage m_image;
    std::vector<THitZone> m_zones;
    std::vector<TTimeRange> m_ranges;
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
    bool m_redrawPending = false;
    int32_t m_redraws = 0;
};

// Registers the linear map as the start-up window "TfrmLinearMap". Call once, before the
// start-up windows are made.
void AttachLinearMap(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
