#pragma once

#include "analysis/splitanalysis/trapspeeds.h"
#include "analysis/splitanalysis/trapspeedsgrid.h"
#include "windows/analysiswindow.h"

#include <QPointer>

#include <functional>
#include <vector>

class QMenu;

namespace vantrel {

// The trap-speed window (form "F2"): every listed car's best speed through each speed trap, its
// rank and deficit there and its top speed. ComputeTrapSpeeds fills the table under InputLock,
// TrapSpeedCells turns it into the grid's cells, and the view paints them without the lock. One
// instance, made at start-up and owned by the main window; the split refresh marks it stale and
// the display refresh recomputes it while it is on screen. Main thread only.
class TF2 : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TF2(TfrmMain &main, QWidget *owner = nullptr);
    ~TF2() override;

    // Fills the grid from the table as it stands (order, check marks, display settings).
    void UpdateGrid();
    // The default widths and hidden columns.
    void SetupColumns();
    // The computation; rebuild makes the table anew and sorts again (Refresh).
    void computeTraps(bool rebuild);

    void ppmMenuPopup();
    void toggleMenuItem(QAction *sender);
    // Grid cells count the title row as row 0.
    void sgdResultsMouseUp(int32_t row, int32_t column);
    void sgdResultsDblClick();

    const TrapSpeedTable &table() const { return m_table; }
    const TrapSpeedLayout &layout() const { return m_layout; }
    const TrapSpeedSort &sort() const { return m_sort; }

    // The setup dialog's F2 page, shown again after an option click; empty until that dialog
    // exists.
    static void setSetupTabHook(std::function<void()> hook);

    int32_t ClickCol = -1;
    int32_t ClickRow = -1;

protected:
    void compute() override { computeTraps(false); }
    void windowResets() override;
    void windowSetUp() override;
    void layoutColumns() override;

private:
    void addItems();
    bool checked(const QString &name) const;
    void check(const QString &name, bool on);
    TrapSpeedChecks checks() const;
    TrapSpeedGridOptions gridOptions() const;
    // The rating's item of the Driver Ratings submenu, made on first sight with the check the
    // driver store keeps for it.
    QAction *ratingItem(const QString &rating);

    TrapSpeedTable m_table;
    TrapSpeedLayout m_layout;
    TrapSpeedSort m_sort;
    QMenu *m_ratings = nullptr;
    int32_t m_rebuildAttempts = 0;
    QPointer<QObject> m_sessionAlive;
};

// Registers the trap-speed window as the start-up window "TF2" (form "F2"), reached by the split
// refresh and the check-mark refill. Call once, before the start-up windows are made.
void AttachTrapSpeeds(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
