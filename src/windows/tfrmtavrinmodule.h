#pragma once

#include "shell/formlayout.h"

#include <QWidget>

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QLabel;
class QSqlQueryModel;
class QSqlRecord;
class QSqlTableModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;

namespace vantrel {

class IniFile;
class TavrinModule;
class TavrinReplay;
struct FeedServerSwitch;
struct TavrinStatusControls;
class TfrmMain;
class WindowRegistry;

// The bridge client's window: it only shows and edits the bridge module's state and settings.
// Made once at start-up; closing it only hides it. Main thread.
class TfrmTavrinModule : public QWidget
{
    Q_OBJECT

public:
    // settingsFile is read at creation; saveFile is what SaveSettings writes; passwordFile is the
    // owner-only configuration that keeps the bridge password.
    struct Files
    {
        QString settingsFile;
        QString saveFile;
        QString passwordFile;
    };

    TfrmTavrinModule(TavrinModule &module, Files files, QWidget *parent = nullptr);
    ~TfrmTavrinModule() override;

    TavrinModule &module() { return m_module; }

    // Writes the window's position and the module's keys into ini, the settings being saved.
    void SaveSettings(IniFile &ini);
    // The same into the settings file on its own (after Configure and the telemetry server's
    // choice); a failed write is shown.
    void SaveSettings();
    // Asks for another database file (fromMenu) or takes the day's default, builds its tables
    // and writes "DatabaseFilename" at once. Returns false when the dialog was cancelled.
    bool setSetTavrinDatabasefilename(bool fromMenu);
    // The file dialog of the Set Database command; tests replace it. Empty: cancelled.
    std::function<QString(const QString &current)> askDatabaseFile;

    // Sizes the runs grid's columns and leaves only the events grid's Name column, filling it.
    void FormShow();
    // Re-reads the three grids from the bridge database.
    void RefreshGrids();

    // The event and run grids' clicks: the runs of the current event in start order, the
    // results of the current run. No current row with an Id: nothing happens to the results,
    // and the runs grid shows every run.
    void SelectEvent();
    void SelectRun();
    // The runs grid's double click: the current run becomes the active run; refused (and said
    // so) while the feed is being decoded.
    void SetActiveRunID();
    // Rebuilds the session's track model from the bridge's timing layout; a failure is shown.
    void DefineTrack();

    // The commands of the window's buttons and menu that talk to the bridge.
    void RefreshSelection(); // btnRefresh, Enter in cbxRefreshObject
    void RefreshDataSets(); // a click on lstDataSets, mnuRefreshDataSets
    void ckProcessTavrinClick(bool checked);
    void btnProcessTavrinClick();
    void mnuResetTavrinMessageThreadClick();
    void mnuConfigureTavrinBridgeClick();
    // Quits the bridges, then fetches and unpacks the archive off the main thread; the outcome
    // is shown when it ends. done, when set, runs after that (tests wait for it).
    void InstallkelvoTavrinBridge(std::function<void()> done = {});
    // Where Install fetches from and whose certificates it trusts; tests point it elsewhere.
    QString installCaFile;

    // The feed servers' switches and the Refresh button of the Output page.
    void toggleMLP();
    void toggleeValo();
    void btnRefreshMLPClick();
    // "[RelayServer] AllowedClients" of the program settings, read when a server starts.
    std::function<QString()> allowedClients;

    // The three timers' ticks.
    void tmrStatusTimer();
    void tmrRefreshTimer();
    void SendHeartbeatTimer();

    // The replay commands of the popup menu.
    void LoadReplay();
    void mnuPlayTavrinClick(bool checked);
    void mnuCloseFileClick();
    TavrinReplay &replay() { return *m_replay; }
    // The file dialog of Load Replay; tests replace it. Empty: cancelled.
    std::function<QString()> askReplayFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void buildLayoutRegistry();
    void restoreSettings();
    void openGrids();
    // Hands the bridge client its hooks and ties the controls to its commands.
    void connectBridge();
    // Copies the controls the connections read into the client.
    void syncBridgeControls();
    void startBridgeWorker();
    void buildOutputPage(QWidget *page);
    // Timers, servers and replay tied to their controls.
    void connectFeedAndTimers();
    FeedServerSwitch serverSwitch(const QString &box, const QString &address, const QString &port);
    TavrinStatusControls statusControls();
    QLabel *statusPanel(int index) const;
    void showReplayState();
    // Builds the track definition; a failure is shown, or, from a timer, only logged.
    void defineTrack(bool quiet);
    void loadRuns();
    void loadResults();
    std::optional<QSqlRecord> currentRun() const;

    TavrinModule &m_module;
    Files m_files;
    FormLayout m_layout;
    QTabWidget *m_pages = nullptr;
    QMenu *m_menu = nullptr;
    QStatusBar *m_status = nullptr;
    QTableView *m_events = nullptr;
    QTableView *m_runs = nullptr;
    QTableView *m_results = nullptr;
    QSqlTableModel *m_eventModel = nullptr;
    QSqlQueryModel *m_runModel = nullptr;
    QSqlQueryModel *m_resultModel = nullptr;
    QLabel *m_flag = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_heartbeatTimer = nullptr;
    std::unique_ptr<TavrinReplay> m_replay;
    // What the runs and results grids show: the event's runs (every run when unset), the run's
    // results (every result when unset) and whether in the query's order.
    std::optional<qint64> m_runsEvent;
    std::optional<qint64> m_resultsRun;
    bool m_resultsByQuery = false;
};

// Registers the bridge window for TfrmTavrinModule and fills the main window's bridge hooks
// (title flags, the connected test, the last step of saving the program settings). The module
// must outlive the window.
void AttachTavrinModule(TfrmMain &main, WindowRegistry &registry, TavrinModule &module);

} // namespace vantrel
