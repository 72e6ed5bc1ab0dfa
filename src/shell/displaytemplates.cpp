/*
 * Loads and saves display templates, the settings files that hold the main window's values and the
 * open windows with their layouts. A load picks a file, removes the windows made by the last one,
 * applies the main window's settings, then brings the single windows and the numbered window
 * families into line with the file. A save collects the same state and writes it back under
 * matching section names and counts. Layouts are read and written through hooks registered per
 * window, so a window without hooks is passed over. The numbering in loading and saving must stay
 * in step, because it links a window to its section.
 */
#include "shell/displaytemplates.h"

#include "feed/timegearsettings.h"
#include "model/classes.h"
#include "model/sessionparameters.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/programregistry.h"
#include "session/livesession.h"
#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/formlayout.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowhooks.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowcommands.h"
#include "shell/windowopencommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString DialogTitle = u"Display Template"_s;
const QString DialogFilter = u"Templates|*.ini|All Files|*.*"_s;
// Window counts of a template are outside input.
constexpr int32_t MaximumWindowsPerFamily = 64;

// How step by step a single window follows the template's open state.
enum class Follow {
    Analysis, // the popup command, then its layout from the template
    Popup, // floated when docked and visible, the popup command, its layout when visible
    PopupFromSettings, // as Popup, its layout from the program settings file
    ShowOnly, // shown, never hidden
    // Acts only on a window that is already visible: it is floated when docked and its layout is
    // read. An invisible one is left to the second step.
    LapGraphFirst,
    // Floated likewise, then shown in either case, with its tab brought forward when it still sits
    // inside another window.
    LapGraphSecond,
};

// One row of the load table. An empty item name goes with the ways of following that give no popup
// command.
struct SingleWindow
{
    const char16_t *form;
    const char16_t *item; // the popup command's item
    Follow follow;
};

// Rows run from top to bottom. The lap chart graph appears twice on purpose of its two steps, and
// its state is compared with the template again at the second.
constexpr SingleWindow SingleWindows[] = {
    {u"F1", u"mnuFastestSplits", Follow::Analysis},
    {u"F2", u"mnuTrapSpeeds", Follow::Analysis},
    {u"F3", u"mnuLapTimes", Follow::Analysis},
    {u"F4", u"mnuFastestLaps", Follow::Analysis},
    {u"frmLineChart", u"mnuLineChart", Follow::Popup},
    {u"frmFlagTimes", u"mnuFlagTimes", Follow::Popup},
    {u"frmLapChartGraph", u"", Follow::LapGraphFirst},
    {u"frmLapChart", u"mnuLapChart", Follow::Popup},
    {u"frmTimeLineAudit", u"mnuLineAudit", Follow::PopupFromSettings},
    {u"frmDriverPerformance", u"mnuDriverPerformanceReport", Follow::Popup},
    {u"frmStintReport", u"mnuStintReport", Follow::PopupFromSettings},
    {u"frmLegend", u"", Follow::ShowOnly},
    {u"frmLapChartGraph", u"", Follow::LapGraphSecond},
    {u"frmPostPitCar", u"", Follow::ShowOnly},
    {u"frmPitWindows", u"mnuPitWindows", Follow::Popup},
    {u"frmPitStopAnalysis", u"mnuPitStopAnalysis", Follow::Popup},
    {u"frmPitLaneMonitor", u"mnuPitLaneMonitor", Follow::Popup},
};

// The single windows that save their own section, in the order a save runs them, with the text
// each step adds to the caption.
struct SavedWindow
{
    // The object name, which is also the key for finding the window and its layout hooks.
    const char16_t *form;
    const char16_t *caption;
};

constexpr SavedWindow SavedWindows[] = {
    {u"frmCarTracker", u" Primary Map,"},
    {u"BestLap", u" BestLap Map,"},
    {u"BestSplits", u" BestSplits Map."},
    {u"BestRollingLap", u" BestRollingLap Map."},
    {u"frmLinearMap", u" Linear Map,"},
    {u"frmGraphAnalysis", u" Saving Graph Analysis Settings."},
    {u"frmPitStopAnalysis", u" Saving Pit Stop Analysis Settings."},
    {u"F1", u""},
    {u"F2", u""},
    {u"F3", u""},
    {u"F4", u""},
    {u"F7", u" Saving Scoreboard Settings."},
    {u"frmLapChart", u" Saving LapChart Settings."},
    {u"frmRunningOrder", u" Saving RunningOrder Settings."},
    {u"frmPitWindows", u""},
    {u"frmPitLaneMonitor", u""},
    {u"frmTimeCard", u""},
    {u"frmLapChartGraph", u""},
    {u"frmLineChart", u""},
    {u"frmDriverPerformance", u""},
};

QString text(const char16_t *value)
{
    // The tables hold plain UTF-16 literals so that they can be constexpr; this makes the QString
    // where one is needed.
    return QString::fromUtf16(value);
}

// dockedNow: a section without "Docked" leaves a window docked where it is (the pit windows
// start docked in the main window's pages without a key saying so).
bool wantedOpen(const IniFile &ini, const QString &section, bool dockedNow = false)
{
    // Either key is enough: Visible=0 with Docked=1 still counts as open. With neither key present
    // the answer is dockedNow.
    return ini.readBool(section, u"Visible"_s, false)
        || ini.readBool(section, u"Docked"_s, dockedNow);
}

int32_t boundedCount(const IniFile &ini, const QString &section, const QString &key)
{
    // A count of 500 becomes 64 and -3 becomes 0, so the result can be used directly as a list
    // size.
    return std::clamp(ini.readInteger(section, key, 0), 0, MaximumWindowsPerFamily);
}

// A docked window on a tab sheet: its sheet comes forward and the window holding the page control
// is shown, restored when minimised.
void bringDockedForward(QWidget *window)
{
    // A docked window's parent is the tab page that holds it. Without a parent, or with one that
    // is no tab page, nothing is changed.
    QWidget *page = window->parentWidget();
    QTabWidget *tabs = page ? TabsOfPage(page) : nullptr;
    if (!tabs)
        return;
    tabs->setCurrentWidget(page);
    // window() returns the tab control itself when it has no window around it; there is nothing
    // further to show then.
    if (QWidget *form = tabs->window(); form && form != tabs) {
        if (form->isMinimized())
            form->showNormal();
        else
            form->show();
    }
}

// The form-layout writer with position saving on and control saving off.
void saveFormPosition(QWidget *window, IniFile &ini)
{
    // A temporary layout for this window alone, enough to write its position.
    FormLayout bare(window);
    SaveFormLayoutToIniFile(bare, ini, true);
}

} // namespace

DisplayTemplates::DisplayTemplates(
    TfrmMain &window, TemplateWindows &windows, WindowOpenCommands &commands)
    : QObject(&window)
    , m_window(window)
    , m_windows(windows)
    , m_commands(commands)
{
    // Loading can throw, and an exception must not pass through Qt's signal delivery, so each
    // click goes through this wrapper and ends in a message.
    const auto guardedLoad = [this](QAction *sender) {
        try {
            LoadTemplate(sender);
        } catch (const std::exception &error) {
            ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        }
    };
    // The load item and the session items share one handler; LoadTemplate tells them apart by the
    // sender's object name.
    QStringList loaders = TemplateSessionItems();
    loaders.prepend(u"mnuLoadTemplate"_s);
    for (const QString &name : std::as_const(loaders)) {
        if (QAction *action = item(name))
            connect(
                action, &QAction::triggered, this, [guardedLoad, action] { guardedLoad(action); });
    }
    if (QAction *save = item(u"mnuSaveTemplate"_s)) {
        connect(save, &QAction::triggered, this, [this, save] {
            try {
                SaveTemplate(save);
            } catch (const std::exception &error) {
                ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
            }
        });
    }
}

QAction *DisplayTemplates::item(const QString &name) const
{
    return m_window.menus().item(name);
}

QWidget *DisplayTemplates::window(const QString &formName) const
{
    // The places are searched in turn: start-up windows, the best-lap maps, then the main window's
    // children. A name of a best map ends the search even when that map has not been made, so
    // callers must expect null.
    if (QWidget *found = m_window.startupWindow(formName))
        return found;
    for (const BestMap map : {BestMap::Lap, BestMap::Splits, BestMap::RollingLap}) {
        if (BestMapName(map) == formName)
            return m_commands.bestMap(map);
    }
    // The primary track map lives in the main window's map panel.
    return m_window.findChild<QWidget *>(formName);
}

QString DisplayTemplates::presetFile() const
{
    // The checked session items decide the file. With none checked, the file is the one for saving
    // program settings.
    QStringList checked;
    for (const QString &name : TemplateSessionItems()) {
        if (QAction *action = item(name); action && action->isChecked())
            checked.append(name);
    }
    if (checked.isEmpty())
        return ProgramSettingsSaveFile(SettingsBasePath());
    return PresetTemplateFile(checked, m_window.ProgramSettingsFileName());
}

void DisplayTemplates::LoadTemplate(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    const QString itemName = action ? action->objectName() : QString();
    TemplateSender kind = TemplateSender::Other;
    // The main window as sender stands for the load at program start; the action is then null and
    // the item name empty.
    if (sender == &m_window)
        kind = TemplateSender::MainWindow;
    else if (itemName == u"mnuLoadTemplate"_s)
        kind = TemplateSender::LoadItem;
    else if (TemplateSessionItems().contains(itemName))
        kind = TemplateSender::SessionItem;

    const QString settingsFile = m_window.ProgramSettingsFileName();
    const TemplateLoadChoice choice = ChooseLoadTemplate(
        kind, itemName, action && action->isChecked(), settingsFile, m_lastLoaded);
    // An empty run type leaves the session's as it is. The lock covers just this write and is
    // released before a file question can open.
    if (!choice.runType.isEmpty()) {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        SetRunType(m_window.session().model(), choice.runType);
    }
    QString file = choice.fileName;
    if (choice.askUser) {
        const std::optional<QString> answer
            = AskOpenFileName({DialogTitle, DialogFilter, u".ini"_s, file, DataFolder()});
        // Cancelling ends the load before any window is closed and before the last loaded file is
        // replaced.
        if (!answer)
            return;
        file = *answer;
    }
    // A chosen file that does not exist is replaced by the program settings file.
    file = ExistingTemplateOr(
        file, settingsFile, [](const QString &name) { return QFileInfo::exists(name); });
    // Kept for the next choice of file, and set before loading, so it holds even if the load
    // throws.
    m_lastLoaded = file;
    // Only a session item at a session start keeps the open maps; the load item and the program
    // start rebuild them.
    const bool sessionStart = m_sessionStart && kind == TemplateSender::SessionItem;
    loadFile(file, kind == TemplateSender::MainWindow,
        kind == TemplateSender::SessionItem ? sender : nullptr, sessionStart);
}

void DisplayTemplates::loadFile(
    const QString &file, bool startup, QObject *sessionItem, bool keepOpenMaps)
{
    const IniFile ini(file);
    m_window.AddAnnouncement(u"Loading Template "_s + file + u'.');
    // Must come before the loading steps, which fill the family lists again from the template.
    m_windows.destroyAll(keepOpenMaps);

    if (auto *action = qobject_cast<QAction *>(sessionItem)) {
        const QSignalBlocker blocker(action); // checking it is not a click
        action->setChecked(true);
    }
    if (QAction *locked = item(u"mnuDisableDocking"_s)) {
        // Only the mark: the dock sites follow when the check step next runs.
        const QSignalBlocker blocker(locked);
        locked->setChecked(true);
    }
    m_window.formLayout().setFormStyle(0);

    // The main window comes first, so the windows opened afterwards meet its new settings.
    applyMainWindow(ini, startup);
    loadSingleWindows(ini, file);
    loadFamilies(ini, file, keepOpenMaps);

    // The points come from a file of their own in the data folder, not from the template, and are
    // read again at each load.
    m_pointsTable = ReadPointsTable(IniFile(QDir(DataFolder()).filePath(u"Points.txt"_s)));
    // Done after the window steps, since bringing a docked window forward changes the current tab
    // of its control.
    m_window.ui().pgMaster->setCurrentWidget(m_window.ui().tabDefault);
    if (auto *host = qobject_cast<TfrmDockHost *>(m_window.startupWindow(u"frmDockHost"_s))) {
        // The dock host appears only when it holds at least one visible page, so an empty frame is
        // never left on screen.
        const bool show = host->pgPageControl()->count() > 0 && host->visiblePageCount() > 0;
        host->setVisible(show);
    }
    m_window.AddAnnouncement(u"Template "_s + file + u" loaded."_s);
}

void DisplayTemplates::applyMainWindow(const IniFile &ini, bool startup)
{
    MainWindowUi &ui = m_window.ui();
    int32_t timeUnit = 1;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        // Copied under the lock so that the file can be read without it; a unit below 1 counts as
        // 1.
        timeUnit = std::max(1, m_window.session().model().LiveSessionInfo.TimeUnit);
    }
    // Works on a copy that first takes in what the window shows now. The template's values are
    // then laid over it and the copy is stored back in one step.
    ProgramSettings settings = m_window.settings();
    ui.collect(settings);
    ReadTemplateValues(ini, startup, timeUnit, settings, m_extras);

    const TemplateResultsColumns results = ReadTemplateResultsColumns(
        ini, MainWindowUi::gridColumns(ui.sgdSessionResults), settings.ResultsNumberColumn);
    // With useDefault the stored columns stay untouched here, and the hook further down sets the
    // defaults once the settings have been applied.
    if (!results.useDefault) {
        settings.ResultsColumns = results.columns;
        settings.ResultsNumberColumn = results.numberColumn;
    }
    settings.LiveSectionsColumns
        = ReadTemplateLiveSectionsColumns(ini, MainWindowUi::gridColumns(ui.sgdLiveSections));
    m_window.settings() = settings;
    m_window.applyTemplateSettings();
    MainWindowUi::setGridColumns(ui.sgdLiveSections, settings.LiveSectionsColumns);
    if (QAction *sessionTime = item(u"mnuSessionTime"_s))
        ui.resetSessionStatusTitles(sessionTime->isChecked());
    if (results.useDefault && m_window.hooks().setDefaultResultsColumns)
        m_window.hooks().setDefaultResultsColumns(m_window);
    // The widths are fitted last, when the results columns are final.
    m_window.frameCommands().SizeResultsColumns(false);
}

void DisplayTemplates::loadSingleWindows(const IniFile &ini, const QString &file)
{
    const QFont hostFont = m_window.ui().pnlSplits->font();
    // Reads a window's layout through its hook and does nothing when none is registered. The file
    // is a parameter because some windows read from the program settings instead.
    const auto loadLayout = [this](QWidget *target, const QString &name, const IniFile &from,
                                const QString &fromFile) {
        if (const WindowLayoutHooks *hooks = m_windows.layout(name); hooks && hooks->loadLayout)
            hooks->loadLayout(target, from, fromFile);
    };
    // The popup command is given no target state, so it may run only after the wanted state was
    // found to differ. It is skipped when the menus lack the item.
    const auto popup = [this, &hostFont](QWidget *target, const QString &itemName) {
        if (item(itemName))
            TogglePopUp(target, &m_window, hostFont);
    };

    for (const SingleWindow &entry : SingleWindows) {
        const QString name = text(entry.form);
        QWidget *target = window(name);
        if (!target)
            continue;
        DockManager &docking = m_window.docking();
        // The present docking serves as the default, so a docked window stays wanted when the
        // template has no Docked key for it.
        const bool wanted = wantedOpen(ini, name, docking.isDocked(target));
        // An agreeing window keeps its layout too: one that is wanted and already visible does not
        // read the template's.
        if (wanted == target->isVisible())
            continue; // left exactly as it is
        switch (entry.follow) {
        case Follow::Analysis:
            popup(target, text(entry.item));
            loadLayout(target, name, ini, file);
            break;
        case Follow::Popup:
        case Follow::PopupFromSettings:
            // Floated before the popup command so that the command acts on a free window. An
            // unwanted docked window is thus taken out first, and its layout is skipped if it ends
            // up hidden.
            if (target->isVisible() && docking.isDocked(target))
                docking.floatWindow(target);
            popup(target, text(entry.item));
            if (target->isVisible()) {
                if (entry.follow == Follow::Popup) {
                    loadLayout(target, name, ini, file);
                } else {
                    const QString settingsFile = m_window.ProgramSettingsFileName();
                    loadLayout(target, name, IniFile(settingsFile), settingsFile);
                }
            }
            break;
        case Follow::ShowOnly:
            // Also reached for a visible window the template does not want; show() then has no
            // effect, and so the window stays.
            target->show();
            break;
        case Follow::LapGraphFirst:
            if (target->isVisible() && docking.isDocked(target))
                docking.floatWindow(target);
            if (target->isVisible())
                loadLayout(target, name, ini, file);
            break;
        case Follow::LapGraphSecond:
            if (target->isVisible() && docking.isDocked(target))
                docking.floatWindow(target);
            target->show();
            // Still a child widget, so showing it is not enough while another tab covers it.
            if (!target->isWindow())
                bringDockedForward(target);
            break;
        }
    }
}

void DisplayTemplates::loadFamilies(const IniFile &ini, const QString &file, bool keepOpenMaps)
{
    const QString application = u"Application"_s;
    // Scoreboards take their settings as their command does; one that fails is skipped.
    const int32_t scoreboards = boundedCount(ini, application, u"TimingWindows"_s);
    for (int32_t n = 0; n < scoreboards; ++n) {
        // Caught inside the loop, so one failure is logged and the remaining scoreboards still
        // open.
        try {
            m_commands.OpenTimingWindow();
        } catch (const std::exception &error) {
            m_window.programLog().write(
                u"*** Scoreboard not opened: "_s + QString::fromUtf8(error.what()));
        }
    }

    std::vector<QPointer<QWidget>> &clocks = m_windows.list(WindowFamily::Clock);
    // Resizing drops entries beyond the count and adds null ones, which the loop fills.
    clocks.resize(size_t(boundedCount(ini, u"Clock"_s, u"Number"_s)));
    for (size_t n = 0; n < clocks.size(); ++n) {
        const QString section = u"Clock_"_s + QString::number(n);
        // The entry stays empty but keeps its place, so the index goes on matching the section
        // number.
        if (!ini.sectionExists(section))
            continue;
        if (!clocks[n])
            clocks[n] = m_windows.create(WindowFamily::Clock);
        if (!clocks[n])
            continue;
        // The tag equals the place in the list, as it does after a save.
        SetWindowTag(clocks[n], int32_t(n));
        clocks[n]->show();
        m_windows.loadSettings(WindowFamily::Clock, clocks[n], ini, section);
    }

    // The registry's map folder when the template's is gone, else "Maps" beside the program.
    const ProgramLocation &location = m_window.environment().location;
    // A registry file given by the environment takes precedence over the default one.
    const ProgramRegistry registry(location.registryFile.isEmpty()
            ? ProgramRegistry::defaultFileName()
            : location.registryFile);
    const QString mapsFolder = registry.readString(QString(ProgramRegistry::ApplicationSection),
        QString(ProgramRegistry::MapPathKey),
        QFileInfo(location.programFile).absoluteDir().filePath(u"Maps"_s));
    m_mapFiles = ReadTemplateMapFiles(ini, m_mapFiles, mapsFolder,
        [](const QString &name) { return !name.isEmpty() && QFileInfo::exists(name); });

    // The further maps and the best-lap maps depend on the primary map: without it none of them is
    // handled.
    if (QWidget *primary = window(u"frmCarTracker"_s)) {
        if (const WindowLayoutHooks *hooks = m_windows.layout(u"frmCarTracker"_s);
            hooks && hooks->loadLayout)
            hooks->loadLayout(primary, ini, file);
        std::vector<QPointer<QWidget>> &maps = m_windows.list(WindowFamily::Map);
        // Kept maps fill the first entries; the template's further ones are made after them.
        const size_t count = size_t(boundedCount(ini, application, u"Maps"_s));
        // With three maps kept and a count of 2 the list stays at three, and the third is left
        // alone; with a count of 5 two more are made.
        maps.resize(keepOpenMaps ? std::max(maps.size(), count) : count);
        for (size_t n = 0; n < count; ++n) {
            if (!maps[n]) {
                maps[n] = m_windows.create(WindowFamily::Map);
                if (!maps[n])
                    continue;
                // Named before its settings are read, because the object name is the section they
                // come from.
                maps[n]->setObjectName(m_windows.freeInstanceName(u"frmCarTracker"_s));
            }
            SetWindowTag(maps[n], int32_t(n));
            m_windows.loadSettings(WindowFamily::Map, maps[n], ini, maps[n]->objectName());
            // A free map is simply shown. One docked on a tab page also has its tab brought
            // forward, and one docked elsewhere is not shown here.
            if (maps[n]->isWindow()) {
                maps[n]->show();
            } else if (QWidget *page = maps[n]->parentWidget(); page && TabsOfPage(page)) {
                bringDockedForward(maps[n]);
                maps[n]->show();
            }
        }
        for (const BestMap map : {BestMap::Lap, BestMap::Splits, BestMap::RollingLap}) {
            const QString name = BestMapName(map);
            QWidget *best = m_commands.bestMap(map);
            // At a session start a visible best map is kept as it is, layout included.
            if (keepOpenMaps && best && best->isVisible())
                continue;
            // Asked for when the map does not exist yet or its visibility differs from the
            // template. The result can still be null, which skips the layout.
            if (!best || wantedOpen(ini, name) != best->isVisible())
                best = m_commands.ShowBestMap(map, false);
            if (!best)
                continue;
            if (const WindowLayoutHooks *hooks = m_windows.layout(name); hooks && hooks->loadLayout)
                hooks->loadLayout(best, ini, file);
        }
    }

    // Only the visibility follows the template here; no layout is read for this window.
    if (QWidget *order = window(u"frmRunningOrder"_s);
        order && wantedOpen(ini, u"frmRunningOrder"_s) != order->isVisible())
        TogglePopUp(order, &m_window, m_window.ui().pnlSplits->font());

    // The primary graphing window reads its own section of the template before the further ones.
    if (QWidget *primary = window(u"frmGraphAnalysis"_s)) {
        if (const WindowLayoutHooks *hooks = m_windows.layout(u"frmGraphAnalysis"_s);
            hooks && hooks->loadLayout)
            hooks->loadLayout(primary, ini, file);
    }
    std::vector<QPointer<QWidget>> &graphs = m_windows.list(WindowFamily::Graph);
    // As with the clocks, new entries are null until the loop makes their windows, and a window
    // that can't be made leaves its entry empty.
    graphs.resize(size_t(boundedCount(ini, application, u"Graphs"_s)));
    for (size_t n = 0; n < graphs.size(); ++n) {
        if (!graphs[n]) {
            graphs[n] = m_windows.create(WindowFamily::Graph);
            if (!graphs[n])
                continue;
            // The name picks the section read below, so it has to match the numbered names that
            // saving gives.
            graphs[n]->setObjectName(m_windows.freeInstanceName(u"frmGraphAnalysis"_s));
        }
        SetWindowTag(graphs[n], int32_t(n));
        graphs[n]->show();
        m_windows.loadSettings(WindowFamily::Graph, graphs[n], ini, graphs[n]->objectName());
    }

    // The linear map follows as the line chart does.
    if (QWidget *linear = window(u"frmLinearMap"_s);
        linear && wantedOpen(ini, u"frmLinearMap"_s) != linear->isVisible()) {
        if (linear->isVisible() && m_window.docking().isDocked(linear))
            m_window.docking().floatWindow(linear);
        TogglePopUp(linear, &m_window, m_window.ui().pnlSplits->font());
        if (linear->isVisible()) {
            if (const WindowLayoutHooks *hooks = m_windows.layout(u"frmLinearMap"_s);
                hooks && hooks->loadLayout)
                hooks->loadLayout(linear, ini, file);
        }
    }
}

void DisplayTemplates::SaveTemplate(QObject *sender)
{
    QString file = presetFile();
    // The save item asks for a file and proposes the preset. A null sender saves the program
    // settings first, and any other sender goes straight to the preset file.
    if (sender && sender == item(u"mnuSaveTemplate"_s)) {
        const std::optional<QString> answer
            = AskSaveFileName({DialogTitle, DialogFilter, u".ini"_s, file, DataFolder()});
        if (!answer)
            return;
        file = *answer;
    } else if (!sender) {
        m_window.saveProgramSettings();
    }
    // A null sender also marks the save as one made on closing.
    saveFile(file, !sender);
}

void DisplayTemplates::saveOnClosing()
{
    saveFile(presetFile(), true);
}

void DisplayTemplates::saveFile(const QString &file, bool onClosing)
{
    IniFile ini(file);
    ProgramSettings settings = m_window.settings();
    // The window's present values go into a copy, so saving a template does not alter the running
    // settings.
    m_window.ui().collect(settings);
    WriteTemplateValues(ini, settings, m_extras);
    saveFormPosition(&m_window, ini);
    WriteTemplateLayout(ini, settings, m_extras, onClosing);

    // Starts the caption that each window step below extends.
    m_window.setWindowTitle(u"Saving template"_s);
    saveWindows(ini, file);

    // Checked before the car colours are stored and the success announced; a failed write throws
    // and neither happens. The menu handler turns the exception into a message.
    if (!ini.updateFile())
        throw SettingsFileError(
            "cannot write " + file.toStdString() + ": " + ini.errorString().toStdString());
    {
        // Held for the whole loop, because the competitor list must not change while it is read.
        const QMutexLocker lock(&m_window.session().input().InputLock);
        const SessionModel &model = m_window.session().model();
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            if (!model.LiveCompetitors[i].Number.isEmpty())
                SaveCarColors(model, model.LiveCompetitors[i]);
        }
    }
    m_window.AddAnnouncement(u"Template "_s + file + u" saved."_s);
}

void DisplayTemplates::saveWindows(IniFile &ini, const QString &file)
{
    const auto saveLayout = [this, &ini, &file](const QString &name) {
        QWidget *target = window(name);
        const WindowLayoutHooks *hooks = m_windows.layout(name);
        if (target && hooks && hooks->saveLayout)
            hooks->saveLayout(target, ini, file);
    };
    for (const SavedWindow &entry : SavedWindows) {
        // A window that does not exist adds nothing to the caption and has no layout to write.
        if (!window(text(entry.form)))
            continue;
        // The text grows step by step, for example from "Saving template" to "Saving template
        // Primary Map,".
        m_window.setWindowTitle(m_window.windowTitle() + text(entry.caption));
        saveLayout(text(entry.form));
    }
    // These two have only their position written, without a layout hook.
    for (const QString &name : {u"frmLegend"_s, u"frmPostPitCar"_s}) {
        if (QWidget *target = window(name))
            saveFormPosition(target, ini);
    }

    // Each saved graph and map window takes the name the next load gives the window it makes
    // for that place, so its section comes back with it.
    const QString application = u"Application"_s;
    // Counts the windows really written, so the names have no gaps: with three entries of which
    // the second is gone, the others become _1 and _2 and the count is 2. Hidden graphs are saved
    // as well, unlike the families below.
    int32_t graphs = 0;
    for (const QPointer<QWidget> &graph : m_windows.list(WindowFamily::Graph)) {
        if (!graph)
            continue;
        graph->setObjectName(u"frmGraphAnalysis_"_s + QString::number(graphs + 1));
        m_windows.saveSettings(WindowFamily::Graph, graph, ini, graph->objectName());
        ++graphs;
    }
    ini.writeInteger(application, u"Graphs"_s, graphs);

    int32_t scoreboards = 0;
    for (const QPointer<QWidget> &scoreboard : m_windows.list(WindowFamily::Scoreboard)) {
        if (!scoreboard || !scoreboard->isVisible())
            continue;
        // Scoreboard sections count from 0, while graph and map names count from 1.
        m_windows.saveSettings(WindowFamily::Scoreboard, scoreboard, ini,
            u"TimingWindow_"_s + QString::number(scoreboards));
        ++scoreboards;
    }
    ini.writeInteger(application, u"TimingWindows"_s, scoreboards);

    // Not in the table of saved windows, so it is written here.
    saveLayout(u"frmFlagTimes"_s);

    int32_t clocks = 0;
    for (const QPointer<QWidget> &clock : m_windows.list(WindowFamily::Clock)) {
        if (!clock || !clock->isVisible())
            continue;
        // The tag is renewed along with the section number, since hidden clocks are left out and
        // the places may shift.
        SetWindowTag(clock, clocks);
        m_windows.saveSettings(
            WindowFamily::Clock, clock, ini, u"Clock_"_s + QString::number(clocks));
        ++clocks;
    }
    // Written after the loop, when the number is known; loading uses it as the size of the clock
    // list.
    ini.writeInteger(u"Clock"_s, u"Number"_s, clocks);

    int32_t maps = 0;
    for (const QPointer<QWidget> &map : m_windows.list(WindowFamily::Map)) {
        if (!map || !map->isVisible())
            continue;
        // Renamed before saving because the object name is the section the settings go to.
        map->setObjectName(u"frmCarTracker_"_s + QString::number(maps + 1));
        m_windows.saveSettings(WindowFamily::Map, map, ini, map->objectName());
        ++maps;
    }
    ini.writeInteger(application, u"Maps"_s, maps);
}

void AttachDisplayTemplates(MainWindowHooks &hooks)
{
    // Without an item the window itself is passed as sender, which LoadTemplate takes as the
    // program start. The cast gives both branches of the conditional a common type.
    hooks.loadTemplate = [](TfrmMain &window, QAction *item) {
        if (DisplayTemplates *templates = window.displayTemplates())
            templates->LoadTemplate(item ? static_cast<QObject *>(item) : &window);
    };
    hooks.saveTemplate = [](TfrmMain &window) {
        // The close saved the program settings just before.
        if (DisplayTemplates *templates = window.displayTemplates())
            templates->saveOnClosing();
    };
}

} // namespace vantrel

#include "moc_displaytemplates.cpp"
