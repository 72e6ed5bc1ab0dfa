#pragma once

#include "analysis/results/heatmap.h"
#include "feed/displayrefresh.h"

#include "shell/checkmenuoptions.h"
#include "shell/dockhost.h"
#include "shell/formlayout.h"
#include "shell/mainwindowhooks.h"
#include "shell/programlog.h"
#include "shell/programsettings.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QAction;

namespace vantrel {

class ClockCommands;
class DisplayTemplates;
class DockManager;
class CorrectionCommands;
class ExportCommands;
class ParameterCommands;
class RestoreCommand;
class IniFile;
class MainMenus;
class LiveSession;
class MainFrameCommands;
class MainWindowEvents;
class MainWindowUi;
class ReplayCommands;
class SessionCommands;
class TQerlTimer;
class TemplateWindows;
class TfrmAlert;
class WindowCommands;
class WindowOpenCommands;
struct TrackDefinitionHooks;

// The main window ("frmMain") and the life of the program around it: creating it chooses the
// data folder and opens the settings; its first show sets it up from the program settings,
// opens the session database, creates the decoder and the intake, starts the parse timer and
// connects; closing it stops the feed, offers to save the settings and saves the session. It
// owns the live session and shows its events (MainWindowEvents). Main thread only.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the creation steps: single-instance test when started by the updater, data folder
    // check, folders, driver store, the version in the settings file, the window's stored
    // layout and menu checks, the style, the waiting session.
    explicit TfrmMain(
        ProgramEnvironment environment, MainWindowHooks hooks = {}, QWidget *parent = nullptr);
    ~TfrmMain() override; // writes the driver store back; frees the intake

    // False when the data folder cannot be used: the program then ends at once.
    bool DataFolderUsable() const { return m_dataFolderUsable; }
    QString VersionText() const { return m_versionText; }
    const ProgramEnvironment &environment() const { return m_environment; }

    // The program style, the window background and the application colour for the light or
    // dark theme; the car colours are left to the caller.
    void applyWindowTheme(bool dark);

    // The windows the start-up created after this one (the alert among them).
    void setStartupWindows(std::vector<QPointer<QWidget>> windows);
    QWidget *startupWindow(const QString &formName) const;
    TfrmAlert *alertWindow() const;
    // Every visible clock window comes to the front, in list order: the track map and the main
    // window coming to the front would otherwise cover them.
    void BringCustomWindowsToFront();
    // The bridge module is made after the main window: its window fills these hooks then.
    void setBridgeHooks(std::function<bool(TfrmMain &)> connected,
        std::function<void(TfrmMain &, WindowTitleState &)> titleState,
        std::function<void(TfrmMain &, IniFile &)> saveSettings,
        std::function<QStringList(TfrmMain &)> openFiles = {});
    // Makes a start-up window again by form name (the pit stop analysis after it was closed).
    void setWindowMaker(std::function<QWidget *(const QString &formName)> maker);
    // Where the dock host keeps its place and visibility.
    TfrmDockHost::SettingsFiles dockHostSettingsFiles() const;

    LiveSession &session() { return *m_session; }
    ProgramLog &programLog() { return m_programLog; }
    MainMenus &menus() { return *m_menus; }
    ExportCommands &exportCommands() { return *m_exportCommands; }
    RestoreCommand &restoreCommand() { return *m_restoreCommand; }
    SessionCommands &sessionCommands() { return *m_sessionCommands; }
    ParameterCommands &parameterCommands() { return *m_parameterCommands; }
    CorrectionCommands &correctionCommands() { return *m_correctionCommands; }
    ClockCommands &clockCommands() { return *m_clockCommands; }
    MainWindowUi &ui() { return *m_ui; }
    MainWindowEvents &events() { return *m_events; }
    const MainWindowHooks &hooks() const { return m_hooks; }
    // Column, selection, colour, print and status commands of the window's frame.
    MainFrameCommands &frameCommands() { return *m_frameCommands; }
    // The Replay menu; null until the menus exist.
    ReplayCommands *replayCommands() const { return m_replayCommands; }
    DockManager &docking() { return *m_docking; }
    WindowCommands &windowCommands() { return *m_windowCommands; }
    // The windows of which there are several, and what each window kind registered for the
    // display templates.
    TemplateWindows &templateWindows() { return *m_templateWindows; }
    WindowOpenCommands &openCommands() { return *m_openCommands; }
    DisplayTemplates *displayTemplates() const { return m_displayTemplates; }
    const MenuOptions &menuOptions() const { return m_menuOptions; }
    FormLayout &formLayout() { return m_layout; }
    ProgramSettings &settings() { return m_settings; }
    const ArrayOfHeatMap &HeatMap() const { return m_heatMap; }
    IniFile *DriverStore() const { return m_driverStore.get(); }
    QString LogFolder() const { return m_settings.LogFolder; }
    QString DatabaseFolder() const { return m_settings.DatabaseFolder; }

    TQerlTimer &tmrProcessInput() { return *m_tmrProcessInput; }
    // The 500 ms display refresh; made with the parse loop (first show).
    DisplayRefresh *displayRefresh() { return m_displayRefresh.get(); }
    QTimer &tmrStatus() { return m_tmrStatus; }
    // The map-refresh request: the status timer fits the track maps again at its next tick.
    void requestMapFixUp() { m_mapFixUpRequested = true; }

    // The program settings file by the lookup rule (the chosen file while Load Settings
    // applies one).
    QString ProgramSettingsFileName() const;

    // Save Settings: the decoder's sections, the car colours, the main window's layout and keys.
    void saveProgramSettings();
    // Load Settings: sender null or another object asks for a file and applies it once; the
    // main window as sender (start-up) uses the program settings file without asking.
    void LoadSettings(QObject *sender);
    // Set-up from the settings; sender is the main window at start-up or mnuLoadSettings.
    void InitForm(QObject *sender);
    // First-show steps; the settings import runs them again with no sender.
    void FormShow(QObject *sender);

    // The Connect T&S command (checked: connect, unchecked: disconnect).
    void ConnectToTimingScoring(bool fromMenu);
    // Inserts a line at the top of the announcement list.
    void AddAnnouncement(const QString &text);
    // Applies the check items to the program's state (sender null: all of them).
    void toggleMenuItem(QAction *sender);
    // Loads the display template of a session-type item (null: the program settings file's).
    void loadTemplate(QAction *item);
    // A display template changed settings(): the model, the decoder and the controls follow.
    void applyTemplateSettings() { applyProgramSettings(); }
    // The settings the live session and its decoder keep a copy of (times, digits, filter,
    // the tow and metric items), pushed to them after an edit; the window's layout stays.
    void applySessionSettings();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The live-sections grid, the replay remote and the map fix-up as the track-definition update
    // reaches them.
    TrackDefinitionHooks trackDefinitionHooks();
    void registerVersion();
    void createDisplayRefresh();
    void ProcessInputTimer();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void applyStyle(bool dark);
    void applyProgramSettings();
    void readQRankLap(const IniFile &ini);
    void placeOnScreen(const IniFile &ini);
    void openSessionDatabase(const IniFile &ini);
    void showStartupBanner();
    void reportUpdate(const UpdateNotice &notice);
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    void reportError(const QString &text);
    QString dataFolder() const;
    void askServer(QString &address, QString &port);
    void setupRelay();
    // The Relay Server item's command (fromMenu) and its re-check when the intake changes.
    void toggleRelayServer(bool fromMenu);
    void mnuGetSessionClick();
    QAction *item(const QString &name) const;

    ProgramEnvironment m_environment;
    MainWindowHooks m_hooks;
    ProgramLog m_programLog; // before the session, which writes to it until it is gone
    std::unique_ptr<MainWindowEvents> m_events;
    std::unique_ptr<LiveSession> m_session;
    std::unique_ptr<MainMenus> m_menus;
    std::unique_ptr<MainWindowUi> m_ui;
    ReplayCommands *m_replayCommands = nullptr; // child object
    std::unique_ptr<DockManager> m_docking;
    WindowCommands *m_windowCommands = nullptr; // a child of this window
    std::unique_ptr<TemplateWindows> m_templateWindows;
    WindowOpenCommands *m_openCommands = nullptr; // child objects
    DisplayTemplates *m_displayTemplates = nullptr;
    std::function<QWidget *(const QString &)> m_makeWindow;
    MenuOptions m_menuOptions;
    ExportCommands *m_exportCommands = nullptr; // child object
    MainFrameCommands *m_frameCommands = nullptr; // child object
    RestoreCommand *m_restoreCommand = nullptr; // child object
    SessionCommands *m_sessionCommands = nullptr; // child objects
    ParameterCommands *m_parameterCommands = nullptr;
    CorrectionCommands *m_correctionCommands = nullptr;
    ClockCommands *m_clockCommands = nullptr;
    FormLayout m_layout;
    ProgramSettings m_settings;
    ArrayOfHeatMap m_heatMap;
    std::unique_ptr<IniFile> m_driverStore;
    std::vector<QPointer<QWidget>> m_windows;

    TQerlTimer *m_tmrProcessInput = nullptr;
    std::unique_ptr<DisplayRefresh> m_displayRefresh; // tmrDisplay
    QTimer m_tmrStatus;

    QString m_versionText;
    // While Load Settings applies a chosen file: that file and its folder.
    QString m_loadedSettingsFile;
    QString m_loadedDataFolder;
    bool m_dataFolderUsable = false;
    bool m_formShowStarted = false;
    bool m_formShowDone = false;
    bool m_closeQueryAttached = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_mapFixUpRequested = false; // the status timer fixes the map at its next tick
};

} // namespace vantrel
