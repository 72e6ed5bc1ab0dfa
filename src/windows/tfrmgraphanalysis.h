#pragma once

#include "analysis/graphs/cautionbands.h"
#include "analysis/graphs/chartexport.h"
#include "analysis/graphs/chartinteraction.h"
#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/graphrefresh.h"
#include "shell/savefileprompt.h"
#include "windows/analysiswindow.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

class QCPAbstractPlottable;
class QCPAxis;
class QCPItemRect;
class QCPBarsGroup;
class QCPTextElement;
class QCustomPlot;
class QMouseEvent;
class QPrinter;
class QWheelEvent;

namespace vantrel {

struct TCompetitorInfo;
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
    // The line under the title; empty while there is none.
    QString chartSubTitle() const;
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
    // The main window's crossing refresh of the primary window: drawn even while paused.
    void refreshAsked() override;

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
    void mnuTestClick();
    void showChartEditor();
    void CopyImageToClipboard();
    int AddCarToGraph(const QString &number);
    void TrimSeries();
    // "Clear All Cars" of the menu, as the data reset clicks it.
    void ClearAllCars();
    // "Add Virtual Car": asks for the car (unless a series is highlighted) and its offset.
    void AddVirtualCar();

    // The chart's mouse interaction. A click anywhere gives the chart its options menu back; a
    // series or legend row highlights its car, a right press on a row offers the car menu.
    void dbcLapTimesClick();
    void HighlightSeries(int index, bool shift, const QString &pointText);
    void dbcLapTimesClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
    void dbcLapTimesClickAxis(QCPAxis *axis);
    void SetMinMax(bool withSender);
    void dbcLapTimesClickTitle();
    // Shift + wheel over the chart zooms the value axis around the mouse; false leaves the
    // event to the chart.
    bool dbcLapTimesMouseWheel(const QPointF &position, int delta, Qt::KeyboardModifiers modifiers);
    void pauseTelemetry();
    void mnuEditCarColorClick();
    void mnuEditCarLineWidthClick();
    void mnuEditCarShapeClick();
    void mnuEditCarShapeSizeClick();
    // The menu the chart opens on a right click: the options menu or the car menu.
    QMenu *chartPopup() const { return m_chartPopup; }
    QMenu *ppmEditCar() const { return m_ppmEditCar; }
    QString chartHint() const;
    // The caution bands and the extrapolation marker as drawn, in the bottom axis's units.
    const GraphBackdrop &backdrop() const { return m_backdrop; }

    // The commands that take the chart out of the window.
    void CopyDatatoClipboard();
    void SaveCSV();
    void mnuPrintClick();
    // Prints on the printer askPrinter sets up; the window stays on top afterwards.
    bool printChart(const std::function<bool(QPrinter &printer)> &askPrinter);
    void SaveChartSettings();
    void LoadChartSettings();

    // The save dialog as the last command set it up: "Save Settings" takes it as it is.
    SaveFilePrompt SaveDialog;

    QStringList CarList;
    QStringList VirtualCarList;
    QString HighlightedSeries; // the title of the series a click highlighted; empty: none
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
    // The further windows drop the cars picked in the session before.
    void clearSession() override
    {
        if (!m_primary)
            toggleChartMenuItem(QStringLiteral("mnuClearAllCars"));
    }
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
    ChartLook currentLook() const;
    void applyChartLook(const ChartLook &look);
    void buildInteraction();
    void chartMousePress(QMouseEvent *event);
    void chartPlottableClick(QCPAbstractPlottable *plottable, int dataIndex, QMouseEvent *event);
    int seriesIndexOf(const QCPAbstractPlottable *plottable) const;
    void applyHighlight(const GraphHighlight &highlight);
    void applyLeftAxisEnds();
    // Asks one car style value of the highlighted car and stores it; nothing without a car.
    void editCarStyle(GraphCarStyleItem item);
    // Runs use on the field's car of number under InputLock; false when the field lacks it (no car
    // is added).
    bool withGraphCar(const QString &number, const std::function<void(TCompetitorInfo &car)> &use);
    // The caution bands and marker for the axes as they now are, placed below the series.
    void placeBackdrop();
    // As many legend rows in a column as the chart's height holds; the rest wrap into columns.
    void wrapLegend();

    QMenu *m_ppmEditCar = nullptr;
    QMenu *m_chartPopup = nullptr;
    AxisLimits m_leftEnds; // fixed ends of the value axis; none = automatic
    GraphBackdrop m_backdrop;
    std::vector<QCPItemRect *> m_backdropItems;
    bool m_placingBackdrop = false;

    bool m_primary = false;
    QCustomPlot *m_chart = nullptr;
    QCPTextElement *m_title = nullptr;
    QCPTextElement *m_subTitle = nullptr; // in the layout only while the chart has a subtitle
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
