#pragma once

#include "windows/analysiswindow.h"

#include <array>

class QTimer;

namespace vantrel {

// The telemetry table (form "frmTelemetryTable"): a grid of one column per telemetry title. It
// carries its column set and widths, the tyre-pressure limits, the refresh rate, the sort order,
// the telemetry audit and reset and the double-click actions; the data rows stay empty, and its
// timer switches itself off at its first tick. The frame keys live in "frmTelemetryTable", the
// table's own in "Telemetry". One instance, made at start-up and owned by the main window; main
// thread.
class TfrmTelemetryTable : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmTelemetryTable(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmTelemetryTable() override;

    // Rebuilds the title row and the column widths.
    void updateTelemetryTitles();
    // One column, then the titles again: the short default set.
    void ResetColumns();
    void setRefreshRate();
    void setMinimumTirePressure();
    void mnuMaximumTirePressureClick();
    void mnuSetTelemetryFontClick();
    void mnuTelemetryByCarNumberClick();
    void mnuAuditTelementryLogsClick();
    void mnuResetTelemetryClick();
    // The action of the column ActiveCol for the car of row ActiveRow (grid rows: 0 is the
    // title row).
    void sgdTelemetryDblClick();
    // The end of a docking operation: floated, the settings are saved.
    void FormEndDock(bool floated);

    int32_t ActiveRow = 0;
    int32_t ActiveCol = -1;
    QString fieldtitles;
    std::array<double, 4> TPMin {1.0, 1.0, 1.0, 1.0};
    std::array<double, 4> TPMax {4.0, 4.0, 4.0, 4.0};

    QTableView *table() const { return grid(); }
    QTimer *updateTimer() const { return m_timer; }
    QStringList columnTitles() const;
    int32_t columnWidth(int32_t column) const;

protected:
    void compute() override;
    void layoutColumns() override { updateTelemetryTitles(); }
    // The frame's font step resized every column: the widths are laid again.
    void windowSetUp() override { updateTelemetryTitles(); }
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;

private:
    void addItems();
    bool checked(const QString &name) const;
    void askTirePressures(bool minimum);
    void setColumnCount(int32_t count);

    QTimer *m_timer = nullptr;
};

// Registers the telemetry table as the start-up window "TfrmTelemetryTable". Call once, before
// the start-up windows are made.
void AttachTelemetryTable(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
