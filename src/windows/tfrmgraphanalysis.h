#pragma once

#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/graphrefresh.h"
#include "windows/analysiswindow.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <map>

class QCPAbstractPlottable;
class QCPBarsGroup;
class QCPTextElement;
class QCustomPlot;

namespace vantrel {

class TemplateWindows;
class WindowRegistry;

// A graphing window (form "frmGraphAnalysis", and "frmGraphAnalysis_n" for the further ones
// opened by Add Graph): one chart of lap data for a list of cars, chosen in its chart menu. A
// redraw refills the car list, runs the builder of the checked type under InputLock into plain
// series and then hands them to the chart's plottables, reused by position, without the lock.
// Created by the main window; main thread only.
class TfrmGraphAnalysis : public AnalysisWindow
{
    Q_OBJECT

public:
    TfrmGraphAnalysis(TfrmMain &main, bool primary, QWidget *parent = nullptr);
    ~TfrmGraphAnalysis() override;

    QCustomPlot *chart() const { return m_chart; }
    const GraphChart &chartState() const { return m_state; }
    // The chart's plottable of the series at index, or null.
    QCPAbstractPlottable *plottable(int index) const;
    QString chartTitle() const;
    int plottableCount() const;
    // The points the plottable of the series at index holds; its legend name.
    int pointCount(int index) const;
    QString plottableName(int index) const;
    const GraphMenuState &menuState() const { return m_menuState; }
    QTimer &tmrUpdate() { return m_tmrUpdate; }

    bool currentLap() const override;
    // A refresh from the parse loop (no sender): while paused it only marks the caption, else
    // the window is redrawn at the next display refresh.
    void refresh() override;

    // A redraw; without a sender "Pause" holds it back.
    void RefreshChart(bool withSender);
    // The options handler for the item named sender; empty: called by code.
    void toggleChartMenuItem(const QString &sender);
    void EditCarList();
    void SynchronizeCarList(bool withSender);
    void SetExtrapolateLaps();
    void mnuTimeRangeClick();
    void setBaseLapColor();
    void setLineWidth(bool asked);
    void setPointSize(bool asked);
    void toggleMenuItem();
    void togglDarkMode();
    void showChartEditor();
    void CopyImageToClipboard();
    int AddCarToGraph(const QString &number);
    void TrimSeries();
    // "Clear All Cars" of the menu, as the data reset clicks it.
    void ClearAllCars();

    QStringList CarList;
    QStringList VirtualCarList;
    int32_t GraphLineWidth = 1;
    int32_t GraphPointSize = 3;
    int32_t MaxLapsToGraph = 0;
    int32_t ExtrapolateLaps = 0;
    int32_t BaseLapColor = 8421504;
    QString CompareCar;
    int32_t AverageLaptimeOverride = 0;
    QString BaseLapCar;
    int32_t BaseLapNumber = 0;
    int32_t CompareLapNumber = 0;
    double TimeRangeMin = 0;
    double TimeRangeMax = 0;
    double TelemetryDuration = 300000;
    int32_t TelemetryLaps = 2;

protected:
    void compute() override;
    void windowSetUp() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;

private:
    void buildChart();
    void buildMenu();
    void readMenu();
    void writeMenu();
    void clicked(const QString &name);
    void askPrompt(GraphPrompt prompt);
    // The pass: builds under the lock, then shows without it.
    void draw();
    void showState();
    void applyAxes();
    void applyTitles();
    // The bottom axis carries times of day when the axes say so or a series holds times.
    bool bottomIsTime() const;
    // The chart's look in "PopUpGraph.tee", shared by all graphing windows.
    void loadChartTemplate();
    void saveChartTemplate();
    void applyLook(const QColor &back, const QColor &text);

    bool m_primary = false;
    QCustomPlot *m_chart = nullptr;
    QCPTextElement *m_title = nullptr;
    GraphChart m_state;
    GraphMenuState m_menuState;
    std::map<int64_t, QCPAbstractPlottable *> m_plottables; // by series id
    QTimer m_tmrUpdate;
    QCPBarsGroup *m_bars = nullptr; // owned by the chart
    bool m_inRedraw = false;
    QPointer<QObject> m_sessionAlive;
};

// Registers the primary graphing window, the family of further ones, Add Graph, and their
// settings, Undock All and data-reset wiring on the main window. Call once at start-up.
void AttachGraphWindows(TfrmMain &main, WindowRegistry &registry);

// The further graphing windows' settings into the program settings: one section each and their
// count, which it returns (the [Application] Graphs value).
int32_t SaveGraphWindows(TfrmMain &main, IniFile &ini);

// A car's check mark changed in the results grid: every graphing window redraws.
void RefreshGraphsAfterCheckmark(TfrmMain &main);

} // namespace vantrel
