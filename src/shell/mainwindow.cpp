/*
 * Runs the main window from construction to destruction and ties its menu items to the session,
 * docking and saving. Construction builds the parts, checks the data folder and restores the
 * layout. The first show then runs FormShow, whose InitForm reads the settings, opens the session
 * database and creates the input thread before the input timer starts. Each tick of that timer
 * hands the menu's current options to the session and processes input. Code here holds InputLock
 * while it works on the session model. Closing stops the timers, finishes the input, offers to
 * save the settings, saves the session and then closes the databases.
 */
#include "shell/mainwindow.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "common/colorutils.h"
#include "feed/inputthread.h"
#include "feed/timegear.h"
#include "feed/timegearsettings.h"
#include "model/classes.h"
#include "model/newsession.h"
#include "model/sessionparameters.h"
#include "platform/inifile.h"
#include "platform/qerltimer.h"
#include "platform/singleinstance.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "session/trackdefinition.h"
#include "session/windowrefresh.h"
#include "shell/alertwindow.h"
#include "shell/clockcommands.h"
#include "shell/colourscheme.h"
#include "shell/correctioncommands.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/exportcommands.h"
#include "shell/formlayout.h"
#include "shell/livesectionslayout.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/parametercommands.h"
#include "shell/replaycommands.h"
#include "shell/restorecommand.h"
#include "shell/sessioncommands.h"
#include "shell/sessionfilecommands.h"
#include "shell/shortcutrouter.h"
#include "shell/startuprules.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowcommands.h"
#include "shell/windowopencommands.h"
#include "shell/windowplacementguard.h"
#include "shell/windowregistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ClosingCaption = u"Vantrel closing... "_s;
const QString SavingCaption = ClosingCaption + u"Saving settings..."_s;

// Seconds since a start, with 3 decimals, as the progress captions show them.
QString seconds(const QElapsedTimer &timer)
{
    // Milliseconds become seconds in the default locale's notation: 1234 ms gives 1.234, or 1,234
    // where the decimal mark is a comma.
    return QLocale().toString(double(timer.elapsed()) / 1000.0, 'f', 3);
}

// A guarded step of the close: its failure is swallowed and the next step follows.
template<typename Step> void guarded(Step step)
{
    try {
        step();
    } catch (...) { }
}

QString programName(const ProgramEnvironment &environment)
{
    // completeBaseName drops only the last extension, so "timing.2.exe" gives "timing.2". An empty
    // file name falls back to a fixed one, because the name also goes into the log's file name.
    const QString name = QFileInfo(environment.location.programFile).completeBaseName();
    return name.isEmpty() ? u"vantrel"_s : name;
}

} // namespace

// The order of the steps matters. The event object exists before the session that is given it
// twice, the menus before anything that calls item(), and the user interface before the dock sites
// that point into it. registerVersion comes last because it restores stored states into the
// finished menus and layout.
TfrmMain::TfrmMain(ProgramEnvironment environment, MainWindowHooks hooks, QWidget *parent)
    : QMainWindow(parent)
    , m_environment(std::move(environment))
    , m_hooks(std::move(hooks))
    , m_layout(this)
{
    setObjectName(u"frmMain"_s);
    resize(1024, 768);
    m_versionText = m_environment.location.versionText;
    m_events = std::make_unique<MainWindowEvents>(*this);
    m_session = std::make_unique<LiveSession>(
        LiveSessionNames {m_environment.title, m_versionText, programName(m_environment)}, *m_events,
        *m_events);
    m_menus = std::make_unique<MainMenus>(this);
    new ShortcutRouter(this, m_menus->bar()); // a child object
    m_ui = std::make_unique<MainWindowUi>(this);
    m_replayCommands = new ReplayCommands(*this);
    m_docking = std::make_unique<DockManager>(
        DockSites {this, m_ui->pgMaster, m_ui->pgMain, m_ui->pnlTrackMap, m_ui->pnlRightSide,
            m_ui->splRunningOrder, m_ui->pnlTop},
        item(u"mnuDisableDocking"_s));
    // Names without a menu item are skipped. Each connection captures its own action, so
    // toggleMenuItem learns which item was clicked.
    for (const QString &name : CheckMenuItemNames()) {
        if (QAction *action = item(name))
            connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    m_exportCommands = new ExportCommands(*this);
    m_restoreCommand = new RestoreCommand(*this);
    m_sessionCommands = new SessionCommands(*this);
    m_parameterCommands = new ParameterCommands(*this);
    m_correctionCommands = new CorrectionCommands(*this);
    m_clockCommands = new ClockCommands(*this);
    m_frameCommands = new MainFrameCommands(*this);
    new SessionFileCommands(*this); // a child object
    // Every floating window opens where the user can reach it.
    QCoreApplication::instance()->installEventFilter(new WindowPlacementGuard(this));
    m_templateWindows = std::make_unique<TemplateWindows>(this);
    m_openCommands = new WindowOpenCommands(*this, *m_templateWindows);
    m_displayTemplates = new DisplayTemplates(*this, *m_templateWindows, *m_openCommands);
    // The colour is read from m_settings at each announcement, so a colour loaded later applies
    // from the next line on.
    connect(&m_session->announcements(), &AnnouncementLines::announcementAdded, this,
        [this](const QString &text) {
            m_ui->addAnnouncement(text);
            m_ui->setAnnouncementListColor(toQColor(m_settings.Colors.Announcement));
        });
    // Registered before registerVersion runs, since the layout can only restore the states of
    // objects it knows.
    for (QObject *menu : m_menus->menus())
        m_layout.add(menu, FormLayout::Kind::Menu);

    // Created without being started: FormShow sets the interval and enables it once the settings
    // are in. The status timer likewise waits, for the first FormActivate after the start-up.
    m_tmrProcessInput = new TQerlTimer(this);
    m_tmrProcessInput->setObjectName(u"tmrProcessInput"_s);
    m_tmrProcessInput->setOnTimer([this](TQerlTimer *) { ProcessInputTimer(); });
    m_tmrStatus.setObjectName(u"tmrStatus"_s);
    m_tmrStatus.setInterval(1000);
    connect(&m_tmrStatus, &QTimer::timeout, this, [this] {
        // The rest of the tick (team car, setup status bar, post-pit car) is the frame's own
        // handler of the same timer.
        if (m_mapFixUpRequested) {
            // Cleared before the call, so a request raised while FixMap runs is kept for the next
            // tick. Several requests within one second lead to a single FixMap.
            m_mapFixUpRequested = false;
            m_correctionCommands->FixMap();
        }
    });
    m_session->setTrackDefinitionHooks(trackDefinitionHooks());

    connect(item(u"mnuExit"_s), &QAction::triggered, this, &QWidget::close);
    connect(item(u"mnuSaveSettings"_s), &QAction::triggered, this, [this] {
        try {
            saveProgramSettings();
        } catch (const std::exception &error) {
            ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
        }
    });
    // The menu item passes itself as sender. That is how LoadSettings knows to ask for a file, and
    // how InitForm knows that it is not the start-up run.
    connect(item(u"mnuLoadSettings"_s), &QAction::triggered, this,
        [this] { LoadSettings(item(u"mnuLoadSettings"_s)); });
    // QAction emits triggered for a click but not for setChecked, so restoring the stored check or
    // setting it in InitForm does not connect by itself.
    connect(item(u"mnuConnecttoTimingScoring"_s), &QAction::triggered, this,
        [this] { ConnectToTimingScoring(true); });
    setupRelay();

    registerVersion();
}

TfrmMain::~TfrmMain()
{
    // Called from the destructor's body, while the members it uses are still alive. It runs
    // whether or not a close event came first.
    FormDestroy();
}

QAction *TfrmMain::item(const QString &name) const
{
    return m_menus->item(name);
}

// Prepares what must exist before the first show: the activation handler, the data folder with the
// paths below it, the program log and the restored layout. If the location check fails it returns
// early, leaving m_dataFolderUsable false. showEvent then skips FormShow, so no settings are read
// and no input is started.
void TfrmMain::registerVersion()
{
    const QStringList &arguments = m_environment.arguments;
    // Brings the window forward, also from the minimised state, when its own class name is asked
    // for; other names are ignored. The handler captures this, so FormDestroy has to replace it
    // with an empty one.
    setActivateWindowHandler([this](const QString &className) {
        if (className == u"TfrmMain"_s) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    if (StartedByUpdater(arguments))
        EnsureSingleInstance(u"TfrmMain"_s);

    // The log's file lies in the data folder that the check decides: its lines wait for it.
    QStringList locationLines;
    // A copy, because the log function set on it refers to the local list and must not live on in
    // m_environment. The collected lines are written once the log has its file name.
    ProgramLocation location = m_environment.location;
    location.log = [&locationLines](const QString &line) { locationLines << line; };
    m_dataFolderUsable = CheckProgramLocation(location);
    if (!m_dataFolderUsable)
        return;
    const QString data = DataFolder();
    // The names are appended without a separator, so the data folder has to end with one.
    // LoadSettings keeps the same rule by adding the slash to the folder it takes from the chosen
    // file.
    m_settings.LogFolder = data + u"Logfiles/"_s;
    m_settings.DatabaseFolder = data + u"Databases/"_s;
    m_driverStore = std::make_unique<IniFile>(data + u"Drivers.txt"_s);
    m_programLog.setFileName(
        ProgramLog::defaultFileName(data, m_session->names().programName));
    for (const QString &line : std::as_const(locationLines))
        m_programLog.write(line);
    m_session->database().setMessageHandler(
        [](const QString &text) { ShowUserMessage(UserMessageKind::Information, text); });

    IniFile ini(ProgramSettingsFileName());
    // Written to disk at once by updateFile, unlike the same entry in InitForm, which stays in
    // memory there.
    ini.writeString(u"Application"_s, u"Version"_s, m_versionText);
    ini.updateFile();
    RestoreFormLayout(m_layout, ini, true);
    placeOnScreen(ini);
    readQRankLap(ini);

    // The dark theme check is meaningful only after RestoreFormLayout has put the stored menu
    // states back, so the style follows the restore.
    applyStyle(item(u"mnuDarkTheme"_s)->isChecked());
    {
        const QMutexLocker lock(&m_session->input().InputLock);
        ResetSessionInfo(m_session->model());
    }
    // A passing caption: InitForm replaces it with the title and version when the window is first
    // shown.
    setCaption(
        u"ThreadID:"_s + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId())));
}

void TfrmMain::placeOnScreen(const IniFile &ini)
{
    // Without a saved place the window opens in the middle of the primary screen, its title bar
    // on the screen.
    const QString section = m_layout.windowName();
    // Both coordinates are needed for a saved place. If either Left or Top is absent, the window
    // is treated as never placed.
    PlaceMainWindow(
        this, !ini.valueExists(section, u"Left"_s) || !ini.valueExists(section, u"Top"_s));
}

// Reads the lap from the file, with -1 when none is stored. The sort is applied again only if its
// item is checked, so the item's state has to be restored before this is called; both callers run
// RestoreFormLayout first.
void TfrmMain::readQRankLap(const IniFile &ini)
{
    m_settings.QRankLap = ini.readInteger(u"QRank"_s, u"Lap"_s, -1);
    if (item(u"mnuSortByQRankPlus"_s)->isChecked())
        m_parameterCommands->setSortByQRankPlus(false);
}

// Sets style, palette and the application colour together, so that m_settings agrees with what is
// on screen when the settings are saved.
void TfrmMain::applyWindowTheme(bool dark)
{
    ApplyProgramStyle(dark);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
    setPalette(palette);
    m_settings.Colors.Application = dark ? Colors::Black : Colors::White;
}

// The car colours are touched only for the dark theme, where they are lightened in the model
// itself. Going back to the light theme here does not undo that; the palette has to be generated
// again for it.
void TfrmMain::applyStyle(bool dark)
{
    applyWindowTheme(dark);
    if (!dark)
        return;
    const QMutexLocker lock(&m_session->input().InputLock);
    LightenCarColorPalette(m_session->model(), 50);
}

// While LoadSettings works on a chosen file, this is that file's folder, so files read beside the
// settings come from the same place. At other times it is the program's data folder.
QString TfrmMain::dataFolder() const
{
    return m_loadedDataFolder.isEmpty() ? DataFolder() : m_loadedDataFolder;
}

// The file that settings are read from. A file chosen in LoadSettings takes precedence only until
// that call ends. Saving does not go through here: it uses ProgramSettingsSaveFile, so loading
// from another file does not redirect later saves.
QString TfrmMain::ProgramSettingsFileName() const
{
    if (!m_loadedSettingsFile.isEmpty())
        return m_loadedSettingsFile;
    return ProgramSettingsFile(SettingsBasePath(), m_environment.location.programFile);
}

// Takes over the list of start-up windows and builds the window commands on it. The pointers
// become null when a window is destroyed, so the list may hold empty entries. The dock host is
// looked up by name and passed on only if the window found is of that type.
void TfrmMain::setStartupWindows(std::vector<QPointer<QWidget>> windows)
{
    m_windows = std::move(windows);
    if (auto *host = qobject_cast<TfrmDockHost *>(startupWindow(u"frmDockHost"_s)))
        m_docking->setDockHost(host);
    // Replaced on a second call, so that one set of window commands exists at a time.
    delete m_windowCommands;
    m_windowCommands = new WindowCommands(
        *m_menus, *m_ui, *m_docking, this,
        [this](const QString &formName) { return startupWindow(formName); },
        [this](const QString &formName) {
            // m_makeWindow is read when a window is wanted, so setWindowMaker may be called before
            // or after this. A window that gets made joins m_windows and is found by name the next
            // time; without a maker the result is null.
            QWidget *made = m_makeWindow ? m_makeWindow(formName) : nullptr;
            if (made)
                m_windows.emplace_back(made);
            return made;
        });
    // A family counts as open while one of its windows still exists, even a hidden one. Entries
    // whose window was destroyed are null and do not count.
    m_windowCommands->setFamilyOpen([this](WindowFamily family) {
        const std::vector<QPointer<QWidget>> &windows = m_templateWindows->list(family);
        return std::any_of(windows.begin(), windows.end(),
            [](const QPointer<QWidget> &window) { return !window.isNull(); });
    });
}

void TfrmMain::setWindowMaker(std::function<QWidget *(const QString &formName)> maker)
{
    m_makeWindow = std::move(maker);
}

TfrmDockHost::SettingsFiles TfrmMain::dockHostSettingsFiles() const
{
    // Functions are returned in place of names, so the file is determined when it is needed. While
    // LoadSettings has a chosen file in force, the read side yields that file.
    return {[this] { return ProgramSettingsFileName(); },
        [] { return ProgramSettingsSaveFile(SettingsBasePath()); }};
}

// Gathers what a check item may act on and leaves the work to the free function of the same name.
// A null sender stands for no single item: FormShow and InitForm call it that way after restoring
// states. The callbacks capture this window and look up the other windows when they are called.
void TfrmMain::toggleMenuItem(QAction *sender)
{
    CheckMenuTargets targets;
    targets.model = &m_session->model();
    targets.inputLock = &m_session->input().InputLock;
    targets.TeamCarNumbers = m_settings.TeamCars;
    targets.classMenusFile = QDir(dataFolder()).filePath(u"ClassMenus.ini"_s);
    targets.docking = m_docking.get();
    targets.ui = m_ui.get();
    targets.askCompareCar = [this](const QString &current) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, u"Compare vs Specific Car"_s,
            u"Enter Car to compare with"_s, QLineEdit::Normal, current, &ok, PromptFlags);
        // Cancel gives back the current car, so the comparison stays as it was.
        return ok ? answer : current;
    };
    targets.sizeLiveSectionsColumns = [this, sender] {
        SizeLiveSectionsLayout(*this,
            sender && sender->objectName() == u"mnuBasicFieldsOnly"_s
                ? LiveLayoutSender::BasicFieldsOnly
                : LiveLayoutSender::Other);
    };
    targets.refreshGrids = [this](QAction *) {
        // Every option change relabels the live-sections titles (speed or time); the screen
        // refresh fills the results grid again, which is all the results defaults do for an
        // item (the defaults themselves come only with the start-up and the templates). The
        // start-up's run leaves it to the display timer, which starts right after and would
        // otherwise replace the start-up caption at once.
        SetupLiveSectionsLayout(*this, LiveLayoutSender::Other);
        // The refresh object does not exist before InitForm creates it, and m_formShowDone is the
        // last thing FormShow sets. Both are therefore checked.
        if (m_displayRefresh && m_formShowDone)
            m_displayRefresh->UpdateDisplays();
    };
    targets.refreshWindows = [this] {
        const QMutexLocker lock(&m_session->input().InputLock);
        WindowRefresh &refresh = m_session->windowRefresh();
        refresh.RefreshTrackerWindows();
        refresh.RefreshSplitWindows();
        refresh.RefreshLapWindows();
    };
    targets.refreshSetup = [this] {
        // Hidden, the setup window catches up when it is shown again.
        QWidget *setup = startupWindow(u"frmSetup"_s);
        // The method is looked up by its signature first, so a window without it is left alone.
        // The direct connection runs it before this call returns.
        if (setup && setup->isVisible()
            && setup->metaObject()->indexOfMethod("RefreshSettings()") >= 0)
            QMetaObject::invokeMethod(setup, "RefreshSettings", Qt::DirectConnection);
    };
    // The namespace is written out because the member function of the same name would otherwise
    // hide the free one.
    vantrel::toggleMenuItem(*m_menus, m_menuOptions, targets, sender);
}

QWidget *TfrmMain::startupWindow(const QString &formName) const
{
    return FindStartupWindow(m_windows, formName);
}

void TfrmMain::BringCustomWindowsToFront()
{
    // Only clocks that are windows of their own and visible are raised. A docked clock is part of
    // another window, and entries of destroyed clocks are null.
    for (const QPointer<QWidget> &clock : m_templateWindows->list(WindowFamily::Clock)) {
        if (clock && clock->isWindow() && clock->isVisible())
            clock->raise();
    }
}

TfrmAlert *TfrmMain::alertWindow() const
{
    return qobject_cast<TfrmAlert *>(startupWindow(u"frmAlert"_s));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once per process; restoring the window's style inside the set-up may show it again.
    if (!m_formShowStarted && m_dataFolderUsable) {
        // Set before the call: InitForm may change the window flags and call show(), which leads
        // back into this handler. Were it set afterwards, the whole start-up would run a second
        // time inside itself.
        m_formShowStarted = true;
        FormShow(this);
    }
}

// The start-up sequence, run once on the first show. InitForm reads the settings and creates the
// input thread and the display refresh. The LoadSettings call that follows has this window as
// sender, so it neither asks for a file nor repeats InitForm. The timers start after that, so no
// tick meets a half-built window.
void TfrmMain::FormShow(QObject *sender)
{
    m_closeQueryAttached = false; // a close request during start-up is not questioned
    InitForm(sender);
    LoadSettings(sender);

    m_ui->pgMaster->setCurrentIndex(0);
    toggleMenuItem(nullptr);

    showStartupBanner();
    // 125 ms gives eight input ticks a second.
    m_tmrProcessInput->setInterval(125);
    m_tmrProcessInput->setEnabled(true);
    if (m_displayRefresh)
        m_displayRefresh->start();
    m_closeQueryAttached = true;

    if (m_hooks.checkForUpdate) {
        // The answer may arrive after the window is gone, so the callback holds a QPointer and
        // does nothing once it is null. The guard around the call covers only failures during the
        // call itself, not those in a later callback.
        QPointer<TfrmMain> self(this);
        guarded([&] {
            m_hooks.checkForUpdate(*this, [self](const UpdateNotice &notice) {
                if (self)
                    self->reportUpdate(notice);
            });
        });
    }
    if (QAction *sessionType = m_menus->checkedSessionType(); sessionType && m_hooks.loadTemplate)
        m_hooks.loadTemplate(*this, sessionType);
    if (item(u"mnuConnecttoTimingScoring"_s)->isChecked() && m_session->inputSocketClosed())
        ConnectToTimingScoring(false);
    // Set last: until then FormActivate returns at once and option changes do not refresh the
    // display, so neither can interfere with the steps above.
    m_formShowDone = true;
}

void TfrmMain::showStartupBanner()
{
    TfrmAlert *alert = alertWindow();
    if (!alert)
        return;
    alert->showAlert(m_environment.title + u' ' + m_versionText, 10000, 12);
}

void TfrmMain::reportUpdate(const UpdateNotice &notice)
{
    const QString line = u"New Version Available. Updated "_s + notice.date + u" V"_s
        + notice.newVersion + u" vs Current Version V"_s + notice.runningVersion + u'.';
    // If the start-up banner is still showing, the line is added below its text. Otherwise the
    // notice appears only in the announcements and the caption.
    if (TfrmAlert *alert = alertWindow(); alert && alert->isVisible()) {
        alert->setAlertText(alert->alertText() + u"\r\n"_s + line);
        alert->txtAlert()->setText(alert->alertText());
    }
    AddAnnouncement(line);
    // chopped(1) removes the closing full stop, so a line ending in "V2.0." appears in the caption
    // as "V2.0***".
    setCaption(windowTitle() + u" ***"_s + line.chopped(1) + u"***"_s);
}

// Brings the window into the state a settings file describes, at start-up and again for Load
// Settings. Layout and menu states are restored first, because later steps read the item checks.
// Next the values are read into m_settings and passed on. After that come the folders, since
// opening the database and creating the input thread build on them. ProgramSettingsFileName
// decides the file, which during Load Settings is the chosen one.
void TfrmMain::InitForm(QObject *sender)
{
    const bool fromLoadSettings = sender == item(u"mnuLoadSettings"_s);
    SessionModel &model = m_session->model();
    ModelLock &inputLock = m_session->input().InputLock;
    // Copied out under the lock here, so that reading the settings further down can use the time
    // unit without holding it.
    int32_t timeUnit = 1;
    {
        const QMutexLocker lock(&inputLock);
        timeUnit = UsableTimeUnit(model.LiveSessionInfo);
    }
    m_versionText = m_environment.location.versionText;

    const QString settingsFile = ProgramSettingsFileName();
    // The decoder reads its own settings only at start-up. Load Settings leaves the decoder's as
    // they are.
    if (!fromLoadSettings) {
        const QMutexLocker lock(&inputLock);
        m_session->decoder().LoadSettings(settingsFile);
    }
    createDisplayRefresh();
    setCaption(m_environment.title + u" - Vantrel "_s + m_versionText);

    // Read only: the disk file is written by the settings save alone.
    IniFile ini(settingsFile);
    ini.writeString(u"Application"_s, u"Version"_s, m_versionText);
    RestoreFormLayout(m_layout, ini, true);
    placeOnScreen(ini);
    readQRankLap(ini);

    // A null item asks the template loader for no particular session type. This runs only when the
    // restored layout left none of the session-type items checked.
    if (!m_menus->checkedSessionType() && m_hooks.loadTemplate)
        m_hooks.loadTemplate(*this, nullptr);
    {
        const QMutexLocker lock(&inputLock);
        GenerateColorPalette(model, 99, 0.0F, 0.0F, 1.0F);
    }
    m_layout.setFormStyle(0);
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        // New flags hide the window; it comes back at once.
        const bool visible = isVisible();
        setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        if (visible)
            show();
    }

    const bool connectAtStart = ConnectAtStart(m_environment.arguments);
    // Comes after the layout restore, since these states have to win over the stored ones.
    m_menus->applyStartupStates(connectAtStart);

    // Works on a copy: the current values and those of the controls go in first, then the file is
    // read over them. m_settings changes only when the reading is complete, so an exception on the
    // way leaves the old values whole.
    ProgramSettings settings = m_settings;
    m_ui->collect(settings);
    settings.Colors.Application
        = item(u"mnuDarkTheme"_s)->isChecked() ? Colors::Black : Colors::White;
    ReadProgramSettings(ini, settings, dataFolder(), timeUnit);
    settings.HoldTime = 50000.0; // the display template may change it
    m_settings = settings;
    applyProgramSettings();
    // A stored width for the first column shows that the user's columns were saved. The defaults
    // are set only when it is missing, as they would otherwise replace those widths.
    if (!ini.valueExists(u"SessionResults"_s, u"ColumnWidth_0"_s)
        && m_hooks.setDefaultResultsColumns)
        m_hooks.setDefaultResultsColumns(*this);
    m_frameCommands->SizeResultsColumns(false);
    m_ui->setSessionStatusHeader(item(u"mnuSessionTime"_s)->isChecked());

    LiveSessionFolders folders;
    folders.logFolder = m_settings.LogFolder;
    folders.dataFolder = dataFolder();
    folders.carSettings = CarSettingsFolders::current();
    m_session->setFolders(folders);
    m_exportCommands->applyLiveCsv(); // the restored "AutoSave CSV" state attaches the writer
    openSessionDatabase(ini);
    {
        const QMutexLocker lock(&inputLock);
        InitSessionDisplay(model, item(u"mnuShowMinutes"_s)->isChecked());
    }
    m_heatMap = DefaultHeatMap();
    m_session->createInputThread(settingsFile);
    toggleRelayServer(false);

    toggleMenuItem(nullptr);
    {
        // Signals are blocked so that nothing listening for toggled reacts to this change. At
        // start-up the connection itself is made later, by FormShow, which reads this check.
        const QSignalBlocker blocker(item(u"mnuConnecttoTimingScoring"_s));
        item(u"mnuConnecttoTimingScoring"_s)->setChecked(connectAtStart);
    }
    {
        const QMutexLocker lock(&inputLock);
        // Generated again directly before applyStyle, because the dark theme lightens the palette
        // in place. Running InitForm once more thus begins from fresh colours and does not lighten
        // ones already lightened.
        GenerateColorPalette(model, 99, 0.0F, 0.0F, 1.0F);
    }
    applyStyle(item(u"mnuDarkTheme"_s)->isChecked());
}

// The values the start-up read go to the model, the decoder, the controls and the captions.
void TfrmMain::applyProgramSettings()
{
    const ProgramSettings &s = m_settings;
    applySessionSettings();
    m_ui->apply(s);
    m_replayCommands->setPlaybackSpeed(false);
    item(u"mnuFilterSession"_s)->setText(FilterSessionCaption(s.SessionFilter));
    item(u"mnuSetTeamCar"_s)->setText(TeamCarCaption(s.TeamCars));
    item(u"mnuRelayServer"_s)->setText(RelayServerCaption(s.RelayServerPort));
}

// Collects what the session needs from two sources: numbers and lists from m_settings, and three
// switches from the menu checks. The menu states must therefore be restored before this runs.
void TfrmMain::applySessionSettings()
{
    const ProgramSettings &s = m_settings;
    LiveSessionSettings live;
    live.MaxTrackTime = s.MaxTrackTime;
    live.ResultsDigits = s.ResultsDigits;
    live.TeamCars = s.TeamCars;
    live.FuelCapacity = s.FuelCapacity;
    live.MaxLapTime = s.MaxLapTime;
    live.UseSectionTime = s.UseSectionTime;
    live.TowThreshold = s.TowThreshold;
    live.MinimumTime = s.MinimumTime;
    live.LiveSectionsDigits = s.LiveSectionsDigits;
    live.WarningTheshold = s.WarningTheshold;
    live.AlertTheshold = s.AlertTheshold;
    live.SessionFilter = s.SessionFilter;
    live.TowFilter = item(u"mnuTowFilter"_s)->isChecked();
    live.HideInactive = item(u"mnuHideInactive"_s)->isChecked();
    live.Metric = item(u"mnuMetric"_s)->isChecked();
    m_session->applySettings(live);
}

// Opens the database in the configured folder, or in memory if the file says so; without an entry
// it is not in memory. A failure is logged and shown but not passed on, so InitForm continues with
// its remaining steps.
void TfrmMain::openSessionDatabase(const IniFile &ini)
{
    const bool inMemory = ini.readBool(u"Database"_s, u"InMemory"_s, false);
    LiveSession::DatabaseStart start;
    try {
        start = m_session->startProgramDatabase(
            m_settings.DatabaseFolder, inMemory, QDateTime::currentDateTime());
    } catch (const std::exception &error) {
        // The program runs on without a session database; the user is told once.
        const QString text = QString::fromStdString(error.what());
        m_programLog.write(u"*** Error opening the session database: "_s + text);
        ShowUserMessage(UserMessageKind::Error, text);
    }
    if (!start.archivePath.isEmpty())
        m_programLog.write(u"*** Previous session database kept as "_s + start.archivePath);
    if (start.inUse)
        ShowUserMessage(UserMessageKind::Information, start.message.mid(4)); // without "*** "
}

// Sender decides the course. With this window itself no question is asked and nothing is set up
// again; with another sender the user picks a file and InitForm runs on it. Cancel returns before
// the overriding names are set, so the current settings remain in force.
void TfrmMain::LoadSettings(QObject *sender)
{
    const bool fromMain = sender == this;
    QString chosen = ProgramSettingsFileName();
    if (!fromMain) {
        const std::optional<QString> answer = AskOpenFileName(
            {u"Load Settings"_s, u"Configuration|*.ini|All Files|*.*"_s, u".ini"_s, chosen, {}});
        if (!answer)
            return;
        chosen = *answer;
    }
    m_loadedSettingsFile = chosen;
    m_loadedDataFolder = QFileInfo(chosen).absolutePath() + u'/';
    if (!fromMain) {
        InitForm(sender);
        // InitForm covers the main window only. Windows that exist and have a reload hook are
        // brought up to date here, while the chosen file is still the one to read from.
        for (const auto &[formName, hooks] : m_templateWindows->layouts()) {
            if (QWidget *window = startupWindow(formName); window && hooks.reload)
                hooks.reload(window);
        }
    }
    // The other windows take their settings from the chosen file as they are built.
    m_loadedSettingsFile.clear();
    m_loadedDataFolder.clear();
}

// Supplies the four bridge hooks after construction, replacing those passed in with the other
// hooks. Callers test each one before use, so an empty function switches that part off.
void TfrmMain::setBridgeHooks(std::function<bool(TfrmMain &)> connected,
    std::function<void(TfrmMain &, WindowTitleState &)> titleState,
    std::function<void(TfrmMain &, IniFile &)> saveSettings,
    std::function<QStringList(TfrmMain &)> openFiles)
{
    m_hooks.bridgeConnected = std::move(connected);
    m_hooks.bridgeTitleState = std::move(titleState);
    m_hooks.saveBridgeSettings = std::move(saveSettings);
    m_hooks.bridgeOpenFiles = std::move(openFiles);
}

// Writes the settings to the save file in steps and reports each in the caption, with the total
// time and the time of the step. Apart from the decoder's part and the car colours, the steps
// collect in one IniFile that is written once at the end. A failed write throws; the menu command
// and FormClose both catch it and tell the user.
void TfrmMain::saveProgramSettings()
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    const QString file = ProgramSettingsSaveFile(SettingsBasePath());

    {
        const QMutexLocker lock(&m_session->input().InputLock);
        // The decoder writes to the file itself, so this comes before ini is opened on the same
        // file. Done later, it would be overwritten by the final updateFile.
        m_session->decoder().SaveSettings(file);
    }
    setCaption(u"Saved Input Settings: "_s + seconds(total) + u'.');

    step.start();
    setCaption(windowTitle() + u" Saving Car Color Settings."_s);
    {
        const QMutexLocker lock(&m_session->input().InputLock);
        const SessionModel &model = m_session->model();
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
            SaveCarColors(model, model.LiveCompetitors[i]);
    }
    setCaption(
        u"Saved Car Color Settings: "_s + seconds(total) + u" ("_s + seconds(step) + u")."_s);

    IniFile ini(file);
    if (m_hooks.mapSettingsSteps) {
        for (const MapSettingsStep &map : m_hooks.mapSettingsSteps(*this)) {
            step.restart();
            setCaption(windowTitle() + u" Saving "_s + map.name + u" Map Settings."_s);
            map.save(ini);
            setCaption(u"Saved "_s + map.name + u" Map Settings: "_s + seconds(total) + u" ("_s
                + seconds(step) + u")."_s);
        }
    }
    step.restart();
    SaveFormLayout(m_layout, ini, true);
    setCaption(u"Saved Form Settings: "_s + seconds(total) + u" ("_s + seconds(step) + u')');

    step.restart();
    setCaption(windowTitle() + u" Saving Application Configuration Settings."_s);
    m_ui->collect(m_settings);
    m_settings.Version = m_versionText;
    // Stored as 2 for maximised, 1 for minimised and 0 for a normal window.
    m_settings.WindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    WriteProgramSettings(ini, m_settings);
    setCaption(u"Saved Application Configuration Settings: "_s + seconds(total) + u" ("_s
        + seconds(step) + u')');

    // The start-up scoreboard keeps its own section; the family's visible boards are numbered
    // from 0 in list order, so the next start opens as many.
    step.restart();
    setCaption(windowTitle() + u" Saving Scoreboard Settings."_s);
    if (QWidget *f7 = startupWindow(u"F7"_s)) {
        if (const WindowLayoutHooks *hooks = m_templateWindows->layout(u"F7"_s);
            hooks && hooks->saveLayout)
            hooks->saveLayout(f7, ini, file);
    }
    setCaption(windowTitle() + u" Saving TimingWindows Settings."_s);
    m_settings.TimingWindows = 0;
    for (const QPointer<QWidget> &board : m_templateWindows->list(WindowFamily::Scoreboard)) {
        // Hidden and destroyed boards are left out without using up a number. With three boards of
        // which the second is hidden, the sections are TimingWindow_0 and TimingWindow_1 and the
        // count is 2.
        if (!board || !board->isVisible())
            continue;
        m_templateWindows->saveSettings(WindowFamily::Scoreboard, board, ini,
            u"TimingWindow_"_s + QString::number(m_settings.TimingWindows));
        ++m_settings.TimingWindows;
    }
    setCaption(
        u"Saved TimingWindows Settings: "_s + seconds(total) + u" ("_s + seconds(step) + u')');
    step.restart();
    setCaption(windowTitle() + u" Saving Maps Settings."_s);
    // The numbered maps write into the settings being saved: a write of their own to the file
    // would be overwritten when these settings are written below.
    m_settings.Maps = m_hooks.saveNumberedMaps ? m_hooks.saveNumberedMaps(*this, ini) : 0;
    setCaption(u"Saved Maps Settings: "_s + seconds(total) + u" ("_s + seconds(step) + u')');
    step.restart();
    setCaption(windowTitle() + u" Saving Graphs Settings."_s);
    m_settings.Graphs = m_hooks.saveGraphWindows ? m_hooks.saveGraphWindows(*this, ini) : 0;
    // The window counts are written only now because the steps above have just established them;
    // WriteProgramSettings ran before they were known.
    WriteWindowCounts(ini, m_settings);
    WriteClientSocket(ini, m_settings);
    if (m_hooks.saveBridgeSettings)
        m_hooks.saveBridgeSettings(*this, ini);
    if (!ini.updateFile())
        throw SettingsFileError(
            "cannot write " + file.toStdString() + ": " + ini.errorString().toStdString());
    setCaption(u"Saved Settings: "_s + seconds(total) + u" ("_s + seconds(step) + u')');
}

// Asks for address and port one after the other. Each answer is independent: cancelling a question
// keeps the value passed in for it and still goes on to the next.
void TfrmMain::askServer(QString &address, QString &port)
{
    const QString title = u"Timing and Scoring Server"_s;
    if (const auto answer
        = AskText({title, u"Please enter the Timing and Scoring IP Address."_s, address}))
        address = *answer;
    if (const auto answer
        = AskText({title, u"Please enter the Timing and Scoring Port Number"_s, port}))
        port = *answer;
}

// The item's check says what is wanted, on or off; a click has already flipped it when triggered
// arrives. fromMenu is true only for that click, and false for the automatic attempts at start-up
// and on activation.
void TfrmMain::ConnectToTimingScoring(bool fromMenu)
{
    m_session->connectTimingScoring(item(u"mnuConnecttoTimingScoring"_s)->isChecked(), fromMenu,
        ProgramSettingsFileName(), ProgramSettingsSaveFile(SettingsBasePath()),
        [this](QString &address, QString &port) { askServer(address, port); });
}

void TfrmMain::AddAnnouncement(const QString &text)
{
    m_session->announcements().AddAnnouncement(text); // mirrored into the list
}

void TfrmMain::loadTemplate(QAction *item)
{
    if (m_hooks.loadTemplate)
        m_hooks.loadTemplate(*this, item);
}

void TfrmMain::reportError(const QString &text)
{
    m_events->reportError(text);
}

void TfrmMain::createDisplayRefresh()
{
    // InitForm runs again for Load Settings. The existing object is kept then, so its display
    // timer goes on undisturbed.
    if (m_displayRefresh)
        return;
    m_displayRefresh
        = std::make_unique<DisplayRefresh>(m_session->decoder(), m_session->input(), *m_events);
    m_displayRefresh->displayTimer().setObjectName(u"tmrDisplay"_s);
}

// The options are taken from the menu on each tick, so a changed check takes effect at the next
// one, within about 125 ms, and needs no notification. They are set before the processing so that
// the whole tick works with one set.
void TfrmMain::ProcessInputTimer()
{
    m_session->setOptions(m_menus->parseOptions(), m_menus->sessionChangeOptions());
    m_session->ProcessInputTimer();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    LimitHeightToWorkArea(this);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange is sent on losing the focus as well, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMain::FormActivate()
{
    // Once closing began, nothing may start the intake again.
    if (m_closing || !m_formShowDone)
        return;
    // Reconnects only if the item is checked, the socket is closed, no bridge is connected and the
    // arguments allow it. Without a bridge hook the bridge counts as not connected.
    const bool bridgeConnected = m_hooks.bridgeConnected && m_hooks.bridgeConnected(*this);
    if (item(u"mnuConnecttoTimingScoring"_s)->isChecked() && m_session->inputSocketClosed()
        && !bridgeConnected && ReconnectOnActivation(m_environment.arguments))
        ConnectToTimingScoring(false);
    // start() on a running QTimer begins its interval anew, so each activation puts the next
    // status tick a full second away.
    m_tmrStatus.start();
}

// Three outcomes in order: a running restore refuses the close, a close already under way or
// finished is accepted without repeating the work, and otherwise the user is asked. FormClose
// itself puts up a question, so a second close event can arrive while it is running; m_closing
// catches that one.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The model is half rebuilt until the restore ends (Cancel ends it at its next check).
    if (m_restoreCommand && m_restoreCommand->running()) {
        event->ignore();
        return;
    }
    if (m_closed || m_closing) {
        event->accept();
        return;
    }
    if (m_closeQueryAttached && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    m_closed = true;
    event->accept();
}

// Decides whether the program may close, pausing a running replay while the question is open. On
// the default tab it is a plain yes or no. On another tab Yes closes only that tab and returns
// false, and All closes the program.
bool TfrmMain::FormCloseQuery()
{
    QAction *play = item(u"mnuPlay"_s);
    // The play item's caption tells the state: it contains "Pause" while a replay runs. Triggering
    // the item then pauses, and triggering it once more resumes.
    const bool replayRunning = play->text().contains(u"Pause"_s);
    if (replayRunning)
        play->trigger();

    bool allowed = false;
    QTabWidget *pages = m_ui->pgMaster;
    if (pages->currentWidget() == m_ui->tabDefault) {
        allowed = AskQuestion({u"Close Vantrel?"_s, QuestionButtons::YesNo, QuestionAnswer::Yes})
            == QuestionAnswer::Yes;
    } else {
        const int index = pages->currentIndex();
        const QString text
            = u"Close Tab "_s + pages->tabText(index) + u" (Yes)? or Close Application (All)?"_s;
        const QuestionAnswer answer
            = AskQuestion({text, QuestionButtons::YesCancelAll, QuestionAnswer::Yes});
        if (answer == QuestionAnswer::All) {
            allowed = true;
        } else if (answer == QuestionAnswer::Yes) {
            m_ui->closeActivePage(this);
        }
    }
    if (replayRunning && !allowed)
        play->trigger();
    // The file stays open when a replay was running and the close was refused, since that replay
    // has just been resumed from it.
    if (!replayRunning || allowed) {
        QAction *closeFile = item(u"mnuCloseFile"_s);
        if (closeFile->isEnabled())
            closeFile->trigger();
    }
    return allowed;
}

// Shuts down in a fixed order: timers, input, settings, session, databases. A failure in one step
// does not stop the next, so a settings file that cannot be written does not cost the user the
// session. Saving errors are collected in failed and shown in the last caption.
void TfrmMain::FormClose()
{
    // Set before anything else, because activating the window during the questions below would
    // otherwise let FormActivate reconnect and restart the status timer.
    m_closing = true;
    QElapsedTimer t0;
    t0.start();
    setCaption(SavingCaption);

    if (m_displayRefresh)
        m_displayRefresh->displayTimer().stop();
    m_tmrProcessInput->setEnabled(false);
    m_tmrStatus.stop();
    if (QWidget *remote = startupWindow(u"frmReplayRemote"_s)) {
        if (auto *button = remote->findChild<QAbstractButton *>(u"btnPlay"_s))
            button->setText(u">"_s);
    }

    setCaption(SavingCaption + u" Closing Input - "_s + seconds(t0));
    // The intake is joined here, so its socket is closed and freed in its own thread while the
    // session log it writes to still exists (the intake object and the log go with the destroy
    // step); the lines it received are decoded before parsing ends, so they are saved too.
    guarded([&] { m_session->finishInput(); });
    setCaption(ClosingCaption + u"Input Thread Terminated. "_s + seconds(t0));

    bool failed = false;
    const QuestionAnswer save
        = AskQuestion({u"Save Settings"_s, QuestionButtons::YesNo, QuestionAnswer::No});
    if (save == QuestionAnswer::Yes) {
        // Restarted so that the time the user took to answer is not counted in the saving times
        // shown.
        t0.restart();
        setCaption(SavingCaption + u" Saving Program Settings - "_s + seconds(t0));
        try {
            saveProgramSettings();
            // Reached only when the settings were saved; an exception from them skips the template
            // as well.
            if (m_hooks.saveTemplate)
                m_hooks.saveTemplate(*this);
        } catch (const std::exception &error) {
            failed = true;
            reportError(u"Settings NOT Saved: "_s + QString::fromUtf8(error.what()));
        }
    }
    setCaption(SavingCaption + u" Saving Track Map - "_s + seconds(t0));

    try {
        const LiveSession::SnapshotSave save = m_session->saveSessionOnClose(
            [&] { setCaption(SavingCaption + u" Saving Session - "_s + seconds(t0)); });
        // Failure can come back as a result or as an exception, and both lead to the same final
        // caption.
        if (save == LiveSession::SnapshotSave::Failed)
            failed = true;
    } catch (const std::exception &error) {
        failed = true;
        reportError(u"Session NOT Saved: "_s + QString::fromUtf8(error.what()));
    }
    // Only after the session has been saved, and guarded so that the car objects are still
    // released if it fails.
    guarded([&] { m_session->closeDatabases(); });
    {
        const QMutexLocker lock(&m_session->input().InputLock);
        m_session->decoder().FreeCheckBoxes();
    }
    m_session->releaseCarObjects();
    setCaption(ClosingCaption + (failed ? u"Settings NOT Saved. - "_s : u"Settings Saved. - "_s)
        + seconds(t0));
}

// Releases what must not outlast the window. It has to cope with a start that ended early: the
// driver store is null if the data folder check failed, and the setup window may not exist.
void TfrmMain::FormDestroy()
{
    setActivateWindowHandler({});
    if (m_driverStore) {
        m_driverStore->updateFile();
        m_driverStore.reset();
    }
    // The setup window gives up its database views now, while the session is still alive; the
    // session is destroyed with the members after this returns. The direct connection makes sure
    // it has happened before the next step.
    if (QWidget *setup = startupWindow(u"frmSetup"_s))
        QMetaObject::invokeMethod(setup, "releaseDatabaseViews", Qt::DirectConnection);
    // Switched off here too, since the window can be destroyed without a close event. The intake
    // is stopped first and released second.
    m_tmrProcessInput->setEnabled(false);
    m_session->stopIntake();
    m_session->releaseIntake();
}

// Gives the track definition code access to the windows without its knowing them. Each callback
// looks its window up when called, so windows made later are found and missing ones are skipped.
// The callbacks capture this window and are valid only as long as it lives.
TrackDefinitionHooks TfrmMain::trackDefinitionHooks()
{
    TrackDefinitionHooks hooks;
    hooks.refillTrackEditor = [this] {
        QWidget *setup = startupWindow(u"frmSetup"_s);
        if (setup && setup->isVisible())
            QMetaObject::invokeMethod(setup, "refreshTrackEditor", Qt::DirectConnection);
    };
    hooks.replayRemoteShown = [this] {
        const QWidget *remote = findChild<QWidget *>(u"frmReplayRemote"_s);
        return remote && remote->isVisible();
    };
    hooks.liveColumnCount
        = [this] { return int(MainWindowUi::gridColumns(m_ui->sgdLiveSections).size()); };
    hooks.setLiveColumnCount = [this](int count) {
        std::vector<GridColumn> columns = MainWindowUi::gridColumns(m_ui->sgdLiveSections);
        // A negative count becomes 0; converted directly, -1 would turn into a huge unsigned size.
        // Growing the list appends default columns, and shrinking it drops the last ones.
        columns.resize(size_t(std::max(count, 0)));
        MainWindowUi::setGridColumns(m_ui->sgdLiveSections, columns);
    };
    hooks.resetOnNewSession = [this] {
        const QAction *reset = item(u"mnuResetonNewSession"_s);
        return reset && reset->isChecked();
    };
    hooks.SetupLiveSectionsColumns = [this](bool fromApplication) {
        SetupLiveSectionsLayout(
            *this, fromApplication ? LiveLayoutSender::Application : LiveLayoutSender::Other);
    };
    hooks.SizeLiveSectionsColumns
        = [this] { SizeLiveSectionsLayout(*this, LiveLayoutSender::Other); };
    hooks.LoadLiveSectionsColumns = [this] { LoadLiveSectionsLayout(*this); };
    // Only a request: the status timer carries it out on a later tick, outside the code that asked
    // for it.
    hooks.requestMapFixUp = [this] { requestMapFixUp(); };
    // The primary map is a window of the track-map library, found by its name.
    hooks.primaryMapExists = [this] { return findChild<QWidget *>(u"frmCarTracker"_s) != nullptr; };
    hooks.SaveTrackDefinition = [this] {
        // Without a primary map there is nothing to save and the call does nothing. With one, the
        // direct connection finishes the save before returning.
        if (QWidget *map = findChild<QWidget *>(u"frmCarTracker"_s))
            QMetaObject::invokeMethod(map, "SaveTrackDefinition", Qt::DirectConnection);
    };
    return hooks;
}

} // namespace vantrel

#include "moc_mainwindow.cpp"
