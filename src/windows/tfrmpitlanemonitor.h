#pragma once

#include "analysis/pitlane/pitlanemonitor.h"
#include "windows/analysiswindow.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

class QAction;
class QTimer;

namespace vantrel {

class WindowRegistry;

// The pit-lane monitor (form "frmPitLaneMonitor", caption "Pit Lane Monitor"): the cars in the
// pit lane with their pit-in time, time in the lane and count-down to the minimum stop time,
// beside a reference order frozen at one timing line under caution. Its PitLaneMonitor builds
// the orders and cell texts under InputLock and the cell looks are worked out in the same lock;
// the grid paints the stored table without it. Refreshed by its own timer tmrUpdate (500 ms,
// 0 stops it). One instance, made at start-up and owned by the main window; main thread only.
class TfrmPitLaneMonitor : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmPitLaneMonitor(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmPitLaneMonitor() override;

    PitLaneMonitor &monitor() { return m_monitor; }
    QTimer *updateTimer() const { return m_tmrUpdate; }
    bool checked(const QString &name) const;

    // The timer's tick: nothing while the window is hidden.
    void tmrUpdateTimer();
    // Refresh: the columns from the file, the reference and the current order, the cells.
    void mnuRefreshClick();
    // The titles from the title file (reset: the defaults, "Reset Columns"), their widths by
    // the options, and the file written back. Safe under InputLock.
    void SetupColumns(bool reset);
    void toggleMenuItem(QAction *sender);
    void mnuUndoClick();
    void mnuTimedRefreshesClick();
    void mnuSetMinimumPitStopTimeClick();
    void SetPitBoxtoPitOutTime();
    // The grid cell (grid rows: 0 is the title row) of the last mouse release.
    void setSelectedCell(int32_t column, int32_t row);
    // A double click on the selected cell: hides the car of an "Nr" or "Nr-" cell.
    void sgdResultsDblClick();
    // A left-button release on a "CLS" cell: the colour of the class its text names.
    void ClassColor();
    // The grid's columns were moved: the title row follows the view and goes to the file.
    void columnMoved(int fromVisual, int toVisual);

protected:
    void compute() override;
    void windowResets() override;
    void windowSetUp() override;
    void layoutColumns() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void check(const QString &name, bool on);
    // Runs step on the monitor under InputLock with the window's options, styles the cells in
    // the same lock, then shows them without it.
    void run(const std::function<void(const SessionModel &model)> &step);
    void showCells(CellTable cells);
    void applyInterval(int32_t interval);
    int32_t sampleWidth(const QString &sample) const;
    // A pit-stop time prompt: the value as a time text, the answer read back into time units.
    void askPitTime(const QString &caption, const QString &prompt, int32_t current,
        const std::function<void(int32_t units)> &store);

    PitLaneMonitor m_monitor;
    // The title file as last loaded cleanly: its time, size and titles.
    QDateTime m_fieldsStamp;
    qint64 m_fieldsSize = -1;
    QStringList m_fieldsTitles;
    QTimer *m_tmrUpdate = nullptr;
    int32_t SelectedCol = -1;
    int32_t SelectedRow = -1;
    bool m_showing = false; // the view is being given the monitor's columns
};

// Registers the pit-lane monitor as the start-up window "TfrmPitLaneMonitor". Call once, before
// the start-up windows are made.
void AttachPitLaneMonitor(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
