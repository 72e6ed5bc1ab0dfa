#pragma once

#include "analysis/pitstops/pitstopformat.h"
#include "analysis/pitstops/pitstoptable.h"
#include "windows/analysiswindow.h"

#include <functional>

class QAction;

namespace vantrel {

class WindowRegistry;
class WorkTableGrid;
struct WorkTableRows;

// The pit stop analysis (form "frmPitStopAnalysis"): one row per pit stop with its in-lap,
// pit-lane and out-lap times, the time lost and the laps around it, in a work-table grid. The
// table is built by BuildPitStopTable under InputLock when the window is shown, on Refresh and on
// every option change, never with the feed; painting reads only the cells made then. One
// instance, made at start-up and owned by the main window; main thread only.
class TfrmPitStopAnalysis : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmPitStopAnalysis(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmPitStopAnalysis() override;

    // The window rebuilds only when asked; the feed's refresh passes it by.
    void refresh() override { }

    // Builds the table over the rows it has (the setup dialog's CSV keeps them) and shows it.
    void RefreshPitStops();
    // Drops the table; the next build starts from no rows.
    void dropTable();
    void setCustomFilter();
    void DeleteEmptyPitStops();
    void SetBaseLaptime();
    // The column widths from the options; sender: the item chosen, nullptr from the build.
    void ResetColumns(QAction *sender);
    void ppmMenuPopup();
    // "Load Layout": the data folder's column set; the frame's LoadLayout reads the section.
    using AnalysisWindow::LoadLayout;
    void LoadLayout();
    void Savelayout();
    // The setup dialog's CSV command: the table rebuilt on the rows it has, then written.
    void saveCsvForSetup(const QString &fileName);

    WorkTableGrid *work() const { return m_work; }
    const PitStopTable &table() const { return m_table; }
    const QString &tableName() const { return m_tableName; }

    QString CustomFilter;

protected:
    void compute() override;
    void windowSetUp() override;
    void layoutColumns() override { applyColumnWidths(); }
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;

private:
    void addItems();
    void arrangeMenu();
    bool checked(const QString &name) const;
    PitStopOptions buildOptions() const;
    PitStopColumnOptions columnOptions() const;
    PitStopCellSettings cellSettings() const;
    std::optional<QString> sectionType(int column) const;
    void applyColumnWidths();
    void applyColumnVisibility();
    void fillCells(const WorkTableRows &rows, CellTable &cells) const;

    WorkTableGrid *m_work = nullptr;
    PitStopTable m_table;
    QString m_tableName;
    QStringList m_sectionTypes; // by section index, taken with the table
    PitStopCellSettings m_cellSettings;
    TColor m_titleColor = Colors::Silver;
    TColor m_alternateTire = Colors::Red;
};

void AttachPitStopAnalysis(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
