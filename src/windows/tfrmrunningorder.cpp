/*
 * Shows a live running order in a grid: m_state works out the order as table cells, and the code
 * here feeds it settings and menu ticks and puts the result on screen. A refresh, a freeze or a
 * change of leader is a step passed to run, which executes it under the session's InputLock,
 * copies and styles the cells, then updates ticks, timer and grid once the lock is released.
 * Column titles and widths belong to m_state; UpdateTitles, loadOwnKeys and a user's drag store
 * them through setColumns, and showState applies them to the grid.
 */
#include "windows/tfrmrunningorder.h"

#include "analysis/runningorder/runningordertitles.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <exception>
#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// These texts are the keys in the window's section of the settings file, shared by loadOwnKeys and
// saveOwnKeys. Changing one makes values already saved under it unreadable, and the default is
// used instead.
const QString GapThresholdKey = u"GapThreshold"_s; // default 0
const QString CautionGapThresholdKey = u"CautionGapThreshold"_s; // default 0
const QString PassAroundColorKey = u"PassAroundColor"_s; // default 255
const QString DisplayPrecisionKey = u"DisplayPrecision"_s; // default the current value

// Decimals the time texts can take; a settings file or an answer beyond them is not used.
constexpr int32_t MaxDisplayPrecision = 9;

// One row of the popup table. The texts are UTF-16 literals so that the table can be constexpr;
// buildMenu turns them into QString when it creates the items.
struct MenuEntry
{
    const char16_t *name;
    const char16_t *caption;
    // Key sequence as text, handed to setItemKeys; an empty text stands for an item without keys.
    const char16_t *keys;
    bool checkable;
    bool checked;
    // The first entry to name a submenu becomes its heading, and later entries with the same name
    // go inside it. So mnuHighlightLL opens "HighlightLL", and mnuHighlightLDCautionOnly is placed
    // in it.
    const char16_t *submenu; // the item heads this submenu's items (nullptr: a plain item)
};

// The popup in its order; "-" stands for a separator. Items the frame makes are taken over
// under these names.
constexpr MenuEntry MenuEntries[] = {
    {u"mnuClearFreeze", u"Clear Freeze", u"Alt+C", false, false, nullptr},
    {u"mnuFreezeField", u"Freeze Field", u"Alt+F", false, false, nullptr},
    {u"mnuUndo", u"Undo", u"Ctrl+Z", false, false, nullptr},
    {u"mnuBlendLine", u"BlendLine", u"Alt+B", true, false, nullptr},
    {u"mnuPause", u"Pause", u"Alt+P", true, false, nullptr},
    {u"mnuRestart", u"Restart", u"Alt+R", true, false, nullptr},
    {u"mnuStartGrid", u"Start Grid", u"Alt+S", true, false, nullptr},
    {u"mnuSetLeader", u"Set Leader", u"Ctrl+L", false, false, nullptr},
    {u"mnuShowDetails", u"Show Details", u"Alt+D", true, true, nullptr},
    {u"mnuShowSpeed", u"- Show Speed", u"", true, false, nullptr},
    {u"mnuGap2Us", u"Gap2Us", u"Alt+G", true, false, nullptr},
    {u"mnuGapPrecision", u"- Gap Precision", u"", false, false, nullptr},
    {u"mnuShowDriver", u"Driver Name", u"Alt+N", true, false, nullptr},
    {u"mnuShowLastName", u"- Last Name Only", u"", true, false, nullptr},
    {u"mnuHighlightGap", u"Highlight Gap", u"", true, false, nullptr},
    {u"mnuHighlightLeadLap", u"Highlight Lead Lap", u"", true, false, nullptr},
    {u"mnuHighlightPassAround", u"Highlight Pass Around", u"", true, true, nullptr},
    {u"mnuPassAroundColor", u"> Pass Around Color", u"", false, false, nullptr},
    {u"mnuHighlightLL", u"> Highlight ", u"", false, false, u"HighlightLL"},
    {u"mnuHighlightLDCautionOnly", u"Caution Only", u"", true, true, u"HighlightLL"},
    {u"mnuHighlightLDTeamClassOnly", u"Team Class Only", u"", true, false, u"HighlightLL"},
    {u"mnuLapDownAFTERCaution", u"Lap Down AFTER Caution", u"", true, false, nullptr},
    {u"mnuLiveRank", u"Live Rank", u"Alt+L", true, true, nullptr},
    {u"mnuShadedRows", u"Shaded  Rows", u"", true, true, nullptr},
    {u"mnuHideInactive", u"Hide Inactive", u"", true, true, nullptr},
    {u"mnuAutoFreezeField", u"Auto Freeze On FCY", u"", true, false, nullptr},
    {u"mnuShowLastCaronLap", u"Show Last Car on Lap", u"", true, false, nullptr},
    {u"mnuPostPitCar", u"Post Pit Car", u"", true, false, nullptr},
    {u"mnuHighlightLSP", u"Highlight Laps Since Pit", u"", true, false, nullptr},
    {u"mnuLSPThresholds", u"LSP Thresholds", u"", false, false, nullptr},
    {u"mnuHighlightTeamCars", u"Highlight Team Cars", u"", true, false, nullptr},
    {u"mnuHideColumn", u"Hide Column", u"", false, false, nullptr},
    {u"-", u"", u"", false, false, nullptr},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"Alt+X", true, false, nullptr},
    {u"mnuIncludeClassLeaders", u"Include Class Leaders", u"", true, false, nullptr},
    {u"mnuClasses", u"Classes", u"", true, false, u"Classes"},
    {u"mnuAllClasses", u"All", u"", true, false, u"Classes"},
    {u"mnuHighlightTeamClassLeaderOnly", u"Highlight Team Class Leader Only", u"", true, false,
        nullptr},
    {u"mnuExcludeEmergencyCars", u"Exclude Emergency (E) Cars", u"", true, false, nullptr},
    {u"-", u"", u"", false, false, nullptr},
    {u"mnuFont", u"Font", u"", false, false, nullptr},
    {u"mnuTimedRefreshes", u"Refresh Rate", u"", false, false, nullptr},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false, false, nullptr},
    {u"mnuPrint", u"Print", u"Ctrl+P", false, false, nullptr},
    {u"mnuClose", u"Close", u"F9", false, false, nullptr},
    {u"mnuRefresh", u"Refresh", u"F5", false, false, nullptr},
    {u"mnuResetColumns", u"Reset Columns", u"", false, false, nullptr},
    {u"mnuSaveLayout", u"Save Layout", u"", false, false, nullptr},
    {u"mnuCopyDatatoClipboard", u"Copy Data to Clipboard", u"Ctrl+C", false, false, nullptr},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"Ctrl+Shift+C", false, false,
        nullptr},
    {u"mnuDocktoMain", u"Dock to Main", u"", true, false, nullptr},
    {u"mnuDocktoResults", u"Dock to Results", u"", true, false, nullptr},
    {u"mnuOpenOnCaution", u"Open On Caution", u"", true, true, nullptr},
};

// The frame's own items and the names they go by in this window.
constexpr FrameItemName FrameItems[] = {
    {u"mnuSetFont", u"mnuFont"},
    {u"mnuCopytoClipboard", u"mnuCopyDatatoClipboard"},
    {u"mnuCopyGraphicToClipboard", u"mnuCopyImageToClipboard"},
    {u"mnuSaveCSV", u"mnuSaveCSV"},
    {u"mnuPrint", u"mnuPrint"},
    {u"mnuClose", u"mnuClose"},
    {u"mnuRefresh", u"mnuRefresh"},
};

// The items whose click runs toggleMenuItem.
constexpr const char16_t *RunningOrderToggleItems[] = {u"mnuBlendLine", u"mnuRestart", u"mnuStartGrid",
    u"mnuShowDetails", u"mnuGap2Us", u"mnuShowDriver", u"mnuHighlightLeadLap",
    u"mnuHighlightPassAround", u"mnuLapDownAFTERCaution", u"mnuLiveRank", u"mnuShadedRows",
    u"mnuHideInactive", u"mnuExcludeOtherClasses", u"mnuIncludeClassLeaders", u"mnuAllClasses",
    u"mnuExcludeEmergencyCars"};

// A free function because its result goes to the base class constructor, which runs before the
// members of TfrmRunningOrder exist.
AnalysisWindowTraits runningOrderTraits()
{
    AnalysisWindowTraits t;
    t.formName = u"frmRunningOrder"_s;
    t.caption = u"Running Order"_s;
    t.designSize = QSize(349, 349);
    t.closeShortcut = u"F9"_s;
    t.close = CloseRule::CloseForm;
    t.imageCopyCaption = u"Copy Image To Clipboard"_s;
    t.fontCaption = u"Font"_s;
    t.clampToDesktop = true;
    t.recordPositionAtCreate = false;
    t.sizeKeysWhenDocked = true;
    t.saveOnHide = true;
    t.mainFormSites = true;
    t.viewSessionTitle = true;
    t.aliasesInCopy = false;
    t.carNumberColumn = -1; // a double click hides a car here
    return t;
}

} // namespace

// The popup is built before anything reads a tick, since checked and checks look the items up by
// name. An instance registers itself as the session's refresh target only when mainInstance is
// true, so a second window does not take over the updates of the first.
TfrmRunningOrder::TfrmRunningOrder(TfrmMain &main, QWidget *parent, bool mainInstance)
    : AnalysisWindow(main, runningOrderTraits(), parent)
    , m_mainInstance(mainInstance)
{
    m_tmrUpdate = new QTimer(this);
    m_tmrUpdate->setObjectName(u"tmrUpdate"_s);
    connect(m_tmrUpdate, &QTimer::timeout, this, &TfrmRunningOrder::TimedRefresh);
    buildMenu();

    // The double click hides a car instead of opening its time card.
    SetUpMonitorGrid(
        this, grid(),
        [this](int column, int row) {
            // The cell is stored first because HideCar takes no arguments and has to find the car
            // through the clicked cell.
            setClickedCell(column, row);
            HideCar();
        },
        [this](int from, int to) { columnMoved(from, to); },
        [this](int column, int width) {
            // A width the user drags is the column's width from now on.
            if (m_showing || column < 0 || column >= int(m_state.widths().size()))
                return;
            // setColumns takes the complete list, so the widths are copied, the dragged one is
            // replaced and the titles are passed back unchanged. The check above drops resizes
            // made while m_showing is set, and columns m_state has no width for.
            std::vector<int32_t> widths = m_state.widths();
            widths[size_t(column)] = width;
            m_state.setColumns(titles(), widths);
        });

    // Lets m_state ask for new titles and widths without knowing the grid or its font; false keeps
    // the present titles as the starting point instead of resetting them.
    m_state.UpdateTitles = [this] { UpdateTitles(false); };
    if (m_mainInstance) {
        m_main.session().windowRefresh().targets().frmRunningOrder = this;
        m_sessionAlive = m_main.displayRefresh();
    }
}

TfrmRunningOrder::~TfrmRunningOrder()
{
    m_tmrUpdate->stop();
    // At the program's end the main window's session is gone before its child windows; its
    // display refresh goes before the session, so while that lives the session does too.
    if (!m_mainInstance || !m_sessionAlive)
        return;
    // The slot is cleared only while it still points here, because another instance may have
    // registered since. Left in place, it would point to a destroyed window.
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    if (targets.frmRunningOrder == this)
        targets.frmRunningOrder = nullptr;
}

// One hook shared by all instances. The function's static is created on first use, so it can be
// set before any window exists. It starts empty, and calling an empty std::function throws, so
// test it before a call.
std::function<void()> &TfrmRunningOrder::setupPage()
{
    static std::function<void()> hook;
    return hook;
}

void TfrmRunningOrder::setSetupPageHook(std::function<void()> hook)
{
    setupPage() = std::move(hook);
}

// Reports 0 for a stopped timer, the same value with which applyInterval stops it. That lets run
// pass the interval through m_state and back without changing it when the step leaves it alone.
int TfrmRunningOrder::updateInterval() const
{
    return m_tmrUpdate->isActive() ? m_tmrUpdate->interval() : 0;
}

// Records the crossing under InputLock, the lock run holds while a step works on m_state, so the
// two cannot overlap. Nothing is drawn here; the grid is filled again at the next run.
void TfrmRunningOrder::startFinishCrossing(int32_t carIndex)
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    m_state.AddStartFinishCrossing(session.model(), carIndex);
}

void TfrmRunningOrder::blendLineCrossing(int32_t carIndex)
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    m_state.AddBlendLineCrossing(session.model(), carIndex);
}

// Walks MenuEntries in order, reusing the frame's actions where takeFrameItems returned one under
// that name and creating the others. Handlers are connected after the loop, when every item they
// look up exists.
void TfrmRunningOrder::buildMenu()
{
    QMenu *menu = popupMenu();
    const std::map<QString, QAction *> frame = takeFrameItems(FrameItems);
    std::map<QString, QMenu *> submenus;
    for (const MenuEntry &entry : MenuEntries) {
        const QString name = QString::fromUtf16(entry.name);
        if (name == u"-"_s) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (const auto found = frame.find(name); found != frame.end()) {
            // The action itself is kept, with the frame's handlers still connected; only its
            // caption, place, check state and keys come from the table.
            action = found->second;
            action->setText(QString::fromUtf16(entry.caption));
            menu->addAction(action);
        } else {
            const QString group = entry.submenu ? QString::fromUtf16(entry.submenu) : QString();
            QMenu *parentMenu = menu;
            if (!group.isEmpty() && submenus.count(group)) {
                parentMenu = submenus[group];
            } else if (!group.isEmpty()) {
                auto *sub = new QMenu(QString::fromUtf16(entry.caption), menu);
                submenus[group] = sub;
                // A submenu is represented in its parent by its menuAction, so that action gets
                // the entry's name. Hiding the item mnuClasses therefore hides the whole submenu.
                action = sub->menuAction();
                menu->addAction(action);
            }
            if (!action)
                action = parentMenu->addAction(QString::fromUtf16(entry.caption));
            action->setObjectName(name);
        }
        action->setCheckable(entry.checkable);
        // setChecked does not emit triggered, so setting the initial ticks runs none of the
        // commands.
        action->setChecked(entry.checked);
        setItemKeys(action, QString::fromUtf16(entry.keys));
    }
    item(u"mnuHighlightLeadLap"_s)->setToolTip(u"Highlight cars on the Lead Lap"_s);
    item(u"mnuLiveRank"_s)->setToolTip(u"Rank updated at each timeline"_s);
    item(u"mnuLapDownAFTERCaution"_s)->setEnabled(false);
    // Hidden again each time the popup opens, so it stays out of sight even if something made it
    // visible in between.
    connect(menu, &QMenu::aboutToShow, this, [this] { item(u"mnuClasses"_s)->setVisible(false); });

    // Checkable items outside this list, such as mnuPause or mnuShowSpeed, get no toggle handler
    // here; checks() reads their ticks at the next run.
    for (const char16_t *name : RunningOrderToggleItems) {
        QAction *action = item(QString::fromUtf16(name));
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    // The handlers connected this way take no arguments, so the checked flag that triggered
    // carries is dropped.
    const auto command = [this](const QString &name, void (TfrmRunningOrder::*handler)()) {
        connect(item(name), &QAction::triggered, this, handler);
    };
    // Refresh is this window's own command, not the frame's.
    disconnect(item(u"mnuRefresh"_s), &QAction::triggered, this, nullptr);
    // Must stay after the disconnect above, which removes every connection from this action's
    // triggered signal to this window. In the other order, this connection would be removed as
    // well.
    command(u"mnuRefresh"_s, &TfrmRunningOrder::RefreshCommand);
    command(u"mnuClearFreeze"_s, &TfrmRunningOrder::ClearFreeze);
    command(u"mnuUndo"_s, &TfrmRunningOrder::Undo);
    command(u"mnuGapPrecision"_s, &TfrmRunningOrder::GapPrecision);
    command(u"mnuHighlightGap"_s, &TfrmRunningOrder::HighlightGap);
    command(u"mnuPassAroundColor"_s, &TfrmRunningOrder::PassAroundColor);
    command(u"mnuHideColumn"_s, &TfrmRunningOrder::HideColumn);
    command(u"mnuTimedRefreshes"_s, &TfrmRunningOrder::RefreshRate);
    command(u"mnuSaveLayout"_s, &TfrmRunningOrder::SaveGridLayout);
    // UpdateTitles changes only the titles and widths in m_state. The empty step makes run copy,
    // style and show the cells with them, without computing a new order.
    connect(item(u"mnuResetColumns"_s), &QAction::triggered, this, [this] {
        UpdateTitles(true);
        run([](const SessionModel &) {});
    });
    connect(item(u"mnuFreezeField"_s), &QAction::triggered, this,
        [this] { run([this](const SessionModel &) { m_state.ResetFreeze(); }); });
    connect(item(u"mnuSetLeader"_s), &QAction::triggered, this, [this] {
        // The suggestion comes from the cell last clicked, which eventFilter has stored by the
        // time the menu command runs.
        const QString offered = m_state.SetLeaderDefault(m_clickedCol, m_clickedRow);
        // A cancelled box answers with the car it offered.
        const QString answer
            = AskText({u"Select Leader"_s, u"Enter Car Number of Leader"_s, offered})
                  .value_or(offered);
        // Capturing the answer by reference is fine because run calls the step before it returns.
        // The question is asked before run, so InputLock is not held while the box waits for the
        // user.
        run([this, &answer](const SessionModel &model) { m_state.SetLeader(model, answer); });
    });
    // Both items share one handler, which gets the action to tell which of the two was clicked.
    for (const QString &name : {u"mnuDocktoMain"_s, u"mnuDocktoResults"_s}) {
        QAction *action = item(name);
        connect(action, &QAction::triggered, this, [this, action] { DocktoMain(action); });
    }
}

// A name without an item counts as not ticked, so callers need no null test.
bool TfrmRunningOrder::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Sets a tick without any signal, so writing a state back to the menu does not start the command
// that belongs to the item.
void TfrmRunningOrder::check(const QString &name, bool on)
{
    if (QAction *action = item(name)) {
        const QSignalBlocker block(action);
        action->setChecked(on);
    }
}

// A snapshot of the ticks, taken by run before each step. The step works on this copy in
// m_state.Checks and may change it; run then writes BlendLine, StartGrid and Restart back to the
// menu.
RunningOrderChecks TfrmRunningOrder::checks() const
{
    RunningOrderChecks c;
    c.Pause = checked(u"mnuPause"_s);
    c.BlendLine = checked(u"mnuBlendLine"_s);
    c.StartGrid = checked(u"mnuStartGrid"_s);
    c.Restart = checked(u"mnuRestart"_s);
    c.HideInactive = checked(u"mnuHideInactive"_s);
    c.ExcludeEmergencyCars = checked(u"mnuExcludeEmergencyCars"_s);
    c.ShowLastName = checked(u"mnuShowLastName"_s);
    c.ShowSpeed = checked(u"mnuShowSpeed"_s);
    c.LiveRank = checked(u"mnuLiveRank"_s);
    c.ShowLastCaronLap = checked(u"mnuShowLastCaronLap"_s);
    c.PostPitCar = checked(u"mnuPostPitCar"_s);
    c.Gap2Us = checked(u"mnuGap2Us"_s);
    return c;
}

// Reads the model directly and takes no lock of its own, so the caller must hold InputLock, as run
// does.
RunningOrderDrawOptions TfrmRunningOrder::drawOptions(const SessionModel &model) const
{
    const ProgramSettings &settings = m_main.settings();
    RunningOrderDrawOptions o;
    o.Window = m_windowColor;
    o.Text = Colors::Black;
    o.TeamCarColor = settings.Colors.TeamCar;
    o.HighlightColor = settings.Colors.Highlight;
    o.RowsToShade = settings.RowsToShade;
    o.TeamCarNumber = model.TeamCarInfo.Number;
    o.TeamCars = settings.TeamCars;
    o.HighlightTeamCars = checked(u"mnuHighlightTeamCars"_s);
    o.HighlightLeadLap = checked(u"mnuHighlightLeadLap"_s);
    o.ShadedRows = checked(u"mnuShadedRows"_s);
    o.Race = model.ViewSessionInfo.RunType == u"R"_s;
    return o;
}

TColor TfrmRunningOrder::titleColor() const
{
    // Painted titles take the title colour; the grid's own fixed colour shows only while the
    // live order is empty, and tells a freeze, a blend and a frozen order apart.
    const TColor title = m_main.settings().Colors.Title;
    if (!m_state.LiveOrder.isEmpty())
        return title;
    if (m_state.FreezeLap >= 0 && m_state.FreezeLine >= 0)
        return Colors::Silver;
    if (!m_state.FrozenOrder.isEmpty())
        return checked(u"mnuBlendLine"_s) ? Colors::Aqua : Colors::Yellow;
    return title;
}

// Carries out one step on m_state and shows the result. Inputs are copied in first, then the step
// and the styling run under InputLock because both read the model. Ticks, timer and grid follow
// after the lock is released, so painting work does not hold up others waiting for it.
void TfrmRunningOrder::run(const std::function<void(const SessionModel &model)> &step)
{
    const ProgramSettings &settings = m_main.settings();
    m_state.Settings.DisplayDigits = settings.ResultsDigits;
    m_state.Settings.PitStopTime = settings.PitStopTime;
    m_state.Settings.FuelFlowRate = settings.FuelFlowRate;
    // Measured here because the width depends on the grid's font, which m_state does not know.
    m_state.Gap2UsWidth = sampleWidth(u"000.0000"_s);
    m_state.Visible = isVisible();
    m_state.Docked = docked();
    // Handed over so the step can change the timer; applyInterval below puts the value into
    // effect.
    m_state.UpdateInterval = updateInterval();
    CellTable cells;
    bool failed = false;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        m_state.Checks = checks();
        try {
            step(model);
        } catch (const std::exception &) {
            // A std::exception ends the step but not the refresh: the cells as they stand are
            // still shown. Filling is reset because the step may have been cut off before clearing
            // it, and the error title is set at the end.
            failed = true;
            m_state.Filling = false;
        }
        // A copy, so that styling leaves the cells in m_state untouched and the grid can be filled
        // after the lock is released.
        cells = m_state.cells();
        StyleRunningOrderCells(cells, m_state.LiveOrder, model, drawOptions(model), titleColor());
    }
    // A freeze, a start and a restart uncheck the others.
    check(u"mnuBlendLine"_s, m_state.Checks.BlendLine);
    check(u"mnuStartGrid"_s, m_state.Checks.StartGrid);
    check(u"mnuRestart"_s, m_state.Checks.Restart);
    applyInterval(m_state.UpdateInterval);
    showState(std::move(cells));
    if (failed)
        m_main.setWindowTitle(u"Error updating field"_s);
}

// Zero or less stops the timer, and anything else is the period in milliseconds.
void TfrmRunningOrder::applyInterval(int32_t interval)
{
    if (interval <= 0) {
        m_tmrUpdate->stop();
        m_tmrUpdate->setInterval(0);
        return;
    }
    // Starting a running QTimer begins its wait again, so it is left alone when the interval is
    // unchanged. Otherwise a run 900 ms into a 1000 ms wait would delay the next refresh to 1900
    // ms.
    if (!m_tmrUpdate->isActive() || m_tmrUpdate->interval() != interval)
        m_tmrUpdate->start(interval);
}

// Puts cells, widths, caption and colour on screen. The cells must be in the grid model before
// widenToTexts, which measures the texts it finds there.
void TfrmRunningOrder::showState(CellTable cells)
{
    // Setting column widths makes the header report resizes; while this flag is set, the width
    // callback from the constructor ignores them.
    m_showing = true;
    gridModel()->setCells(std::move(cells));
    widenToTexts();
    QTableView *view = grid();
    // Fetched after widenToTexts, which may have stored wider columns.
    const std::vector<int32_t> &widths = m_state.widths();
    for (int column = 0; column < int(widths.size()); ++column) {
        const int32_t width = widths[size_t(column)];
        // A width of 0 or less is how m_state marks a hidden column. No width is set for it, only
        // the hidden flag.
        view->setColumnHidden(column, width <= 0);
        if (width > 0)
            view->setColumnWidth(column, width);
    }
    m_showing = false;
    setWindowTitle(m_state.Caption);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_windowColor));
    setPalette(palette);
}

void TfrmRunningOrder::widenToTexts()
{
    // The widths come from sample texts; a longer text (a gap on track of over a minute, more
    // gap digits) widens its shown column instead of being cut. Columns never narrow here.
    std::vector<int32_t> widths = m_state.widths();
    const GridTableModel *model = gridModel();
    bool widened = false;
    for (int column = 0; column < int(widths.size()) && column < model->columnCount(); ++column) {
        // Hidden columns are skipped; widening one would make its width positive and bring it into
        // view.
        if (widths[size_t(column)] <= 0)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            // A column 40 wide whose longest text needs 52 ends up at 52. Each cell is compared
            // with the width reached so far, so the largest need wins.
            const int32_t need = sampleWidth(model->index(row, column).data().toString());
            if (need > widths[size_t(column)]) {
                widths[size_t(column)] = need;
                widened = true;
            }
        }
    }
    if (!widened)
        return;
    // Reached only when some column grew, so an ordinary refresh does not resize the window.
    m_state.setColumns(titles(), widths);
    fitWidth();
}

// A full recalculation. The window colour is the one left by FreezeAtCrossing if there is one,
// otherwise the application colour, so a window frozen in a colour keeps it through later
// refreshes.
void TfrmRunningOrder::compute()
{
    m_windowColor = m_fixedColour.value_or(m_main.settings().Colors.Application);
    m_state.Filling = false;
    run([this](const SessionModel &model) { m_state.RefreshRunningOrder(model); });
}

// Freezes the order at a line crossing and returns a copy of the frozen order. The colour is kept
// in m_fixedColour for later calls of compute, and the start grid and blend line ticks are cleared
// before run takes its snapshot of the ticks.
TRunningOrderArray TfrmRunningOrder::FreezeAtCrossing(const TLineCrossings &group,
    int64_t elapsed, int32_t lapIndex, int32_t lineIndex, TColor colour)
{
    m_fixedColour = colour;
    m_windowColor = colour;
    check(u"mnuStartGrid"_s, false);
    check(u"mnuBlendLine"_s, false);
    run([&](const SessionModel &model) {
        m_state.FreezeAtCrossing(model, group, elapsed, lapIndex, lineIndex);
    });
    // Set after run, which applies the interval from m_state and would overwrite an earlier
    // setting. From now on TimedRefresh fires every second, and the next run reads the 1000 back
    // from the timer.
    applyInterval(1000);
    // The lock is taken again because run has released its own. The copy is made under it, so the
    // caller gets an order that later steps do not touch.
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_state.FrozenOrder.copy();
}

void TfrmRunningOrder::TimedRefresh()
{
    // FollowFreeze comes first so that the refresh works with the freeze as it has just been
    // brought up to date; both run under one lock, on the same model.
    run([this](const SessionModel &model) {
        m_state.FollowFreeze(model);
        m_state.RefreshRunningOrder(model);
    });
}

// A text that measures 50 pixels gives a column of 59.
int32_t TfrmRunningOrder::sampleWidth(const QString &sample) const
{
    // The sample and 5 pixels, plus the 4 pixels a cell's painting reaches left of its column,
    // so the cell delegate's margins leave the sample whole.
    return QFontMetrics(grid()->font()).horizontalAdvance(sample) + 5 + 4;
}

// Taken from the cells in m_state, not from the grid, whose model may still hold the previous
// columns.
QStringList TfrmRunningOrder::titles() const
{
    QStringList list;
    for (int32_t c = 0; c < m_state.cells().columnCount(); ++c)
        list.append(m_state.cells().title(c).Text);
    return list;
}

// Holds the lock only for this one read and returns a plain bool, so the caller keeps no reference
// into the model.
bool TfrmRunningOrder::teamCarSet()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return !m_main.session().model().TeamCarInfo.Number.isEmpty();
}

// Rebuilds titles and widths from the fields file, the menu ticks and whether a team car is set,
// and stores them in m_state. The grid does not change here beyond the window's width; callers
// follow with run, showState or FormShow.
void TfrmRunningOrder::UpdateTitles(bool reset)
{
    const RunningOrderTitlesRead read
        = RunningOrderTitlesFromFile(DataFolder(), titles(), reset, QDate::currentDate());
    QStringList newTitles = read.titles;
    std::vector<int32_t> widths = m_state.widths();
    RunningOrderTitleOptions options;
    options.FrozenOrder = !m_state.FrozenOrder.isEmpty();
    options.ShowDetails = checked(u"mnuShowDetails"_s);
    options.Gap2Us = checked(u"mnuGap2Us"_s);
    options.TeamCarSet = teamCarSet();
    options.DriverName = checked(u"mnuShowDriver"_s);
    // Widths are measured through the callback, so they follow the grid's current font.
    RunningOrderTitleWidths(
        newTitles, widths, options, [this](const QString &sample) { return sampleWidth(sample); });
    m_state.setColumns(newTitles, widths);
    if (!read.keepFile)
        WriteRunningOrderFields(RunningOrderFieldsFile(DataFolder()), newTitles);
    fitWidth();
}

// With a frame of 1, a scroll bar of 17 and columns of 40 and 60, the width is 2 + 17 + 41 + 61 =
// 121.
void TfrmRunningOrder::fitWidth()
{
    int width = 2 * grid()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const int32_t column : m_state.widths())
        width += column + 1; // each column and its grid line
    // Docked on the main window's right side, the splitter gives the window its width; in a
    // page or the results panel the site's layout does.
    DockManager &docking = m_main.docking();
    if (docking.siteOf(this) == DockSite::frmMain)
        docking.setRightSideWidth(width);
    else if (!docked())
        resize(width, height());
}

void TfrmRunningOrder::windowResets()
{
    // The columns are in the grid before the saved ones are read into it.
    const QSignalBlocker block(grid()->horizontalHeader());
    // The flag and the blocked header together keep this filling of the grid from being taken for
    // a user's resize or move.
    m_showing = true;
    gridModel()->setCells(m_state.cells());
    m_showing = false;
}

void TfrmRunningOrder::windowSetUp()
{
    DocktoMain(nullptr);
    for (const QString &name : {u"mnuExcludeOtherClasses"_s, u"mnuClasses"_s, u"mnuAllClasses"_s,
             u"mnuHighlightLDTeamClassOnly"_s, u"mnuIncludeClassLeaders"_s,
             u"mnuLapDownAFTERCaution"_s}) {
        // Unticked as well as hidden, since a tick nobody can see could not be removed by the
        // user.
        check(name, false);
        item(name)->setVisible(false);
    }
    item(u"mnuHighlightLSP"_s)->setVisible(false);
    item(u"mnuLSPThresholds"_s)->setVisible(false);
    for (const QString &name :
        {u"mnuFreezeField"_s, u"mnuStartGrid"_s, u"mnuRestart"_s, u"mnuClearFreeze"_s,
            u"mnuBlendLine"_s, u"mnuSetLeader"_s, u"mnuOpenOnCaution"_s, u"mnuAutoFreezeField"_s}) {
        // These items carry keys such as Alt+F and Alt+S. A disabled action does not react to its
        // shortcut, so they are disabled as well as hidden.
        item(name)->setVisible(false);
        item(name)->setEnabled(false);
    }
    UpdateTitles(false);
    // Shows the empty or present cells with the new columns right away, without running a step on
    // the model.
    showState(m_state.cells());
}

void TfrmRunningOrder::layoutColumns()
{
    UpdateTitles(false);
    FormShow();
}

void TfrmRunningOrder::loadOwnKeys(const IniFile &ini, const QString &section)
{
    // A missing key reads as 0, which leaves the threshold off.
    m_state.GapThreshold = ini.readInteger(section, GapThresholdKey, 0);
    m_state.CautionGapThreshold = ini.readInteger(section, CautionGapThresholdKey, 0);
    // The tick is not saved but derived: thresholds of 0 and 2 tick the item, 0 and 0 leave it
    // clear.
    check(u"mnuHighlightGap"_s, m_state.GapThreshold > 0 || m_state.CautionGapThreshold > 0);
    // Stored in the program settings, not in this window, so other users of those settings see the
    // loaded colour too.
    m_main.settings().PassAroundColor = TColor(ini.readInteger(section, PassAroundColorKey, 255));
    const int32_t precision
        = ini.readInteger(section, DisplayPrecisionKey, m_state.DisplayPrecision);
    // Accepts 0 to 9; a saved 12 is ignored and the present precision stays.
    if (precision >= 0 && precision <= MaxDisplayPrecision)
        m_state.DisplayPrecision = precision;

    // The saved names and widths, then the title rules over them.
    {
        const QSignalBlocker block(grid()->horizontalHeader());
        m_showing = true;
        gridModel()->setCells(m_state.cells());
        showState(m_state.cells());
        // showState clears the flag when it finishes, so it is set again before the saved columns
        // are restored into the grid.
        m_showing = true;
        RestoreGridColumns(grid(), ini);
        m_showing = false;
    }
    // Reads the restored columns back into m_state, with a hidden column as 0. Columns of 40,
    // hidden and 60 become 40, 0, 60, the form showState expects. Without this, the next showState
    // would undo the restored layout.
    std::vector<int32_t> widths;
    for (int column = 0; column < gridModel()->columnCount(); ++column)
        widths.push_back(grid()->isColumnHidden(column) ? 0 : grid()->columnWidth(column));
    m_state.setColumns(gridModel()->titles(), widths);
    UpdateTitles(false);
    showState(m_state.cells());
}

// Writes the keys loadOwnKeys reads. Columns are saved from the grid itself, so its present widths
// and titles are what counts.
void TfrmRunningOrder::saveOwnKeys(IniFile &ini, const QString &section)
{
    ini.writeInteger(section, GapThresholdKey, m_state.GapThreshold);
    ini.writeInteger(section, CautionGapThresholdKey, m_state.CautionGapThreshold);
    ini.writeInteger(section, PassAroundColorKey, int32_t(m_main.settings().PassAroundColor));
    ini.writeInteger(section, DisplayPrecisionKey, m_state.DisplayPrecision);
    SaveGridColumns(grid(), ini);
}

// Remembers the cell under the mouse for any button, so a command from the popup can act on the
// cell that was clicked. The event is then passed to the base class, so the normal handling still
// happens.
bool TfrmRunningOrder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid()->viewport()
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The stored row is one more than the model's row: the first data row is kept as 1. A
        // click outside the cells stores -1 for both, so an earlier cell is not acted on by
        // mistake.
        const QModelIndex index = grid()->indexAt(mouse->position().toPoint());
        if (index.isValid())
            setClickedCell(index.column(), index.row() + 1);
        else
            setClickedCell(-1, -1);
        // Runs on release of the left button, after the clicked cell has been stored.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            ClassColor();
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void TfrmRunningOrder::setClickedCell(int32_t column, int32_t row)
{
    m_clickedCol = column;
    m_clickedRow = row;
}

// Registers a factory under the class name, so the registry can create the window when it is
// needed. The new window gets the owner as its Qt parent, which deletes it along with its other
// children.
void AttachRunningOrder(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmRunningOrder"_s,
        [](TfrmMain &frmMain, QWidget *owner) { return new TfrmRunningOrder(frmMain, owner); });
}

} // namespace vantrel

#include "moc_tfrmrunningorder.cpp"
