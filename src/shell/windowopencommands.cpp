/*
 * Carries out the menu commands that open, show or refresh the program's secondary windows: timing
 * windows, time cards, graphs, maps, clocks and the set-up and import windows. The constructor
 * ties menu items to methods, which either bring forward a window made at start-up or create one
 * through TemplateWindows, enter it in its family's list and tag it with its index there. Time
 * cards are reached through callbacks, and PlanTimeCardRefresh decides what each card does before
 * DisplayTimeCard carries it out. The list of cars with changed laps is shared with the decoder
 * and is touched only under InputLock.
 */
#include "shell/windowopencommands.h"

#include "feed/inputprocessor.h"
#include "feed/inputthread.h"
#include "platform/inifile.h"
#include "platform/qerltimer.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/templaterules.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMutexLocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A null window is accepted, so callers can pass the result of a lookup directly. A minimised
// window needs showNormal(), because show() would leave it minimised.
void bringForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The first hidden slot is taken, else the one past the end: {true, false, true} gives 1, and
// three visible windows give 3, which tells the caller to append.
int32_t ReusableWindowIndex(const std::vector<bool> &visible)
{
    for (size_t i = 0; i < visible.size(); ++i) {
        if (!visible[i])
            return int32_t(i);
    }
    return int32_t(visible.size());
}

TimeCardPlan PlanTimeCardRefresh(
    const std::vector<TimeCardState> &cards, const QStringList *pending, bool fromItem)
{
    TimeCardPlan plan;
    plan.steps.assign(cards.size(), TimeCardStep::None);
    if (pending)
        plan.pending = *pending;
    QStringList refreshed;
    bool visited = false;
    for (size_t i = 0; i < cards.size(); ++i) {
        const TimeCardState &card = cards[i];
        // A card takes part only when it is visible, idle and has its query. Live update matters
        // only for refreshes that do not come from the menu item.
        if (!card.visible || card.busy || !card.queryPrepared || (!fromItem && !card.liveUpdate))
            continue;
        // One eligible card is enough to ask for the table, even if none of its cars turns out to
        // be pending.
        if (!visited)
            plan.buildTable = true;
        visited = true;
        // A card that shows all cars covers the whole list, so the list is emptied and later cards
        // find nothing pending. With 12 and 34 pending, a card showing 12 is refreshed, an
        // all-cars card after it is refilled, and a third card showing 34 gets no step.
        if (card.showAll) {
            plan.steps[i] = TimeCardStep::Refill;
            plan.pending.clear();
            refreshed.clear();
            continue;
        }
        if (!pending) {
            plan.steps[i] = TimeCardStep::Refresh;
            continue;
        }
        bool shows = false;
        // Matching cars are only collected here and removed after the loop, so a second card
        // showing the same car is refreshed as well.
        for (const QString &car : std::as_const(plan.pending)) {
            if (card.cars.contains(car)) {
                shows = true;
                refreshed.append(car);
            }
        }
        if (shows)
            plan.steps[i] = TimeCardStep::Refresh;
    }
    // Cars that no eligible card shows stay pending for a later refresh.
    for (const QString &car : std::as_const(refreshed))
        plan.pending.removeAll(car);
    // The user is asked for a car only after choosing the menu item while no card could take part.
    plan.askCar = fromItem && !visited;
    return plan;
}

// From the menu, the rolling lap map is always shown while the other two toggle. Otherwise the
// rolling lap map stays as it is, and the others follow the saved value, hidden when there is
// none.
bool BestMapVisible(BestMap map, bool fromMenu, bool visible, std::optional<bool> savedVisible)
{
    if (map == BestMap::RollingLap)
        return fromMenu ? true : visible;
    return fromMenu ? !visible : savedVisible.value_or(false);
}

// The name serves both as the window's object name and as its section in the settings file, so
// changing it would lose the saved visibility.
QString BestMapName(BestMap map)
{
    switch (map) {
    case BestMap::Splits:
        return u"BestSplits"_s;
    case BestMap::Lap:
        return u"BestLap"_s;
    case BestMap::RollingLap:
        return u"BestRollingLap"_s;
    }
    return {};
}

WindowOpenCommands::WindowOpenCommands(TfrmMain &window, TemplateWindows &windows)
    : QObject(&window)
    , m_window(window)
    , m_windows(windows)
{
    // A name without a menu item is passed over, so the remaining commands are still connected.
    const auto onClick = [this](const QString &name, auto handler) {
        if (QAction *action = item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    onClick(u"mnuScoreboard"_s, [this] { OpenTimingWindow(); });
    onClick(u"mnuTimeCard"_s, [this] { DisplayTimeCard(TimeCardSender::TimeCard); });
    onClick(u"mnuCompare2Laps"_s, [this] { DisplayTimeCard(TimeCardSender::Compare2Laps); });
    onClick(u"mnuLapGraph"_s, [this] { mnuLapGraphClick(); });
    onClick(u"mnuAddGraph"_s, [this] { AddGraph(); });
    onClick(u"mnuAddMap"_s, [this] { AddMap(); });
    onClick(u"mnuFastestSplitsMap"_s, [this] { ShowBestMap(BestMap::Splits, true); });
    onClick(u"mnuBestRollingLapMap"_s, [this] { ShowBestMap(BestMap::RollingLap, true); });
    onClick(u"mnuBestLapMap"_s, [this] { ShowBestMap(BestMap::Lap, true); });
    onClick(u"mnuAddCustom"_s, [this] { AddCustom(); });
    onClick(u"mnuMapLegend"_s, [this] { showStartupWindow(u"frmLegend"_s); });
    onClick(u"mnuPostPitSettings"_s, [this] { showStartupWindow(u"frmPostPitCar"_s); });
    onClick(u"mnuConfig"_s, [this] { ConfigurationDialog(); });
    onClick(u"mnuTrackEditor"_s, [this] { ShowTrackEditor(); });
    onClick(u"mnuExcelExport"_s, [this] { showStartupWindow(u"frmExcelInterface"_s); });
    onClick(u"mnuQuickPrint"_s, [this] { showStartupWindow(u"frmQuickPrint"_s); });
    onClick(u"mnuImport"_s, [this] { Import(); });
    onClick(u"mnuTavrinBridge"_s, [this] { showStartupWindow(u"frmTavrinModule"_s); });
}

QAction *WindowOpenCommands::item(const QString &name) const
{
    return m_window.menus().item(name);
}

void WindowOpenCommands::showStartupWindow(const QString &formName)
{
    bringForward(m_window.startupWindow(formName)); // passed over when it does not exist
}

// Reuses the first timing window that is not visible, or makes one. The index decides the object
// name and the settings section, so a window in slot 2 is named "F7_2" and reads "TimingWindow_2",
// whether it is new or reused.
QWidget *WindowOpenCommands::OpenTimingWindow()
{
    if (!m_windows.hasFamily(WindowFamily::Scoreboard))
        return nullptr;
    // The new window takes the results columns from the settings file.
    m_window.frameCommands().SaveResultsColumns();

    std::vector<QPointer<QWidget>> &list = m_windows.list(WindowFamily::Scoreboard);
    std::vector<bool> visible;
    // A destroyed window leaves a null pointer in the list and counts as not visible, so its slot
    // is filled again.
    for (const QPointer<QWidget> &window : list)
        visible.push_back(window && window->isVisible());
    const int32_t index = ReusableWindowIndex(visible);
    QWidget *window = size_t(index) < list.size() ? list[size_t(index)].data() : nullptr;
    if (!window) {
        window = m_windows.create(WindowFamily::Scoreboard);
        if (!window)
            return nullptr;
        // A slot left by a destroyed window takes the new one; appending is right only when the
        // index is one past the end, because index and position must agree.
        if (size_t(index) < list.size())
            list[size_t(index)] = window;
        else
            list.emplace_back(window);
    }
    SetWindowTag(window, index);
    window->setObjectName(u"F7_"_s + QString::number(index));
    window->setFont(m_window.ui().sgdSessionResults->font());
    window->show();

    QString file = m_window.ProgramSettingsFileName();
    // With a session type checked in the menu, the settings come from the file that belongs to it
    // instead of the general one.
    if (QAction *checked = m_window.menus().checkedSessionType())
        file = TemplateFileFor(file, checked->objectName());
    const IniFile ini(file);
    m_windows.loadSettings(
        WindowFamily::Scoreboard, window, ini, u"TimingWindow_"_s + QString::number(index));
    return window;
}

// The lock covers both the test and the append, so a car cannot be entered twice by two threads at
// once.
void WindowOpenCommands::addPendingTimeCardCar(const QString &carNumber)
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    QStringList &pending = session.processor().LapChangedCars;
    if (!pending.contains(carNumber))
        pending.append(carNumber);
}

// The list is copied while the lock is held, and the caller can use the copy without it.
QStringList WindowOpenCommands::pendingTimeCardCars() const
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    return session.processor().LapChangedCars;
}

// Without a callback nothing happens. A failure while the card is made becomes an announcement and
// does not reach the caller.
void WindowOpenCommands::ShowTimeCard(const QString &carNumber)
{
    try {
        if (m_timeCards.showTimeCard)
            m_timeCards.showTimeCard(carNumber);
    } catch (const std::exception &) {
        m_window.AddAnnouncement(u"Error Adding TimeCard. Please try again"_s);
    }
}

void WindowOpenCommands::AddCarToCard(QWidget *card, const QString &carNumber)
{
    if (card && m_timeCards.addCarToCard)
        m_timeCards.addCarToCard(card, carNumber);
}

// Serves the comparison of two laps, the Time Card menu item and refreshes from elsewhere. The
// comparison works on the last card and returns early. The other two share one plan, but only the
// menu item may ask for a car number.
void WindowOpenCommands::DisplayTimeCard(TimeCardSender sender)
{
    const std::vector<TimeCardView *> cards
        = m_timeCards.windows ? m_timeCards.windows() : std::vector<TimeCardView *> {};
    const auto askAndShow = [this] {
        // Only the first entry of the comma-separated list is offered: "12, 34" gives "12".
        const QString teamCar = m_window.settings().TeamCars.section(u',', 0, 0).trimmed();
        // A cancelled box answers with the team car, as the default answer.
        const QString car
            = AskText({u"Time Card"_s, u"Car Number to Display"_s, teamCar}).value_or(teamCar);
        try {
            if (m_timeCards.showTimeCard)
                m_timeCards.showTimeCard(car);
        } catch (const std::exception &) {
            m_window.AddAnnouncement(u"Error Adding TimeCard. Please try again"_s);
        }
    };

    if (sender == TimeCardSender::Compare2Laps) {
        // A card is made only when there is none or the last one has no query yet. If that fails,
        // the comparison is given up.
        if (cards.empty() || !cards.back()->state().queryPrepared) {
            try {
                if (m_timeCards.showTimeCard)
                    m_timeCards.showTimeCard(u"X"_s);
            } catch (const std::exception &) {
                m_window.AddAnnouncement(u"Error Adding TimeCard. Please try again"_s);
                return;
            }
        }
        // The list is fetched again because showTimeCard may have added a card; the copy taken at
        // the start would not hold it.
        const std::vector<TimeCardView *> now
            = m_timeCards.windows ? m_timeCards.windows() : std::vector<TimeCardView *> {};
        if (!now.empty()) {
            // Live update is switched off before the laps are compared.
            now.back()->setLiveUpdate(false);
            now.back()->compare2Laps();
        }
        return;
    }

    const bool fromItem = sender == TimeCardSender::TimeCard;
    if (fromItem && cards.empty()) {
        askAndShow();
        return;
    }
    std::vector<TimeCardState> states;
    states.reserve(cards.size());
    // The steps of the plan use the same indexes as these states, so cards and states must stay in
    // the same order.
    for (TimeCardView *card : cards)
        states.push_back(card->state());
    // The decoder adds to the list under the model lock, on the parse worker too.
    LiveSession &session = m_window.session();
    QMutexLocker lock(&session.input().InputLock);
    QStringList &pending = session.processor().LapChangedCars;
    const TimeCardPlan plan = PlanTimeCardRefresh(states, &pending, fromItem);
    // Reading, planning and writing back happen under one lock; otherwise a car added by the
    // decoder in between would be overwritten and lost. The lock is released before the table is
    // built and the cards refresh, so the decoder need not wait for them.
    pending = plan.pending;
    lock.unlock();
    // The table comes before the cards' own refresh. An error is only logged, and the cards are
    // refreshed all the same.
    if (plan.buildTable) {
        try {
            m_window.session().buildTimeCardTable();
        } catch (const std::exception &error) {
            m_window.programLog().write(
                u"*** Create TimeCard table: "_s + QString::fromUtf8(error.what()));
        }
    }
    for (size_t i = 0; i < cards.size(); ++i) {
        if (plan.steps[i] == TimeCardStep::Refill)
            cards[i]->refreshTimeCard();
        else if (plan.steps[i] == TimeCardStep::Refresh)
            cards[i]->refresh();
    }
    if (plan.askCar)
        askAndShow();
}

// Climbs from the window through its parents and makes each tab page on the way visible and
// current, so a window inside nested tabs comes into view. The climb ends at the first top-level
// window, which is brought forward. The window must not be null.
void WindowOpenCommands::showDocked(QWidget *window)
{
    window->show();
    for (QWidget *parent = window->parentWidget(); parent; parent = parent->parentWidget()) {
        if (QTabWidget *tabs = TabsOfPage(parent)) {
            tabs->setTabVisible(tabs->indexOf(parent), true);
            tabs->setCurrentWidget(parent);
        }
        if (parent == m_window.ui().tabDefault)
            m_window.ui().pgMaster->setCurrentWidget(parent);
        if (parent->isWindow()) {
            bringForward(parent);
            break;
        }
    }
}

// A floating graph is toggled by the menu item, while a docked one is only shown and never hidden
// by it.
void WindowOpenCommands::mnuLapGraphClick()
{
    QWidget *graph = m_window.startupWindow(u"frmLapChartGraph"_s);
    if (!graph)
        return;
    if (graph->isWindow())
        graph->setVisible(!graph->isVisible());
    else
        showDocked(graph);
}

QWidget *WindowOpenCommands::AddGraph()
{
    // A callback, when set, replaces the whole method, including the entry in the list and the
    // tag.
    if (m_addGraph)
        return m_addGraph();
    QWidget *window = m_windows.create(WindowFamily::Graph);
    if (!window)
        return nullptr;
    std::vector<QPointer<QWidget>> &list = m_windows.list(WindowFamily::Graph);
    // A name that the window already has is kept; a free one is sought only for a window without
    // any.
    if (window->objectName().isEmpty())
        window->setObjectName(m_windows.freeInstanceName(u"frmGraphAnalysis"_s));
    // The tag is the list's size before the append, so the first graph gets 0. Unlike
    // OpenTimingWindow, this does not look for a hidden window to reuse.
    SetWindowTag(window, int32_t(list.size()));
    list.emplace_back(window);
    window->show();
    return window;
}

// Follows the same steps as AddGraph, with the map family and its own callback.
QWidget *WindowOpenCommands::AddMap()
{
    if (m_addMap)
        return m_addMap();
    QWidget *window = m_windows.create(WindowFamily::Map);
    if (!window)
        return nullptr;
    std::vector<QPointer<QWidget>> &list = m_windows.list(WindowFamily::Map);
    if (window->objectName().isEmpty())
        window->setObjectName(m_windows.freeInstanceName(u"frmCarTracker"_s));
    SetWindowTag(window, int32_t(list.size()));
    list.emplace_back(window);
    window->show();
    return window;
}

// Takes a new index on each call, and that index also names the settings section: the first clock
// reads "Clock_0". The settings are loaded after the window has been shown.
QWidget *WindowOpenCommands::AddCustom()
{
    QWidget *window = m_windows.create(WindowFamily::Clock);
    if (!window)
        return nullptr;
    std::vector<QPointer<QWidget>> &list = m_windows.list(WindowFamily::Clock);
    const int32_t index = int32_t(list.size());
    list.emplace_back(window);
    SetWindowTag(window, index);
    window->show();
    const IniFile ini(m_window.ProgramSettingsFileName());
    m_windows.loadSettings(WindowFamily::Clock, window, ini, u"Clock_"_s + QString::number(index));
    return window;
}

// Null until ShowBestMap has made the map, and again after the map is destroyed.
QWidget *WindowOpenCommands::bestMap(BestMap map) const
{
    return m_bestMaps[int(map)];
}

QWidget *WindowOpenCommands::ShowBestMap(BestMap map, bool fromMenu)
{
    // The reference stores a new map in its slot. As the slot is a guarded pointer, a destroyed
    // map reads as null and is made again on the next call.
    QPointer<QWidget> &window = m_bestMaps[int(map)];
    if (!window) {
        if (!m_bestMapFactory)
            return nullptr;
        window = m_bestMapFactory(&m_window, map);
        if (!window)
            return nullptr;
        window->setObjectName(BestMapName(map));
        // The lap map is hidden first, because the menu toggles it: a map that came visible from
        // the factory would otherwise vanish on the first click.
        if (map == BestMap::Lap)
            window->hide();
    }
    // A docked map is always shown; neither the toggle nor the saved visibility applies to it.
    if (!window->isWindow()) {
        showDocked(window);
        return window;
    }
    std::optional<bool> saved;
    // The saved value is read only when the call does not come from the menu, since the menu
    // ignores it.
    if (!fromMenu) {
        const IniFile ini(m_window.ProgramSettingsFileName());
        saved = ini.readBool(BestMapName(map), u"Visible"_s, false);
    }
    window->setVisible(BestMapVisible(map, fromMenu, window->isVisible(), saved));
    return window;
}

// The fields are filled on each call, so the window shows the present folders and connection. A
// missing edit field is passed over, and without an input thread the address and port keep their
// text.
void WindowOpenCommands::ConfigurationDialog()
{
    QWidget *setup = m_window.startupWindow(u"frmSetup"_s);
    if (!setup)
        return;
    const auto setText = [setup](const QString &name, const QString &text) {
        if (auto *edit = setup->findChild<QLineEdit *>(name))
            edit->setText(text);
    };
    setText(u"edtLogPath"_s, m_window.LogFolder());
    setText(u"edtDatabasePath"_s, m_window.DatabaseFolder());
    if (TInputThread *intake = m_window.session().inputThread()) {
        setText(u"edtAddress"_s, intake->socketAddr());
        setText(u"edtPort"_s, intake->socketPort());
    }
    bringForward(setup);
}

void WindowOpenCommands::ShowTrackEditor()
{
    QWidget *setup = m_window.startupWindow(u"frmSetup"_s);
    if (!setup)
        return;
    if (auto *page = setup->findChild<QWidget *>(u"tabTrackEditor"_s)) {
        // If the page is not in a tab widget, the set-up window still opens, on the page it last
        // showed.
        if (QTabWidget *tabs = TabsOfPage(page))
            tabs->setCurrentWidget(page); // the page's own show handling runs
    }
    bringForward(setup);
}

// Stops drawing and parsing, runs the importer, then puts both back as they were. The two states
// must be noted before anything is stopped, or a timer that was off beforehand could not be told
// from one stopped here.
void WindowOpenCommands::Import()
{
    QWidget *importer = m_window.startupWindow(u"frmCSVImporter"_s);
    if (!importer)
        return;
    DisplayRefresh *display = m_window.displayRefresh();
    const bool displayRunning = display && display->displayTimer().isActive();
    const bool parseRunning = m_window.tmrProcessInput().enabled();
    if (display)
        display->displayTimer().stop();
    // A modal dialog runs its own event loop, in which a timer left active would go on firing
    // during the import.
    m_window.tmrProcessInput().setEnabled(false);
    // The primary map, a window of the track-map library, which this one knows only by name.
    QWidget *map = m_window.findChild<QWidget *>(u"frmCarTracker"_s);
    // The call goes by method name, so renaming the method would still compile but no longer reach
    // it. The direct connection makes the map stop before the importer opens.
    if (map)
        QMetaObject::invokeMethod(map, "StopDisplay", Qt::DirectConnection);
    QMetaObject::invokeMethod(importer, "SetOpenDialogFolder", Qt::DirectConnection,
        Q_ARG(QString, m_window.settings().PlaybackPath));
    // exec() returns only when the dialog is closed, so the steps below wait for the end of the
    // import.
    if (auto *dialog = qobject_cast<QDialog *>(importer))
        dialog->exec();
    else
        bringForward(importer);
    // The import may have changed the track: the map lays itself out again and goes on drawing.
    if (map)
        QMetaObject::invokeMethod(map, "FormResize", Qt::DirectConnection, Q_ARG(QObject *, map));
    // The earlier state is restored, not simply switched on: parsing that was off before the
    // import stays off, and the same holds for the display.
    m_window.tmrProcessInput().setEnabled(parseRunning);
    if (display && displayRunning)
        display->start();
}

} // namespace vantrel

#include "moc_windowopencommands.cpp"
