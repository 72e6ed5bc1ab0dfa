#pragma once

#include "analysis/lapchart/lapchartseries.h"
#include "windows/analysiswindow.h"

#include <QColor>
#include <QPointer>

#include <vector>

class QCPGraph;
class QCustomPlot;
class QPagedPaintDevice;

namespace vantrel {

// The lap chart graph (form "frmLapChartGraph"): one line per chosen car, the lap across and the
// position down from 1 at the top, each line read from the session database's lap table by
// ReadLapChartSeries. Cars are added one by one or in standing order and cleared together; the
// completed-lap refresh and Refresh re-read every line. The start-up instance is the refresh's
// target; it writes its settings section when destroyed. Main thread only.
class TfrmLapChartGraph : public AnalysisWindow
{
    Q_OBJECT

public:
    // What the series editor changes of one line.
    struct SeriesLook
    {
        QString Title; // empty: the legend shows the series name
        QColor Color;
        int PenWidth = 3;
        bool Visible = true;
    };

    explicit TfrmLapChartGraph(TfrmMain &main, QWidget *parent = nullptr);
    ~TfrmLapChartGraph() override;

    QCustomPlot *chart() const { return m_chart; }
    int seriesCount() const { return int(m_series.size()); }
    // The lines the chart itself holds.
    int lineCount() const;
    QString seriesName(int index) const;
    std::vector<LapChartPoint> seriesPoints(int index) const;
    bool seriesClassPositions(int index) const;
    SeriesLook seriesLook(int index) const;
    // The legend's entry of the line at index: its text and where it is drawn on the chart
    // (empty when the legend does not show it).
    QString legendText(int index) const;
    QRect legendRect(int index) const;
    void setSeriesLook(int index, const SeriesLook &look);

    // Add Car: asks for the cars and adds each.
    void AddCar();
    // Add All Cars: the cars of the overall standings not yet on the chart, in standing order.
    void AddAllCars();
    void AddToLapChart(const QString &number);
    void ClearAllCars();
    // Refresh, and the completed-lap refresh: re-reads every line while the window is seen.
    void RefreshChart();
    // The chart's data as text on the clipboard.
    void CopyToClipboard();
    void CopyImageToClipboard();
    void mnuPrintClick();
    // The chart on the device's pages, within the page margins.
    void printChart(QPagedPaintDevice &device);
    // The series editor ("ChartEditor") open at the line of index: title, colour, pen width and
    // visibility of each line, applied on OK. It does not wait for the user.
    void editSeries(int index);
    // The chart's data as CopyToClipboard writes it.
    QString clipboardText();

protected:
    void compute() override;
    void windowSetUp() override;

private:
    struct Series
    {
        QString Name;
        QString Number;
        bool ClassPositions = false;
        QString Title;
        QCPGraph *Graph = nullptr;
    };

    void buildMenu();
    void buildChart();
    // A new line of the car, empty; false when the car has one.
    bool addSeries(const QString &number);
    // Re-reads the lines from index from on, all in one read; a failed read leaves them as they
    // were.
    void readLines(size_t from);
    void setPoints(Series &series, const std::vector<LapChartPoint> &points);
    QString sessionCode() const;
    void rescale();
    void saveOnDestroy();

    QCustomPlot *m_chart = nullptr;
    std::vector<Series> m_series;
    QString m_settingsFile;
    QString m_dockSite; // where the window was docked at its last refresh
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
};

} // namespace vantrel
