/*
 * Pushes model changes to the registered windows. Three of the routines first clear the model flag
 * for their event, while the crossing and telemetry routines clear none. A routine then goes
 * through its entries in m_targets, tests each for null and visibility, and either refreshes it or
 * marks it for a full redraw later. Nearly all steps run through guarded(), so a failing window
 * costs only its own update. The lap and crossing routines also do model work: one rebuilds the
 * lap chart before its windows draw, the other stores the result of FindLastCarOnLap.
 */
#include "session/windowrefresh.h"

#include "model/lapchart.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The null test must come first: a window that does not exist is a null entry, and callers pass
// entries unchecked.
bool isShown(const RefreshTarget *window)
{
    return window && window->shown();
}

bool isOnScreen(const RefreshTarget *window)
{
    return window && window->onScreen();
}

// The display types whose picture depends on the section bests.
bool showsSplits(const RefreshTarget &map)
{
    const MapDisplayType type = map.displayType();
    return type == MapDisplayType::VsBestSplits || type == MapDisplayType::VsBestRollingLap
        || type == MapDisplayType::Compare2Laps;
}

} // namespace

// Keeps a reference to model, which must outlive this object. Either sink may be empty; each is
// tested before use.
WindowRefresh::WindowRefresh(SessionModel &model, TextSink setCaption, TextSink log)
    : m_model(model)
    , m_setCaption(std::move(setCaption))
    , m_log(std::move(log))
{ }

// Runs step before returning, so the callers' lambdas may capture locals by reference.
void WindowRefresh::guarded(const char *routine, const std::function<void()> &step)
{
    // An exception that reached the parse loop would pass through the event loop and end the
    // program; one broken window must not stop the others either.
    try {
        step();
    } catch (const std::exception &error) {
        // Calling an empty std::function throws, and a throw from inside this handler would leave
        // guarded(), hence the test.
        if (m_log)
            m_log(u"*** Error in "_s + QLatin1StringView(routine) + u": "_s
                + QString::fromUtf8(error.what()));
    } catch (...) {
        if (m_log)
            m_log(u"*** Error in "_s + QLatin1StringView(routine));
    }
}

void WindowRefresh::RefreshLapWindows()
{
    constexpr const char *routine = "RefreshLapWindows";
    // Cleared before any window runs, so a failed refresh cannot leave the flag set.
    m_model.NewLapFlag = false;
    RefreshTargets &t = m_targets;
    if (m_model.LiveSessionInfo.RunType == u"R"_s) {
        // A chart that cannot be rebuilt keeps its previous positions.
        try {
            // Must precede the two chart windows below, which would otherwise draw the positions
            // from before this lap.
            BuildLapChart(m_model, false);
        } catch (...) { }
        guarded(routine, [&t] {
            if (isShown(t.frmLapChartGraph))
                t.frmLapChartGraph->refresh();
        });
        guarded(routine, [&t] {
            if (isShown(t.frmLapChart))
                t.frmLapChart->refresh();
        });
    }
    guarded(routine, [&t] {
        if (isShown(t.frmGraphAnalysis))
            t.frmGraphAnalysis->refresh();
    });
    // The loop walks the live vector, so a refresh must not add or remove entries in GraphWindows.
    for (RefreshTarget *graph : t.GraphWindows) {
        guarded(routine, [graph] {
            if (isShown(graph))
                graph->refresh();
        });
    }
    guarded(routine, [&t] {
        if (isShown(t.F3) && !t.F3->manualUpdate())
            t.F3->refresh();
    });
    // The best laps show each car's position and laps and the session time in the title: a lap
    // without a new best changes those too.
    guarded(routine, [&t] {
        if (isShown(t.F4))
            t.F4->refresh();
    });
}

void WindowRefresh::RefreshTrackerWindows()
{
    constexpr const char *routine = "RefreshTrackerWindows";
    m_model.NewBestLapFlag = false;
    RefreshTargets &t = m_targets;
    guarded(routine, [&t] {
        if (isOnScreen(t.BestLapMap)) {
            t.BestLapMap->setRedrawPending();
            t.BestLapMap->refresh();
        }
    });
    guarded(routine, [&t] {
        // Only marked, whether visible or not: the full redraw comes with the map's next refresh,
        // which this routine does not start.
        if (t.frmCarTracker && t.frmCarTracker->displayType() == MapDisplayType::VsBestLap)
            t.frmCarTracker->setRedrawPending();
    });
    guarded(routine, [&t] {
        if (isShown(t.F4))
            t.F4->refresh();
    });
}

void WindowRefresh::RefreshTelemetryWindows()
{
    for (RefreshTarget *display : m_targets.TelemetryDisplays) {
        guarded("RefreshTelemetryWindows", [display] {
            if (isShown(display))
                display->refresh();
        });
    }
}

void WindowRefresh::RefreshSplitWindows()
{
    constexpr const char *routine = "RefreshSplitWindows";
    m_model.NewSplitFlag = false;
    RefreshTargets &t = m_targets;
    // Either entry may be null; isOnScreen skips it.
    for (RefreshTarget *map : {t.BestSplitsMap, t.BestRollingLapMap}) {
        guarded(routine, [map] {
            if (isOnScreen(map)) {
                map->setRedrawPending();
                map->refresh();
            }
        });
    }
    guarded(routine, [&t] {
        if (t.frmCarTracker && showsSplits(*t.frmCarTracker))
            t.frmCarTracker->setRedrawPending();
    });
    for (RefreshTarget *window : {t.F1, t.F2}) {
        guarded(routine, [window] {
            if (isShown(window))
                window->refresh();
        });
    }
    // Unlike the primary map above, these are marked only while shown.
    for (RefreshTarget *map : t.MapWindows) {
        guarded(routine, [map] {
            if (isShown(map) && showsSplits(*map))
                map->setRedrawPending();
        });
    }
}

void WindowRefresh::RefreshCrossingWindows()
{
    constexpr const char *routine = "RefreshCrossingWindows";
    RefreshTargets &t = m_targets;
    const TTrackData &track = m_model.TrackData;
    // Needs at least two sections and one time line: with a single section the chart is left
    // alone, however many time lines exist.
    const bool lineChartTrack = track.SectionList.length() > 1 && track.TimeLines.length() >= 1;
    // The line chart follows every crossing even while hidden, so it is current when shown.
    guarded(routine, [&t, this, lineChartTrack] {
        if (t.frmLineChart && lineChartTrack && m_updateLineChart)
            t.frmLineChart->refresh();
    });
    // A running order with a timer of its own refreshes itself.
    try {
        // Has its own try because a failure here goes to the caption, not to the log.
        if (isShown(t.frmRunningOrder) && t.frmRunningOrder->updateInterval() == 0)
            t.frmRunningOrder->refresh();
    } catch (...) {
        if (m_setCaption)
            m_setCaption(u"Error updating field"_s);
    }
    guarded(routine, [&t] {
        if (isShown(t.frmLinearMap))
            t.frmLinearMap->refresh();
    });
    guarded(routine, [&t] {
        // Uses refreshAsked() so that a paused graph draws too; the graphs in the list below get
        // the plain refresh().
        if (isShown(t.frmGraphAnalysis) && t.frmGraphAnalysis->currentLap())
            t.frmGraphAnalysis->refreshAsked();
    });
    for (RefreshTarget *graph : t.GraphWindows) {
        guarded(routine, [graph] {
            if (isShown(graph) && graph->currentLap())
                graph->refresh();
        });
    }
    // If the search throws, -1 is still stored below, replacing the value from the previous
    // crossing.
    int32_t last = -1;
    try {
        last = FindLastCarOnLap(m_model);
    } catch (const std::exception &error) {
        if (m_log)
            m_log(u"*** Error in "_s + QLatin1StringView(routine) + u": "_s
                + QString::fromUtf8(error.what()));
    }
    m_model.LiveSessionInfo.Int1145 = last; // LastCarOnLap
}

} // namespace vantrel
