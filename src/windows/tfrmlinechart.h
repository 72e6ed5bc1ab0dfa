#pragma once

#include "analysis/linechart/linechart.h"
#include "analysis/linechart/linechartcells.h"
#include "analysis/runningorder/runningorderrows.h"
#include "model/orders.h"
#include "windows/analysiswindow.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTableView;

namespace vantrel {

class GridTableModel;
class TfrmRunningOrder;
class WindowRegistry;

// The line chart window (form "frmLineChart", caption "Line Chart"): every timing-line crossing
// as car numbers in lap groups of line columns, with a lap index, a crossing-details panel and
// scrolling buttons. Its LineChart reads the new LineCrossingLog rows and places them under
// InputLock, and builds the cells in the same lock; the grids paint the stored tables without
// it. The crossing refresh marks it stale, the display refresh loads it. One instance, made at
// start-up and owned by the main window; main thread only.
class TfrmLineChart : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmLineChart(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmLineChart() override;

    const LineChart &chart() const { return m_chart; }
    QTableView *indexGrid() const { return m_index; }
    const LineChartDetails &details() const { return m_details; }
    TfrmRunningOrder *freezeOrder() const { return frmFreezeOrder; }
    QPushButton *pauseButton() const { return m_pause; }

    // The show handler: an incremental load, or with fullReset the Refresh command's reset and
    // reload of every row.
    void Show(bool fullReset);
    // The grid cell of the last mouse release (grid rows: 0 labels, 1 line names, 2.. cars).
    void setReleasedCell(int32_t column, int32_t gridRow, Qt::KeyboardModifiers shift);
    void sgdResultsSelectCell(int32_t column, int32_t gridRow);
    void sgdResultsDblClick();
    void sgdIndexSelectCell(int32_t row);
    void PageLeft();
    void PageRight();
    void PauseScroll();
    void mnuAddToLapTimeChartClick();
    void mnuHighlightCarClick();
    void mnuSaveCSVClick();
    void RefreshCrossingFlags();
    void setHighlightCar(const QString &number);
    const QString &highlightCar() const { return HighlightCar; }
    // The view's row of a grid row and back (the line names are the title row).
    static int viewRow(int32_t gridRow) { return gridRow == 0 ? 0 : gridRow - 1; }
    static int32_t gridRow(int viewRow) { return viewRow == 0 ? 0 : viewRow + 1; }

protected:
    void compute() override;
    void clearSession() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    bool checked(const QString &name) const;
    int32_t visibleColumns() const;
    int32_t leftColumn() const;
    void scrollToColumn(int32_t column);
    void showCells(CellTable cells, CellTable index, int32_t lines);
    void restyle();
    LineChartColours colours() const;
    void showDetails();

    LineChart m_chart;
    LineChartDetails m_details;
    CellTable m_cells; // the last table handed to the grid, updated column by column
    QTableView *m_index = nullptr;
    GridTableModel *m_indexModel = nullptr;
    QPushButton *m_pause = nullptr;
    std::vector<QLabel *> m_labels;
    QPointer<TfrmRunningOrder> frmFreezeOrder;
    TRunningOrderArray FrozenOrder;
    QString HighlightCar;
    int32_t SelCol = -1;
    int32_t SelRow = -1;
    Qt::KeyboardModifiers SelShift;
    quint64 m_generation = 0;
    bool m_loading = false;
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
};

// Registers the line chart as the start-up window "TfrmLineChart". Call once, before the
// start-up windows are made.
void AttachLineChart(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
