#pragma once

#include "analysis/splitanalysis/fastestsplitsgrid.h"
#include "analysis/splitanalysis/fastestsplitstable.h"
#include "analysis/splitanalysis/splitanalysis.h"
#include "windows/splitwindow.h"

#include <functional>
#include <vector>

namespace vantrel {

// The fastest-splits window (form "F1"): every listed car's best sections, theoretical lap and
// deltas. ComputeFastestSplits fills the table under InputLock, FastestSplitsCells turns it into
// the grid's cells, and the view paints them without the lock. One instance, made at start-up
// and owned by the main window; the split refresh marks it stale and the display refresh
// recomputes it while it is on screen. Main thread only.
class TF1 : public SplitWindow
{
    Q_OBJECT

public:
    explicit TF1(TfrmMain &main, QWidget *owner = nullptr);

    // Fills the grid from the table as it stands (sort, check marks, display settings).
    void UpdateGrid();
    // Sizes and hides the columns; resetAll starts every column from its sample width.
    void SetColumnWidths(bool resetAll);
    // The computation; rebuild makes the table and header anew (Refresh and option clicks).
    void computeSplits(bool rebuild);

    void ppmMenuPopup() override;
    void toggleMenuItem(QAction *sender) override;
    void mnuHideColumnClick();
    void mnuShowAllColumnsClick();
    void mnuRecalculateClick();
    void sgdResultsMouseUp(int32_t row, int32_t column) override;
    void sgdResultsDblClick() override;

    const FastestSplitsTable &table() const { return m_table; }
    const FastestSplitsLayout &layout() const { return m_layout; }
    const QString &sortFieldName() const { return m_sortFieldName; }
    const QString &prevSortFieldName() const { return m_prevSortFieldName; }
    int32_t rebuildAttempts() const { return m_rebuildAttempts; }
    QString hint() const;

    // The setup dialog's F1 page, shown again after an option click; empty until that dialog
    // exists.
    static void setSetupTabHook(std::function<void()> hook);

protected:
    void compute() override { computeSplits(false); }
    void windowResets() override;
    void windowSetUp() override;
    void layoutColumns() override { SetColumnWidths(true); }
    // Activation applies the popup's item visibility, as opening the popup does.
    void changeEvent(QEvent *event) override;

private:
    void addItems();
    FastestSplitsChecks checks() const;
    FastestSplitsGridOptions gridOptions() const;
    void applyWidths(const std::vector<int> &widths);
    std::vector<int> currentWidths() const;

    FastestSplitsTable m_table;
    FastestSplitsState m_state;
    FastestSplitsLayout m_layout;
    std::vector<FastestSplitsSection> m_titleSections;
    QString m_sortFieldName = QStringLiteral("Rank");
    QString m_prevSortFieldName;
    // The sort keys of the order in force; a sort on a field the table lacks keeps them.
    QString m_activeSort = QStringLiteral("Rank");
    QString m_activePrevSort;
    std::vector<int> m_widths;
};

// Registers the fastest-splits window as the start-up window "TF1" (form "F1"), reached by the
// split refresh and the check-mark refill. Call once, before the start-up windows are made.
void AttachFastestSplits(TfrmMain &main, WindowRegistry &registry);

// The check-mark refill: the fastest-splits, trap-speed and best-lap grids, each while it is
// visible, fill again from their tables without a new computation.
void RefillSplitGrids(TfrmMain &main);

} // namespace vantrel
