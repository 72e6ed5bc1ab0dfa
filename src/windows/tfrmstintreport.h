#pragma once

#include "analysis/stints/stintedit.h"
#include "analysis/stints/stintreport.h"
#include "analysis/stints/stintreportcells.h"
#include "model/stintedits.h"
#include "windows/analysiswindow.h"

#include <Qt>

#include <functional>
#include <optional>

class QModelIndex;

namespace vantrel {

class SessionModel;
class WorkTableGrid;
class WindowRegistry;

// The stint report (form "frmStintReport"): one row per stint of the team car, the team-car list
// or every classified car, from the live stints. StintReportRows builds the rows and
// WriteStintReportTable the work table under InputLock; the work-table grid shows the table, its
// cells drawn by StintReportCell, painted without the lock. It refreshes when shown, on Refresh
// and on its option items, never by itself from the feed. One instance, made at start-up and
// owned by the main window; main thread only.
class TfrmStintReport : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmStintReport(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmStintReport() override;

    WorkTableGrid *work() const { return m_work; }

    // Refills the work table from the stints and shows it, the last row current.
    void RefreshStintTimes();
    // "Exclude empty PITLANE stops": every car's pit-lane records without a time go, then the
    // table is built anew.
    void DeleteEmptyPitStops();
    void ResetColumns();

    // The corrections of the current row's stint. Each asks its questions without InputLock,
    // then changes the stints under it, rewrites the Stints table and refills the report.
    void EditStint();
    void EditStintField(const QString &field);
    void InsertStint();
    void DeleteStint();
    // A double click on the grid's model column: the time card on "Car", with Shift held a new
    // stint, otherwise the editor with the column's questions. Nothing before a cell was clicked
    // or on a row without a car.
    void dbgResultsDblClick(int column);
    // The choice of cars the include items and the program's team-car list make.
    StintReportChoice choice() const;
    StintCellOptions cellOptions() const;

    // The modifiers of the last key pressed in the grid; none once a key is released.
    Qt::KeyboardModifiers KeyShiftState;
    // The model column of the last cell clicked; -1 before any click.
    int ActiveColumn = -1;

    // The setup dialog's pit-stop report page, resynchronised by Reset Columns; empty until that
    // dialog exists.
    static void setSetupTabHook(std::function<void()> hook);

    void setVisible(bool visible) override;

protected:
    void compute() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addItems();
    bool checked(const QString &name) const;
    // Drops the work table and makes it anew; its widths and column file apply at the next fill.
    void makeTable();
    void applyCreationWidths();
    void saveColumnFile();
    // The current row's stint as the report shows it; none without a row or car.
    std::optional<StintKey> currentKey() const;
    // Asks a boundary's lap and then its time, proposing the time from the lap answered; the
    // answers that convert go into lap and time.
    void askBoundary(const QString &title, StintBoundary boundary, bool timeOfDay,
        const QString &lapPrompt, const QString &car, int32_t lap, int32_t time,
        std::optional<int32_t> &lapAnswer, std::optional<int32_t> &timeAnswer);
    // Runs change on the live model under InputLock, rewrites the Stints table, then refills.
    void commitStintChange(const std::function<bool(SessionModel &model)> &change);

    WorkTableGrid *m_work = nullptr;
    bool m_rebuild = true; // the next refresh drops and makes the table
    bool m_tableMade = false;
    bool m_widthsPending = false;
};

// Registers the stint report as the start-up window "TfrmStintReport" (form "frmStintReport").
// Call once, before the start-up windows are made.
void AttachStintReport(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
