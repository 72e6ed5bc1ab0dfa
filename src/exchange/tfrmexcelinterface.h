#pragma once

#include "analysis/exchange/cellops.h"
#include "analysis/exchange/laptimeexport.h"
#include "analysis/exchange/rankingreports.h"
#include "analysis/exchange/sectorreports.h"
#include "analysis/exchange/teamexport.h"
#include "shell/formlayout.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace vantrel {

class IniFile;
class LiveSession;
class SessionModel;
class TfrmMain;
class Workbook;
class WindowRegistry;

// What one report export did, for the summary of "Export All".
struct ReportOutcome
{
    bool ran = false; // false while no writer is attached to the report's button
    QStringList missingSheets;
    QString error;
    // Why nothing was written although nothing failed while writing: the workbook could not be
    // loaded, or the report had nothing to export.
    QString notWritten {};
};

// One row of the Lap Times list: the controls of one car, children of the page's grid, and the
// last lap written to its sheet. The window owns the rows; removing a row deletes its controls.
struct TLapTimeSettings
{
    QCheckBox *Enabled = nullptr; // its caption is the car number
    QComboBox *Sheet = nullptr;
    QLineEdit *CarNrCell = nullptr;
    QLineEdit *LapCell = nullptr;
    QLineEdit *LapTimeCell = nullptr;
    QLineEdit *FlagCell = nullptr;
    QLineEdit *CrossingCell = nullptr;
    QLineEdit *DriverCell = nullptr;
    QLineEdit *ElapsedTimeCell = nullptr;
    QLineEdit *DiffCell = nullptr;
    QLineEdit *GapCell = nullptr;
    QLineEdit *RankCell = nullptr;
    std::vector<QLineEdit *> SectionTimes; // box i: the section "S" + i + 1 in two digits
    int32_t LastLapUpdated = 0;

    // The ten cell boxes in the order a lap writes them (LapTimeCell).
    std::array<QLineEdit *, LapTimeCellCount> cellBoxes() const;
};

// The spreadsheet export window: the team workbook and the report workbook, each the user's
// own .xlsx file written through the workbook layer, the sheet lists of their pages and the
// "Export All" command. Created once at start-up, lives until the program ends. Main thread;
// it takes InputLock only to read the team car.
class TfrmExcelInterface : public QWidget
{
    Q_OBJECT

public:
    using ReportExport = std::function<ReportOutcome()>;

    TfrmExcelInterface(TfrmMain &main, QWidget *parent = nullptr);
    ~TfrmExcelInterface() override;

    void FormCreate();
    void FormClose();
    void FormHide();
    // sender: btnLoadLiveWorkbook, edtLiveWorkbook or ckLiveUpdate load the team workbook,
    // anything else the report workbook.
    void LoadWorkbook(QObject *sender);
    void SelectWorkBook(QLineEdit *sender);
    void PopulateWorkSheets(Workbook *sender);
    void LiveSheetDropDown();
    void ReportSheetDropDown();
    void tabLiveExportShow();
    void btnExportAllClick();
    // Writes the window's settings: into a file the user chooses when asked (sender a menu
    // item), else into the program settings file.
    void SaveSettings(QObject *sender);
    // Reads the window's settings from a file the user chooses.
    void mnuLoadSettingsClick();

    // The Lap Times list.
    void AddCarToList(const QString &carNumber);
    // An empty file name means the program settings file.
    void SaveLapTimeSettings(const QString &fileName);
    void LoadLapTimeSettings(const QString &fileName);
    void mnuAddCarClick();
    void mnuAddClassClick();
    void AddAllCarsToLapTimeSettings();
    void mnuEditCarNumberClick();
    void mnuDeleteCarClick();
    void mnuClearCarListClick();
    void mnuApplySheettoallClick();
    void RefreshLapTimes();
    // A right-button press on a row's check box makes that row the one the popup acts on.
    void setActiveObject(QObject *sender, Qt::MouseButton button);
    // Before the popup opens: the row commands are offered only while a row is active.
    void ppmLapTimesPopup();
    QCheckBox *ActiveObject() const;
    const std::vector<TLapTimeSettings> &LapTimeExportSettings() const
    {
        return m_lapTimeExportSettings;
    }
    std::vector<TLapTimeSettings> &LapTimeExportSettings() { return m_lapTimeExportSettings; }
    QMenu *ppmLapTimes() const { return m_ppmLapTimes; }
    // The lap-time pass of the given form over the enabled rows; false when the workbook
    // refused the writes (the button forms then end).
    bool UpdateLapTimeSheets(LapTimePassForm form);

    // The team live export.
    void LiveUpdateCheck();
    void Update();
    // sender: btnUpdateAllLaps (from lap 1) or btnUpdateNew (from LastLapUpdated).
    void UpdateAllLaps(QObject *sender);
    void ToggleLiveUpdate();
    void AutoPopulateCells();
    void ApplySheettoAllTeams();
    void cbxLapSheetSelect();
    // The page's choices as the headless writers take them.
    TeamExportOptions teamExportOptions() const;

    // Called from the live session's events (main thread, InputLock held): a new session
    // starts the lap counters over; a completed lap asks the next tick to look.
    Q_INVOKABLE void NewSessionStarted();
    Q_INVOKABLE void NoteNewLaps() { updateNewLaps = true; }
    Q_INVOKABLE bool GapAheadExported() const;

    // The workbooks as the last Load opened them; null before.
    Workbook *LiveWorkbook() const { return m_liveWorkbook.get(); }
    Workbook *ReportWorkbook() const { return m_reportWorkbook.get(); }

    // Applies a run of writes to a workbook with progress and Cancel, outside InputLock; a
    // failure shows "Could not write to the workbook: " with the reason, a sheet the workbook
    // no longer has is named in a message. The result as the layer gave it.
    // reportInCaption: the failure goes into the caption (the live update, every second)
    // instead of a message.
    CellWriteResult WriteToWorkbook(Workbook &workbook, const CellOperations &operations,
        CellRefusal refusal = CellRefusal::DropRun, bool reportInCaption = false);

    // The writer behind a report's Export button (its object name).
    void setReportExport(const QString &button, ReportExport writer);

    // The ranking reports of the Reports page, each the writer of its Export button. The fast
    // lap ranking disables the report buttons while it runs; after a failure they stay
    // disabled until the report workbook is loaded again.
    ReportOutcome ExportFastLap();
    ReportOutcome ExportTheoretical();
    ReportOutcome ExportBestLapSectors();
    ReportOutcome ExportBestSectors();
    ReportOutcome ExportTowReports();
    // The page's options and the program's colours as the reports take them.
    RankingReportOptions rankingReportOptions(const QString &cellEdit) const;

    // The reports "Export All" leaves out. The stint report and the sector averages run to
    // their end in one call; the sector times log starts and then builds in slices from the
    // event loop, its button reading "Abort" until it ends: a click meanwhile asks it to stop
    // after the row it is on, and what it built is written.
    ReportOutcome ExportStintReport();
    ReportOutcome btnExportSectorAveragesClick();
    ReportOutcome ExportSectorTimesLog();
    bool sectorTimesLogRunning() const { return m_sectorTimesLog != nullptr; }

    int32_t LastLapUpdated = 0;
    int32_t LastLapP1Updated = 0;
    bool updateNewLaps = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct RankingReportRun
    {
        QString sheetBox;
        QString cellEdit;
        QString starting; // the captions; empty: the caption stays
        QString complete;
        std::function<RankingReportBuild(
            SessionModel &, const RankingReportOptions &, CellOperations &)>
            build;
        std::function<void(SessionModel &)> withoutSheet; // what runs when no sheet is found
        // In place of build for a report that reads the session database: it takes InputLock
        // itself, only while it copies what it needs of the model.
        std::function<RankingReportBuild(
            LiveSession &, const RankingReportOptions &, CellOperations &)>
            buildInSession;
        // Why a report that builds no cell writes nothing; empty: it saves all the same.
        QString nothing {};
    };
    ReportOutcome exportRankingReport(const RankingReportRun &run);
    // The report workbook's sheet that a drop-down names, loading the workbook again when it
    // has none of that name; empty when there is none even then.
    QString reportSheet(QComboBox *box);

    void sectorTimesLogSlice();
    void finishSectorTimesLog();

    void buildLiveExportPage(QWidget *page);
    void buildReportsPage(QWidget *page);
    void runReport(const QString &button);
    bool chooseWorkbook(QLineEdit *sender); // false when cancelled
    void readSettings();
    // Writes the summary when given, the titles when asked, then laps first..last, in one
    // save; LastLapUpdated follows the laps written in full. False when a write failed.
    bool writeTeamBatch(const CellOperations *summary, bool titles, int32_t first, int32_t last);
    void runUpdate(const CellOperations *summary);
    void teamLiveUpdate();
    void buildSummaryRows(QWidget *page, int row);
    void buildLapTimesPage(QWidget *page);
    // The layout section and the controls it holds, restored without running a handler.
    void restoreLayout(const IniFile &ini);
    void writeLapTimeSettings(IniFile &ini) const;
    // Replaces the list with the file's rows.
    void readLapTimeSettings(const IniFile &ini);
    void removeLapTimeRow(TLapTimeSettings &row);
    std::vector<LapTimeExportRow> lapTimeRows() const;

    TfrmMain &m_main;
    QTabWidget *m_pages = nullptr;
    QWidget *m_tabLiveExport = nullptr;
    QWidget *m_tabLapTimes = nullptr;
    QWidget *m_tabReports = nullptr;
    QLineEdit *m_edtLiveWorkbook = nullptr;
    QLineEdit *m_edtReportWorkbook = nullptr;
    QPushButton *m_btnLoadLiveWorkbook = nullptr;
    QPushButton *m_btnLoadReportWorkbook = nullptr;
    QCheckBox *m_ckLiveUpdate = nullptr;
    QCheckBox *m_ckClass = nullptr;
    QComboBox *m_cbxLapTimeSheet = nullptr;
    QComboBox *m_cbxTrackMapSheet = nullptr;
    QTimer *m_liveupdatetimer = nullptr; // child, found by its name like the other controls
    FormLayout m_layout {this};
    QComboBox *m_cbxLapSheet = nullptr;
    std::unique_ptr<Workbook> m_liveWorkbook;
    std::unique_ptr<Workbook> m_reportWorkbook;
    std::map<QString, ReportOutcome> m_lastOutcome;
    std::map<QString, ReportExport> m_reportExports;
    bool m_writing = false; // a run of writes is under way
    // "Export All" names every report in one message: a Load that fails meanwhile says so there.
    bool m_exportingAll = false;
    // Why the last Load of the report workbook failed; empty after a good one.
    QString m_reportLoadFailure;
    QWidget *m_lapTimesRows = nullptr; // the rows' grid, in the page's scroll area
    QGridLayout *m_lapTimesGrid = nullptr;
    QMenu *m_ppmLapTimes = nullptr;
    std::vector<TLapTimeSettings> m_lapTimeExportSettings;
    QPointer<QCheckBox> m_activeObject; // cleared with its row or the list
    std::unique_ptr<SectorTimesLog> m_sectorTimesLog; // while the log is being built
    bool m_sectorTimesLogStop = false; // its button was clicked again
};

// Registers the window's factory with the registry; the program calls it once at start-up.
void AttachExcelInterface(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
