#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;

// What a track map window shows (the display-type items of its popup menu), as far as the
// refresh after best laps and splits tells them apart.
enum class MapDisplayType { Other, VsBestLap, VsBestSplits, VsBestRollingLap, Compare2Laps };

// One window that the parse loop refreshes after laps, splits and crossings. The window's own
// code implements it and registers it in RefreshTargets while the window exists; each query
// answers for the window's state at the moment of the call. Main thread only.
class RefreshTarget
{
public:
    virtual ~RefreshTarget() = default;

    // The window is visible.
    virtual bool shown() const = 0;
    // A track map: floating and visible, or docked into a parent that is visible. A map docked on
    // a page that is not showing is not on screen, however visible the map itself is.
    virtual bool onScreen() const { return shown(); }
    // The lap-times window's "Manual Update".
    virtual bool manualUpdate() const { return false; }
    // A graphing window's "Current Lap" item of its Select Lap menu.
    virtual bool currentLap() const { return false; }
    // The running order's own update timer, in ms; 0 when it has none.
    virtual int updateInterval() const { return 0; }
    // A track map's display type.
    virtual MapDisplayType displayType() const { return MapDisplayType::Other; }
    // A track map redraws in full at its next refresh.
    virtual void setRedrawPending() { }
    // The running order's feed hooks: the car at carIndex of LiveCompetitors crossed the lap line
    // or the blend line. The window takes InputLock itself.
    virtual void startFinishCrossing(int32_t /*carIndex*/) { }
    virtual void blendLineCrossing(int32_t /*carIndex*/) { }
    // The window's refresh (its chart, grid or map drawn again). It may only mark the window
    // stale for the display refresh.
    virtual void refresh() = 0;
    // A refresh the main window asks for in its own name (the primary graphing window after a
    // crossing): a paused graph draws it all the same.
    virtual void refreshAsked() { refresh(); }
};

// The windows the refresh routines reach, by the main window's names. A window that does not
// exist is null (or absent from its list); entries are owned by the windows.
struct RefreshTargets
{
    RefreshTarget *frmLapChartGraph = nullptr;
    RefreshTarget *frmLapChart = nullptr;
    RefreshTarget *frmGraphAnalysis = nullptr;
    std::vector<RefreshTarget *> GraphWindows;
    RefreshTarget *F3 = nullptr; // lap times
    RefreshTarget *F4 = nullptr; // best laps
    RefreshTarget *F1 = nullptr; // fastest splits
    RefreshTarget *F2 = nullptr; // trap speeds
    RefreshTarget *frmCarTracker = nullptr; // the primary track map
    std::vector<RefreshTarget *> MapWindows;
    RefreshTarget *BestLapMap = nullptr;
    RefreshTarget *BestSplitsMap = nullptr;
    RefreshTarget *BestRollingLapMap = nullptr;
    RefreshTarget *frmLineChart = nullptr;
    RefreshTarget *frmRunningOrder = nullptr;
    RefreshTarget *frmLinearMap = nullptr;
    std::vector<RefreshTarget *> TelemetryDisplays; // the small telemetry displays
};

// The pushes to the analysis windows after a completed lap, a new best lap, a changed section
// time and a timing-line crossing: each routine clears its event flag, runs its model step and
// refreshes the registered windows that show that kind of data. Owned by the live session; the
// routines run on the main thread with InputLock held, as the parse loop calls them. A window
// whose refresh fails is logged and skipped, and the others still refresh: nothing escapes into
// the parse loop.
class WindowRefresh
{
public:
    using TextSink = std::function<void(const QString &text)>;

    // setCaption writes the main window's caption, log one line of the program log.
    WindowRefresh(SessionModel &model, TextSink setCaption, TextSink log);

    RefreshTargets &targets() { return m_targets; }
    // The main window's "Update LineChart".
    void setUpdateLineChart(bool on) { m_updateLineChart = on; }
    bool updateLineChart() const { return m_updateLineChart; }

    void RefreshLapWindows();
    void RefreshTrackerWindows();
    void RefreshSplitWindows();
    void RefreshCrossingWindows();
    // After telemetry samples: the shown telemetry displays follow their car.
    void RefreshTelemetryWindows();

private:
    // Runs one window's step; a failure is logged under routine and the routine goes on.
    void guarded(const char *routine, const std::function<void()> &step);

    SessionModel &m_model;
    TextSink m_setCaption;
    TextSink m_log;
    RefreshTargets m_targets;
    bool m_updateLineChart = false;
};

} // namespace vantrel
