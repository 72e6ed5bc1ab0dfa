#pragma once

#include "analysis/splitanalysis/trapspeeds.h"
#include "analysis/splitanalysis/trapspeedsgrid.h"
#include "windows/splitwindow.h"

#include <functional>
#include <vector>

class QMenu;

namespace vantrel {

// The trap-speed window (form "F2"): every listed car's best speed through each speed trap, its
// rank and deficit there and its top speed. ComputeTrapSpeeds fills the table under InputLock,
// TrapSpeedCells turns it into the grid's cells, and the view paints them without the lock. One
// instance, made at start-up and owned by the main window; the split refresh marks it stale and
// the display refresh recomputes it while it is on screen. Main thread only.
class TF2 : public SplitWindow
{
    Q_OBJECT

public:
    explicit TF2(TfrmMain &main, QWidget *owner = nullptr);

    // Fills the grid from the table as it stands (order, check marks, display settings).
    void UpdateGrid();
    // The default widths and hidden columns.
    void SetupColumns();
    // The computation; rebuild makes the table anew and sorts again (Refresh).
    void computeTraps(bool rebuild);

    void ppmMenuPopup() override;
    void toggleMenuItem(QAction *sender) override;
    void sgdResultsMouseUp(int32_t row, int32_t column) override;
    void sgdResultsDblClick() override;

    const TrapSpeedTable &table() const { return m_table; }
    const TrapSpeedLayout &layout() const { return m_layout; }
    const TrapSpeedSort &sort() const { return m_sort; }

    // The setup dialog's F2 page, shown again after an option click; empty until that dialog
    // exists.
    static void setSetupTabHook(std::function<void()> hook);

protected:
    void compute() override { computeTraps(false); }
    void windowResets() override;
    void windowSetUp() override;
    void layoutColumns() override;

private:
    void addItems();
    TrapSpeedChecks checks() const;
    TrapSpeedGridOptions gridOptions() const;
    // The rating's item of the Driver Ratings submenu, made on first sight with the check the
    // driver store keeps for it.
    QAction *ratingItem(const QString &rating);

    TrapSpeedTable m_table;
    TrapSpeedLayout m_layout;
    TrapSpeedSort m_sort;
    QMenu *m_ratings = nullptr;
};

// Registers the trap-speed window as the start-up window "TF2" (form "F2"), reached by the split
// refresh and the check-mark refill. Call once, before the start-up windows are made.
void AttachTrapSpeeds(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
