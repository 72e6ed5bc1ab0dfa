#pragma once

#include "analysis/runningorder/runningorderdraw.h"
#include "analysis/runningorder/runningorderstate.h"
#include "windows/analysiswindow.h"

#include <QPointer>

#include <functional>
#include <optional>

class QTimer;

namespace vantrel {

// The running-order window (form "frmRunningOrder"): the cars in the order they run round the
// lap, beside a frozen order, on the analysis-window frame. Its RunningOrderState works the
// orders and the cell texts out under InputLock, the drawing rules style them in the same lock,
// and the grid paints the stored table without it. The main instance, made at start-up and
// owned by the main window, is the crossing refresh's target: refreshed after every crossing,
// or by its own timer tmrUpdate when that runs. Main thread only.
class TfrmRunningOrder : public AnalysisWindow
{
    Q_OBJECT

public:
    // mainInstance: the start-up window, which the parse loop's crossing refresh reaches.
    explicit TfrmRunningOrder(TfrmMain &main, QWidget *parent = nullptr, bool mainInstance = true);
    ~TfrmRunningOrder() override;

    // The timer's interval while it runs, else 0 (the crossing refresh then refreshes).
    int updateInterval() const override;
    // The feed's crossings of the lap line and the blend line move cars in the blend order.
    void startFinishCrossing(int32_t carIndex) override;
    void blendLineCrossing(int32_t carIndex) override;

    RunningOrderState &state() { return m_state; }
    QTimer *updateTimer() const { return m_tmrUpdate; }
    bool checked(const QString &name) const;

    // The column titles and widths from the titles file and the options (reset: the defaults,
    // Reset Columns); writes the file back. Safe under InputLock.
    void UpdateTitles(bool reset);
    void toggleMenuItem(QAction *sender);
    void ClearFreeze();
    void RefreshCommand();
    void TimedRefresh();
    void RefreshRate();
    void GapPrecision();
    void HighlightGap();
    void PassAroundColor();
    void HideColumn();
    void Undo();
    void SaveGridLayout();
    // Dock to Main and Dock to Results (sender null: apply the checks as they stand).
    void DocktoMain(QAction *sender);
    // The grid cell (grid rows: 0 is the title row) of the last mouse press or release.
    void setClickedCell(int32_t column, int32_t row);
    int32_t clickedCol() const { return m_clickedCol; }
    int32_t clickedRow() const { return m_clickedRow; }
    // A double click on the last clicked cell: hides the car of an "Nr" or "Nr-" cell.
    void HideCar();
    // A left-button release on a "CLS" cell: its class colour.
    void ClassColor();
    // The grid's columns were moved: the title row follows the view and is written to the file.
    void columnMoved(int fromVisual, int toVisual);

    // The line chart's freeze at one timing line of one lap group (group: that line's crossings
    // in LapDetailList; elapsed in time units): the window takes colour for good, its Start Grid
    // and BlendLine are unchecked, the field is frozen in that crossing order and the update
    // timer follows it every second. The frozen order is returned. Takes InputLock itself.
    TRunningOrderArray FreezeAtCrossing(const TLineCrossings &group, int64_t elapsed,
        int32_t lapIndex, int32_t lineIndex, TColor colour);

    // The setup dialog's running-order page, brought in line after an option changes; empty
    // until that dialog exists.
    static void setSetupPageHook(std::function<void()> hook);

protected:
    void compute() override;
    void windowResets() override;
    void windowSetUp() override;
    void layoutColumns() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static std::function<void()> &setupPage();
    void buildMenu();
    void check(const QString &name, bool on);
    RunningOrderChecks checks() const;
    RunningOrderDrawOptions drawOptions(const SessionModel &model) const;
    TColor titleColor() const;
    // Runs step on the state under InputLock with the window's options, styles the cells in
    // the same lock, then shows them without it.
    void run(const std::function<void(const SessionModel &model)> &step);
    void showState(CellTable cells);
    void applyInterval(int32_t interval);
    bool teamCarSet();
    int32_t sampleWidth(const QString &sample) const;
    void fitWidth();
    void widenToTexts();
    QStringList titles() const;

    RunningOrderState m_state;
    QTimer *m_tmrUpdate = nullptr;
    TColor m_windowColor = Colors::White;
    // Set by the line chart's freeze: the colour that tells its window apart.
    std::optional<TColor> m_fixedColour;
    int32_t m_clickedCol = -1;
    int32_t m_clickedRow = -1;
    bool m_showing = false; // the view is being given the state's columns
    bool m_mainInstance = true;
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
};

// Registers the running-order window as the start-up window "TfrmRunningOrder" through the
// analysis-window frame. Call once, before the start-up windows are made.
void AttachRunningOrder(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
