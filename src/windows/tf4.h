#pragma once

#include "analysis/splitanalysis/bestlaps.h"
#include "analysis/splitanalysis/bestlapsgrid.h"
#include "windows/splitwindow.h"

#include <functional>
#include <vector>

namespace vantrel {

// The best-lap window (form "F4"): each car's best lap (plain, non-tow or without push-to-pass)
// with that lap's sections, deltas and ranks, and the commands that strike a car's fast lap and
// give struck laps back. ComputeBestLaps fills the table under InputLock, BestLapCells turns it
// into the grid's cells, and the view paints them without the lock. One instance, made at
// start-up and owned by the main window; the best-lap refresh marks it stale and the display
// refresh recomputes it while it is on screen. Main thread only.
class TF4 : public SplitWindow
{
    Q_OBJECT

public:
    explicit TF4(TfrmMain &main, QWidget *owner = nullptr);

    // Fills the grid from the table as it stands (sort, check marks, display settings).
    void UpdateGrid();
    void SetColumnWidths();
    // The computation; rebuild makes the table and titles anew (Refresh and option clicks).
    void computeBestLaps(bool rebuild);
    // New Session: the table goes; the next computation builds a new one.
    void dropTable();

    void ppmMenuPopup() override;
    void toggleMenuItem(QAction *sender) override;
    void mnuHideColumnClick();
    void mnuShowAllColumnsClick();
    void mnuInvalidateFastLapClick();
    void ResetInvalidatedLaps();
    void sgdResultsMouseUp(int32_t row, int32_t column) override;
    void sgdResultsDblClick() override;
    // The pointer over grid cell (row, column), titles row 0, -1 outside: over the first titles
    // only column 0 stays pinned, so those columns can be sized; elsewhere the columns up to
    // "Driver" are pinned again.
    void toggleFixedColumns(int32_t row, int32_t column);

    const FastestLapsTable &table() const { return m_table; }
    const BestLapLayout &layout() const { return m_layout; }
    const TLapTimes &referenceLap() const { return m_referenceLap; }
    const QString &sortFieldName() const { return m_sortFieldName; }
    const QString &prevSortFieldName() const { return m_prevSortFieldName; }

    // The setup dialog's F4 page, shown again after an option click; empty until that dialog
    // exists.
    static void setSetupTabHook(std::function<void()> hook);

protected:
    void compute() override { computeBestLaps(false); }
    void clearSession() override { dropTable(); }
    void windowSetUp() override;
    void layoutColumns() override { SetColumnWidths(); }
    // Every layout load leaves Exclude Other Classes off and hidden.
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Widens each shown column whose cell texts are wider than it.
    void fitCellTexts();

    void addItems();
    BestLapChecks checks() const;
    BestLapGridOptions gridOptions() const;
    // The columns pinned while the pointer is away from the first titles: those up to "Driver".
    int pinnedColumns() const;
    // The pointer is watched on the cells and on both title rows (the grid's and the pinned
    // columns' own).
    void watchPointer();
    // The class items' checks go to "ClassMenus.ini"; none left checked: "All" checks them.
    void saveClassItems();
    // The live car of the clicked row, asking for a number when the row's is unknown; -1 none.
    int32_t clickedCar(QString &number);

    FastestLapsTable m_table;
    BestLapLayout m_layout;
    TLapTimes m_referenceLap;
    QString m_sortFieldName = QStringLiteral("Rank");
    QString m_prevSortFieldName;
    QString m_activeSort = QStringLiteral("Rank");
    QString m_activePrevSort;
};

// Registers the best-lap window as the start-up window "TF4" (form "F4"), reached by the
// best-lap refresh, the check-mark refill and New Session. Call once, before the start-up
// windows are made.
void AttachBestLaps(TfrmMain &main, WindowRegistry &registry);

// The check-mark refill of the best-lap grid: while visible, it fills again from its table.
void RefillBestLapGrid(TfrmMain &main);

} // namespace vantrel
