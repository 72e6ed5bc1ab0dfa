#pragma once

#include "setup/setupmirror.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QModelIndex;
class QTableView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace vantrel {
enum class TrackEditorUnit;

class MainFrameCommands;
class SessionModel;
class SetupDatabaseTab;
class SetupGraphingTab;
class SwatchLabel;
class TfrmCarTracker;
class TfrmMain;
class TfrmPitWindows;
class TfrmTimeCard;
struct FuelPanelBoxes;
struct ProgramSettings;
class WindowRegistry;

// The setup window (`frmSetup`): one front panel for the options that the main window, the maps,
// the pit and report windows and the decoder keep. It stores almost nothing itself: a control
// writes into its owner's check item or setting and lets the owner apply it, and RefreshSettings
// reads every control back from its owner. It keeps the server address list
// ("ServerAddress.txt" in the data folder) on its own. Created once at start-up, shown and
// hidden, never modal; main thread. It takes InputLock only around the model values it reads or
// the owner routines it calls, never while painting.
class TfrmSetup : public QWidget
{
    Q_OBJECT

public:
    TfrmSetup(TfrmMain &main, QWidget *owner);

    // Start-up and the main window's settings reload: the address list from its file, the
    // tabs' start state, General as the active page.
    void FormCreate();
    // Every mirrored control from its owner. The check handlers of the main window call it
    // while the window is visible.
    Q_INVOKABLE void RefreshSettings();
    // "Apply": stores the edits, switches the connection, saves the address list and the
    // program settings.
    void ApplySettings();
    // Leaving a numeric edit (or Enter in it): validates and stores that one field.
    void FieldChanged(QLineEdit *sender);
    // Leaving the address or port edit.
    void UpdateConnectionSettings();
    // The status bar's panels, written by the main window's status timer.
    Q_INVOKABLE void setStatusPanel(int panel, const QString &text);
    QString statusPanel(int panel) const;

    // General tab commands.
    void btnResetInputClick();
    void DeleteLogfiles();
    void btnDeleteSessionFilesClick();
    void setHighlightCar();
    void edtSessionFilterChange();
    void UpdateRowsToShade();
    void ck01msClick();

    // Session Results tab: the two column lists act on the main window's results columns.
    void addField();
    void removeField();
    void btnUPClick();
    void btnDownClick();
    void addTopAverageLaptimes();
    void AddCustomField();
    // The section box lists the track's sections as it drops down.
    void UpdateSectionsList();
    // A click in either list: its tooltip explains the selected code, or is cleared.
    void UpdateHint(QListWidget *list);

    // A section-kind box of the time-card page: every open time card's cardItem takes its state
    // (set, not toggled) and the card lays out its columns again; with no card open, nothing.
    void setTimeCardSections(const QString &cardItem, bool on);

    // Custom $T (a click, or the right button pressed on the box): asks for the replacement
    // track record in two parts and feeds it through the decoder; unchecked, the replacement
    // goes.
    void setCustomT();
    // Leaving Max Track Time: the seconds, cut to time units.
    void setMaxTrackTime();
    // The override box and leaving the average edit: the team car's custom average lap time.
    void OverrideLapTime();
    // The average edit shows the team car's rolling average; nothing is stored until it is left.
    void edtAverageLapTimeDblClick();

    // Track Editor tab: full refills the edits and the timeline grid too; without it only the
    // section grid is refreshed (after feed records and track-definition updates).
    void tabTrackEditorShow(bool full);
    void ApplyTimelinetoSections();
    // Save: the grid and the edits into the track model, the aliases into the track definition
    // file, then the model rebuilt, the map's track definition and the session header written.
    void SaveTrackConfiguration();
    // Load: the primary map's Load Map, then the section grid again.
    void LoadTrackConfiguration();
    // The timeline grid: double click adds or edits a line; Enter stores the typed distance of
    // the current row, Delete removes its line.
    void addTimeLine();
    void sgdTimeLinesKeyUp(int key);
    // The section commands; Delete and Disable act on the section of the current row.
    void AddSection();
    void deleteSection();
    void DisableSectionClick();
    void mnuResetTrackClick();
    // Every car's section times again from its recorded line crossings, in slices with progress.
    void RegenerateSectionTImes();
    // Shift + Ctrl + right button on the tab reveals Ignore $T.
    void tabTrackEditorMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void edtTowTimeLinesDblClick();
    // The section grid again, when the track editor is the tab on show.
    Q_INVOKABLE void refreshTrackEditor();
    // Drops the Database tab's table and query views; the main window calls it before the
    // session database goes, which would otherwise be removed under the views' open queries.
    Q_INVOKABLE void releaseDatabaseViews();
    // Report pages: each box mirrors an option item of its report window. The resyncs copy the
    // items back into the boxes; the report windows call them after their own option changes.
    void tabF1Show();
    void tabF2Show();
    void tabF3Show();
    void tabF4Show();
    // The time-card page copies the first open card's options; with no card open, nothing.
    void tabF6Show();
    // Every open card takes the page's ten section and option boxes and rebuilds its columns.
    void btnF6ApplyToAllTimeCardsClick();
    void tabF9Show();
    void tabRI2Show();
    void tabDriverPerformanceShow();
    void tabStintsShow();
    // The F3 page's section list: checks only the clicked entry and selects that section in the
    // lap-times window; "Section not found." when the window does not offer it.
    void lstF3SectionsClick(QListWidgetItem *selected);
    // The F4 page's Tow Filter box drives the main window's program-wide Tow Filter item.
    void ckF4TowFilterClick();
    // A report page's commands, by page name ("tabF1"). Save CSV and Copy bring the report up
    // first through the main window's command; Print and Font click the window's item as it is.
    void OpenWindow(const QString &page);
    void SaveReportToCSV(const QString &page);
    void copyReportToClipboard(const QString &page);
    void PrintReport(const QString &page);
    using QWidget::setFont;
    void setFont(const QString &page);

    // Pit Stops tab, fuel economy: the show step fills the boxes and the grid from the file, the
    // session and the cars, then checks and saves them; leaving a box checks, converts and saves
    // the panel. The calculator asks for what it lacks and writes its results.
    void tabPitStopsShow();
    void validateField(QLineEdit *sender);
    void validateAllFields();
    void datachanged();
    void SaveFuelEconomy();
    void ResetFuelEconomy();
    void ImportFuelEconomy();
    void ExportFuelEconomy();
    // A double click on a car number: the car's colours, saved to CarColors.ini.
    void setCarColor(const QModelIndex &index);
    void calculatePitWindows();
    QTableView *sgdFuelEconomy() const { return m_sgdFuelEconomy; }
    // Pit Stops tab, pit-stop settings: the five drawing boxes go into the pit windows' items
    // (used at their next drawing); pit time, range and flow rate are stored together.
    void UpdatePitStopSettings();
    void SetPitTime();
    void setMinimumPitStopTime();
    void edtWarnThresholdExit();
    void edtAlertThresholdExit();
    void SetWarnColor();
    void SetAlertcolor();
    void setPitStopFont();

    // Track map tab: the boxes copy every option item of the primary map (Section and Timeline
    // Labels redraw it at once); a number edit stores its map setting when left; the colour and
    // font labels run the map's command, then RefreshSettings.
    void ApplyMapOptions(QCheckBox *sender);
    void setMapNumber(QLineEdit *sender);
    void setDefaultColor();
    void LoadTrackMap();
    void TrackMapAddLabels();
    void btnUnstickCarsClick();
    // GPS Map tab: shows the primary map's GPS reference and rotation; leaving an edit gives
    // them to the map and writes its track definition; Ctrl + arrow keys step them (true when
    // the key was used).
    void tabGPSMapShow();
    void UpdateGPSSettings();
    bool AdjustGPSSettings(QLineEdit *sender, int key, Qt::KeyboardModifiers modifiers);

    QListWidget *lbxFields() const { return m_lbxFields; }
    QListWidget *lbxSelected() const { return m_lbxSelected; }

    QTabWidget *pgMain() const { return m_pgMain; }
    QTabWidget *pgReports() const { return m_pgReports; }
    SetupMirror &mirror() { return m_mirror; }
    SetupDatabaseTab &databaseTab() { return *m_database; }
    SetupGraphingTab &graphingTab() { return *m_graphing; }
    // "ServerAddress.txt" in the data folder.
    QString addressListFile() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tabs and their controls.
    void buildPages();
    void buildGeneral(QWidget *page);
    void buildResults(QWidget *page);
    void buildLiveSections(QWidget *page);
    void buildTimeCardSections(QWidget *page);
    void buildTrackRecord();
    void buildTrackEditor();
    void buildFuelEconomy();
    FuelPanelBoxes fuelBoxes() const;
    std::vector<QStringList> fuelGridRows() const;
    QString fuelEconomyFile() const;
    void setFuelCapacity(double gallons);
    void buildPitStopSettings();
    TfrmCarTracker *trackMap() const;
    void buildTrackMapTab();
    void buildGpsMapTab();
    void refreshTrackMapTab();
    void trackMapCommand(const std::function<void(TfrmCarTracker &)> &command);
    void refreshPitStopSettings();
    TfrmPitWindows *pitWindows() const;
    void storeThreshold(const QString &editName, int32_t ProgramSettings::*target);
    TrackEditorUnit trackEditorUnit() const;
    // The timeline grid from the model's lines; the caller holds InputLock.
    void fillTimeLineGrid(const SessionModel &model, TrackEditorUnit unit);
    // After a timeline command: the grid shows the lines as they now are (a deleted one gone, an
    // added one listed), the edits keep what was typed in them.
    void timeLinesChanged();
    void buildSharedEdits();
    void buildReports();
    QWidget *reportWindow(const QString &page) const;
    QAction *reportItem(const QString &page, const QString &item) const;
    void resyncReportPage(const QString &page);
    void openReport(const QString &page);
    void buildReportsF3(QVBoxLayout *options);
    void buildReportsF6();
    QList<TfrmTimeCard *> reportsTimeCards() const;
    void f3LapsToAverageChanged();
    void refreshF3Sections();
    void buildStatusBar();
    void pageChanged(QTabWidget *pages);
    // The current main page's show step: when the page becomes current and when the window is
    // shown with it current.
    void mainPageShow();
    QLineEdit *numericEdit(const QString &name);
    // Reading back.
    void refreshSwatches();
    void refreshNumbers();
    void refreshResultsLists();
    void refreshFontSamples();
    void appendResultsColumn(const QString &code);
    void moveResultsColumn(int step);
    // Apply's and FieldChanged's steps.
    bool applyField(QLineEdit *edit, const std::function<bool(const QString &)> &store);
    void markField(QLineEdit *edit, bool ok, bool leaving);
    void applyAddressList();
    void switchConnection();
    void cleanFiles(const QString &question, const QString &folder, const QStringList &suffixes);
    QStringList openFiles();
    int32_t timeUnit();
    int32_t decimals();
    // The live session shows metric units.
    bool metric();
    void colorCommand(bool (MainFrameCommands::*command)(), bool refresh);
    void tabGeneralShow();
    void cbxLocalAddrChange(const QString &text);
    void btnLaunchTSClick();
    void browseFolder(QLineEdit *edit, const QString &title);

    TfrmMain &m_main;
    SetupMirror m_mirror;
    QTabWidget *m_pgMain = nullptr;
    QTabWidget *m_pgReports = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QList<QLabel *> m_statusPanels;
    QLabel *m_labInCount = nullptr;
    SetupDatabaseTab *m_database = nullptr;
    SetupGraphingTab *m_graphing = nullptr;

    // General tab.
    QLineEdit *m_edtLogPath = nullptr;
    QLineEdit *m_edtDatabasePath = nullptr;
    QComboBox *m_edtAddress = nullptr;
    QLineEdit *m_edtPort = nullptr;
    QComboBox *m_cbxLocalAddr = nullptr;
    QLineEdit *m_edtHighlightCar = nullptr;
    QLineEdit *m_edtSessionFilter = nullptr;
    QLineEdit *m_edtRowsToShade = nullptr;
    QCheckBox *m_ck01ms = nullptr;
    QPushButton *m_btnLaunchTS = nullptr;
    QList<SwatchLabel *> m_swatches;

    // Session Results tab.
    QListWidget *m_lbxFields = nullptr;
    QListWidget *m_lbxSelected = nullptr;
    QLineEdit *m_edtTopLaps = nullptr;
    QComboBox *m_cbxFieldType = nullptr;
    QComboBox *m_cbxFieldSection = nullptr;
    QLabel *m_labResultsFont = nullptr;

    // Live Sections tab.
    QLabel *m_labLiveSectionsFont = nullptr;
    QCheckBox *m_ckTelemetryFields = nullptr;

    // Custom track record, Max Track Time and the lap-time override.
    QCheckBox *m_ckCustomT = nullptr;
    QCheckBox *m_ckOverrideLapTime = nullptr;
    QLineEdit *m_edtAverageLapTime = nullptr;
    QList<QLabel *> m_readableLabels;

    // Track Editor tab.
    QButtonGroup *m_rdoUnits = nullptr;
    QTableWidget *m_sgdTimeLines = nullptr;
    QTableWidget *m_sgdSections = nullptr;
    // Pit Stops tab, fuel economy and the calculator.
    struct FuelEdits
    {
        QLineEdit *Green = nullptr;
        QLineEdit *Yellow = nullptr;
        QLineEdit *PerLapGreen = nullptr;
        QLineEdit *PerLapYellow = nullptr;
        QLineEdit *PerTankGreen = nullptr;
        QLineEdit *PerTankYellow = nullptr;
        QLineEdit *Capacity = nullptr;
        QLineEdit *TrackLength = nullptr;
        QLineEdit *TotalLaps = nullptr;
        QLineEdit *PaceLaps = nullptr;
    } m_fuelEdits;
    // A box's text was changed since the last check: a per-lap or per-tank entry drives the
    // economy.
    bool m_fuelChanged = false;
    QLineEdit *m_edtRaceDuration = nullptr;
    QLineEdit *m_edtGreenLapTime = nullptr;
    QLineEdit *m_edtYellowLapTime = nullptr;
    QLineEdit *m_edtYellowLaps = nullptr;
    QLineEdit *m_edtPitTime = nullptr;
    QLabel *m_labGreenUnits = nullptr;
    QLabel *m_labYellowUnits = nullptr;
    QLabel *m_txtGallonsPerLapG = nullptr;
    QLabel *m_txtGallonsPerLapY = nullptr;
    QLabel *m_labCapacityUnits = nullptr;
    QLabel *m_labDistanceUnits = nullptr;
    QLabel *m_txtStopsRequired = nullptr;
    QLabel *m_labETAGreen = nullptr;
    QLabel *m_labETAYellow = nullptr;
    QLabel *m_labTotalLapswYellow = nullptr;
    QTableView *m_sgdFuelEconomy = nullptr;
    QCheckBox *m_ckIgnoreT = nullptr;
    QLabel *m_labTrackLength = nullptr;
    // The section list index of each section grid row, from the last fill.
    std::vector<int64_t> m_trackEditorRows;
    // Reports tab.
    QLineEdit *m_edtF3LapsToAverage = nullptr;
    QListWidget *m_lstF3Sections = nullptr;
};

// Registers the setup window for the start-up and the settings reload.
void AttachSetup(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
