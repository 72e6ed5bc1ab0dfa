#pragma once

#include "analysis/timelineaudit/timelinetables.h"
#include "windows/analysiswindow.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;

namespace vantrel {

class WindowRegistry;

// One monitor of the timeline audit: the watched line with its table, and the widgets of its
// group box (which owns them).
struct TTimeLineMonitor
{
    TimeLineMonitorState State;
    QGroupBox *Box = nullptr;
    QTableView *Grid = nullptr;
    GridTableModel *Cells = nullptr; // the table's cells, in insertion order
    QSortFilterProxyModel *Source = nullptr; // "Team Car Only" and the order by elapsed time
    QLabel *LineLabel = nullptr;
    std::vector<QPushButton *> LineButtons;
    int32_t CellRows = 0; // rows of the table already in Cells
};

// The timeline audit window (form "frmTimeLineAudit", caption "Time Line Audit"): monitors side
// by side, each listing every crossing of one timing line. RefreshTimeLineMonitors brings the
// tables up to date under InputLock when a line is chosen, the window shown or a layout loaded;
// the grids paint without the lock. A double click on a row lines every monitor up on that
// moment. One instance, made at start-up and owned by the main window; main thread only.
class TfrmTimeLineAudit : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmTimeLineAudit(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmTimeLineAudit() override;

    // No refresh from the parse loop: the monitors read the crossings only when a line is
    // chosen, the window shown or a layout loaded.
    void refresh() override { }

    using AnalysisWindow::LoadLayout;
    using AnalysisWindow::SaveLayout;

    void AddMonitor();
    void DeleteMonitor();
    void RefreshLineButtons();
    // The monitors from section "TimeLineAudit" of the program settings file.
    void LoadLayout();
    void SaveLayout();
    void toggleMenuItem();
    void CopyDataToClipboard();
    void CopyImagetoClipboard();
    // Empties every monitor; restart (a new session) also starts every monitor again at its
    // line's first crossing.
    void ClearData(bool restart = false);
    // A line button chooses its monitor's line and refreshes every monitor; none only refreshes.
    void SelectTimeLine(QPushButton *sender);
    // The double click on a monitor's line label.
    void setTimeLine(QLabel *label);
    // The double click on a row (a row of the monitor's view).
    void SelectCell(int monitor, int viewRow);

    const std::vector<TTimeLineMonitor> &monitors() const { return MonitorList; }
    QWidget *LastClicked = nullptr;
    QString SelectedCar;
    int64_t SelectedElapsed = 0;

protected:
    void compute() override;
    // The monitors empty and list the new session's crossings from the first.
    void clearSession() override { ClearData(true); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void addItems();
    void makeLineButtons(TTimeLineMonitor &monitor);
    void syncCells(TTimeLineMonitor &monitor, bool rebuild);
    void applyFilter(TTimeLineMonitor &monitor);
    int monitorOf(const QWidget *control) const;
    void FormResize();
    TimeLineCellOptions cellOptions() const;
    QStringList timeLineNames() const;

    std::vector<TTimeLineMonitor> MonitorList;
    TimeLineTables m_tables;
    QString m_teamCar;
    int64_t m_timeUnit = 1;
};

// Registers the timeline audit as the start-up window "TfrmTimeLineAudit", its layout routines
// for the display templates (the monitors load after the frame's keys) and its clearing at a
// new session. Call once, before the start-up windows are made.
void AttachTimeLineAudit(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
