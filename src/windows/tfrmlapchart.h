#pragma once

#include "analysis/lapchart/lapchartgrid.h"
#include "windows/analysiswindow.h"

#include <QPointer>

#include <map>

class QLabel;

namespace vantrel {

// The lap chart window (form "frmLapChart"): for a race, the car in every position at the end of
// every lap, one column per lap, with a panel of the selected car's lap above the grid and that
// car highlighted in every lap. The texts are worked out by BuildLapChartGrid and styled by
// LapChartCells under InputLock; the grid paints the stored table without it. The start-up
// instance is the completed-lap refresh's target. Main thread only.
class TfrmLapChart : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmLapChart(TfrmMain &main, QWidget *parent = nullptr);
    ~TfrmLapChart() override;

    bool checked(const QString &name) const;
    const LapChartGridText &gridText() const { return m_text; }
    QLabel *label(const QString &name) const;
    const QString &selectedCar() const { return m_selectedCar; }
    int32_t activeCol() const { return m_activeCol; }
    int32_t activeRow() const { return m_activeRow; }

    // A rebuild started by a menu item: the rows are emptied first; Refresh also rebuilds the
    // model's lap-chart positions.
    void rebuildFromMenu(QAction *sender);
    // Selecting grid cell (column, row): row 0 is the title row, column 0 the positions.
    void sgdResultsSelectCell(int32_t column, int32_t row);
    // A double click: the active cell's car opens its time card.
    void openActiveCar();
    // The pointer over grid cell (column, row), with Highlight MouseOver Car checked.
    void hoverCell(int32_t column, int32_t row);
    // Auto Size: the window takes the grid's size, never past the screen's right or bottom edge.
    void autoSize();

protected:
    void compute() override;
    void clearSession() override;
    void windowSetUp() override;
    void layoutColumns() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void buildPanel();
    void setDetails(const LapChartDetails &details);
    LapChartDrawOptions drawOptions(const SessionModel &model) const;
    // Styles the stored texts and hands them to the grid, following the newest lap while the
    // last columns are in view.
    void showCells(CellTable cells);
    void restyle();

    LapChartGridText m_text;
    QString m_selectedCar;
    int32_t m_activeCol = -1;
    int32_t m_activeRow = -1;
    bool m_fromMenu = false;
    bool m_rebuildPositions = false;
    TColor m_windowColor = Colors::White;
    TColor m_pitColor = 0x00A5FF;
    TColor m_alternateTireColor = 255;
    QWidget *m_panel = nullptr;
    std::map<QString, QLabel *> m_labels;
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
};

// Registers the lap chart ("TfrmLapChart") and the lap chart graph ("TfrmLapChartGraph") as
// start-up windows through the analysis-window frame. Call once, before the start-up windows
// are made.
void AttachLapCharts(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
