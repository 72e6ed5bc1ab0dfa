/*
 * Carries out the window commands of the main window's menus: showing, hiding, undocking, closing
 * and listing the popup windows. The WindowCommands constructor connects menu actions to the free
 * functions and to its own methods, and windows are looked up by form name through m_find when a
 * command runs. A window may be floating, on a tab page or docked in a panel, and much of the code
 * chooses between these cases. The Windows menu is brought up to date each time it opens, with
 * m_listedItems remembering which entries were added here.
 */
#include "shell/windowcommands.h"

#include "shell/dockmanager.h"
#include "shell/formlayout.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"
#include "shell/windowmanagergeometry.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Pairs the object name of a menu action with the form name of the window it toggles.
struct PopupItem
{
    const char16_t *item;
    const char16_t *window;
};

// The pairs follow no rule that could be computed, as mnuTrapSpeeds to F2 and mnuLineAudit to
// frmTimeLineAudit show. The size is part of the type: raise it with each new entry, since a count
// larger than the list would leave null pointers at the end.
constexpr std::array<PopupItem, 17> PopupItems {{
    {u"mnuPitWindows", u"frmPitWindows"},
    {u"mnuFastestSplits", u"F1"},
    {u"mnuTrapSpeeds", u"F2"},
    {u"mnuPitStopAnalysis", u"frmPitStopAnalysis"},
    {u"mnuLapTimes", u"F3"},
    {u"mnuFastestLaps", u"F4"},
    {u"mnuLapChart", u"frmLapChart"},
    {u"mnuRunningOrder", u"frmRunningOrder"},
    {u"mnuLineChart", u"frmLineChart"},
    {u"mnuLineAudit", u"frmTimeLineAudit"},
    {u"mnuStintReport", u"frmStintReport"},
    {u"mnuDriverPerformanceReport", u"frmDriverPerformance"},
    {u"mnuPitLaneMonitor", u"frmPitLaneMonitor"},
    {u"mnuFlagTimes", u"frmFlagTimes"},
    {u"mnuLinearMap", u"frmLinearMap"},
    {u"mnuTelemetryGauges", u"frmTelemetry"},
    {u"mnuTelemDisplay", u"frmTelemDisplay"},
}};

// Accepts null, so results of a lookup can be passed straight in. A window with a parent still
// counts as floating when it is a top-level window.
bool isFloating(const QWidget *window)
{
    return window && window->isWindow();
}

} // namespace

// The comparison is exact, case included.
QString PopupWindowName(const QString &itemName)
{
    for (const PopupItem &entry : PopupItems) {
        if (itemName == QString::fromUtf16(entry.item))
            return QString::fromUtf16(entry.window);
    }
    return {};
}

void TogglePopUp(QWidget *window, QWidget *mainWindow, const QFont &hostFont)
{
    if (!window)
        return;
    // Qt still reports a minimised window as visible, so this test must come before the toggle,
    // which would otherwise hide the window instead of restoring it.
    if (window->isVisible() && window->isMinimized()) {
        window->showNormal();
        window->raise();
        return;
    }
    if (window->isWindow()) {
        window->setVisible(!window->isVisible());
    } else {
        // Walk up from the window: pages come forward, the window that holds them is shown.
        // Layout containers between the dock sites are passed through.
        for (QWidget *parent = window->parentWidget(); parent;) {
            // The parent is a tab page: its tab is shown and selected, then the walk goes on above
            // the tab widget. Nested tabs are thus handled from the inside out, until the
            // top-level window is reached and shown.
            if (QTabWidget *tabs = TabsOfPage(parent)) {
                tabs->setTabVisible(tabs->indexOf(parent), true);
                tabs->setCurrentWidget(parent);
                parent = tabs->parentWidget();
            } else if (parent->isWindow()) {
                // The walk has reached the top-level window. It is shown and raised before the
                // docked window itself, which cannot be visible on screen while its holder is
                // hidden.
                parent->setFont(hostFont);
                if (parent->isMinimized())
                    parent->showNormal();
                else
                    parent->show();
                parent->raise();
                window->show();
                break;
            } else if (parent == window->parentWidget()) {
                // Docked in a panel: the only place where this command hides a docked window.
                window->setVisible(!window->isVisible());
                break;
            } else {
                // Reached only after a page has been brought forward, because a first parent that
                // is neither page nor window is handled by the branch above.
                parent = parent->parentWidget();
            }
        }
    }
    // isVisible also depends on the parents, so the focus goes to the window only if everything
    // that holds it is shown too.
    if (window->isVisible()) {
        window->activateWindow();
        window->setFocus();
    } else if (mainWindow) {
        mainWindow->activateWindow();
        mainWindow->setFocus();
    }
}

void ShowMainView(MainWindowUi &ui, QWidget *mainWindow)
{
    ui.pgMaster->setCurrentWidget(ui.tabDefault);
    if (ui.pgMain->currentWidget() != ui.tabPQ)
        ui.pgMain->setCurrentWidget(ui.tabPQ);
    // The test matters for a maximised window, which showNormal would shrink to its normal size.
    if (mainWindow && mainWindow->isMinimized())
        mainWindow->showNormal();
}

void ResetWindowLocations(const QList<QWidget *> &windows)
{
    // Docked, hidden and null entries are passed over, so callers can hand in an unfiltered list.
    for (QWidget *window : windows) {
        if (isFloating(window) && window->isVisible())
            KeepFormOnDesktop(window);
    }
}

// Hidden windows are included; callers that want only visible ones filter the result themselves.
QList<QWidget *> OwnedForms(const QWidget *mainWindow)
{
    QList<QWidget *> forms;
    if (!mainWindow)
        return forms;
    // Popups and tooltips are top-level widgets as well, so isWindow alone would let them in; the
    // window type sorts them out.
    const auto isForm = [](const QWidget *widget) {
        const Qt::WindowType type = widget->windowType();
        return widget->isWindow() && !qobject_cast<const QMenu *>(widget)
            && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
    };
    for (QWidget *child : mainWindow->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (isForm(child))
            forms.append(child);
    }
    // This search is recursive and meets the direct children again; the parent test keeps them
    // from being listed twice.
    for (QWidget *child : mainWindow->findChildren<QWidget *>()) {
        if (child->parentWidget() != mainWindow && isForm(child))
            forms.append(child);
    }
    return forms;
}

// Reconciles the menu with the open forms. All items added earlier start as stale, those matching
// a visible form move to kept, and what remains is removed. With items for F1 and frmLegend, and
// F1 and frmLapChart now visible, the first item stays, one is added for frmLapChart and the one
// for frmLegend goes.
void UpdateWindowsList(QMenu *menu, const QList<QWidget *> &forms, const QWidget *mainWindow,
    QList<QPointer<QAction>> &addedItems, const std::function<void(QAction *)> &onItemAdded)
{
    QList<QPointer<QAction>> stale = addedItems;
    QList<QPointer<QAction>> kept;
    for (QWidget *form : forms) {
        if (form == mainWindow || !isFloating(form) || !form->isVisible())
            continue;
        const QString caption = WindowListCaption(form->objectName());
        QAction *found = nullptr;
        for (const QPointer<QAction> &item : std::as_const(stale)) {
            // The pointer is null if the action was destroyed elsewhere in the meantime.
            if (item
                && (SameMenuCaption(item->text(), form->objectName())
                    || SameMenuCaption(item->text(), caption))) {
                found = item;
                break;
            }
        }
        if (found) {
            // Taking the item out of stale keeps it from removal and also from matching a second
            // form with the same name, which gets an item of its own.
            stale.removeAll(found);
            kept.append(found);
            continue;
        }
        // "&" in a form name is no accelerator.
        QString text = caption;
        text.replace(u"&"_s, u"&&"_s);
        QAction *added = menu->addAction(text);
        kept.append(added);
        // Called for new items only, so a caller that connects the action here does so once,
        // however often the menu opens.
        if (onItemAdded)
            onItemAdded(added);
    }
    for (const QPointer<QAction> &item : std::as_const(stale)) {
        if (item) {
            // The item leaves the menu at once, while its deletion waits for the event loop, so an
            // action still delivering a signal is not destroyed under it.
            menu->removeAction(item);
            item->deleteLater();
        }
    }
    addedItems = kept;
}

QWidget *FindListedForm(const QList<QWidget *> &forms, const QString &caption)
{
    // A caption of LapChart finds frmLapChart through the prefix, and F1 finds F1 directly. When
    // several forms fit, the order of the list decides.
    QString name = WithoutAmpersands(caption);
    for (QWidget *form : forms) {
        if (form->objectName() == name || form->objectName() == u"frm"_s + name)
            return form;
    }
    return nullptr;
}

// Takes null, which FindListedForm returns when the form has gone since the menu was filled. A
// hidden form is not shown: it is raised and moved but gets no focus.
void BringForward(QWidget *form)
{
    if (!form)
        return;
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    KeepFormOnDesktop(form);
    if (form->isVisible()) {
        form->activateWindow();
        form->setFocus();
    }
}

// The main window becomes the QObject parent and must not be null, since the Minimize command uses
// it unchecked. The menus, ui and docking objects are kept by reference and have to outlive this
// object.
WindowCommands::WindowCommands(MainMenus &menus, MainWindowUi &ui, DockManager &docking,
    QWidget *mainWindow, FindWindow find, MakeWindow make)
    : QObject(mainWindow)
    , m_menus(menus)
    , m_ui(ui)
    , m_docking(docking)
    , m_mainWindow(mainWindow)
    , m_find(std::move(find))
    , m_make(std::move(make))
{
    for (const PopupItem &entry : PopupItems) {
        QAction *item = m_menus.item(QString::fromUtf16(entry.item));
        if (item)
            connect(item, &QAction::triggered, this, [this, item] { togglePopUps(item); });
    }
    // A menu without the named item is accepted; that command is simply not connected.
    const auto onClick = [this](const QString &name, auto handler) {
        if (QAction *item = m_menus.item(name))
            connect(item, &QAction::triggered, this, handler);
    };
    onClick(u"mnuMain"_s, [this] { ShowMainView(m_ui, m_mainWindow); });
    onClick(u"mnuMinimize"_s, [this] { m_mainWindow->showMinimized(); });
    onClick(
        u"mnuResetWindowLocations"_s, [this] { ResetWindowLocations(OwnedForms(m_mainWindow)); });
    onClick(u"mnuUndockAll"_s, [this] { undockAll(); });
    onClick(u"mnuCloseAllPopups"_s, [this] { closeAllPopups(); });
    onClick(u"mnuOpenAllPopups"_s, [this] { openAllPopups(); });
    onClick(u"mnuWindowManager"_s, [this] {
        if (QWidget *manager = m_find(u"frmWindowManager"_s)) {
            // Changing a window flag can hide a window that is already open, so show has to come
            // after it.
            manager->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            manager->show();
            manager->raise();
        }
    });
    if (QAction *windows = m_menus.item(u"mnuWindows"_s); windows && windows->menu()) {
        QMenu *menu = windows->menu();
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // Filled as the menu is about to open, so the entries reflect the windows that are
            // visible at that moment.
            UpdateWindowsList(menu, OwnedForms(m_mainWindow), m_mainWindow, m_listedItems,
                [this](QAction *added) {
                    connect(added, &QAction::triggered, this, [this, added] {
                        // The form is looked up by the item's text at the click instead of being
                        // captured, because it may be destroyed while its item still exists.
                        BringForward(FindListedForm(OwnedForms(m_mainWindow), added->text()));
                    });
                });
        });
    }
}

void WindowCommands::togglePopUps(QAction *sender)
{
    // The primary map's resize handling redraws it to fit after the layout changes.
    if (QWidget *map = m_find(u"frmCarTracker"_s))
        map->updateGeometry();
    // A null sender or an item outside the table ends here, after the map has been updated.
    const QString name = sender ? PopupWindowName(sender->objectName()) : QString();
    if (name.isEmpty())
        return;
    QWidget *window = m_find(name);
    // This is the one window made again when it is missing; for the others a null result makes
    // TogglePopUp return without doing anything.
    if (!window && name == u"frmPitStopAnalysis"_s && m_make)
        window = m_make(name);
    TogglePopUp(window, m_mainWindow, m_ui.pnlSplits->font());
}

void WindowCommands::undockAll()
{
    // The windows are handed to the dock manager in this order, and names that find no window are
    // left out.
    static const QStringList order {u"F1"_s, u"F2"_s, u"F3"_s, u"F4"_s, u"frmTimeCard"_s,
        u"frmGraphAnalysis"_s, u"frmLapChart"_s, u"frmLapChartGraph"_s, u"frmRunningOrder"_s,
        u"F7"_s, u"frmPitStopAnalysis"_s, u"frmFlagTimes"_s, u"frmDriverPerformance"_s,
        u"frmPitWindows"_s, u"frmLineChart"_s, u"frmPitLaneMonitor"_s, u"frmTimeLineAudit"_s,
        u"frmStintReport"_s, u"frmLinearMap"_s};
    QList<QWidget *> windows;
    for (const QString &name : order) {
        if (QWidget *window = m_find(name))
            windows.append(window);
    }
    m_docking.undockAll(windows);
}

// Works through the windows in a fixed order. Some are closed only while floating, so docked ones
// stay where they are, and others are closed wherever they are. A few are merely hidden, which
// sends them no close event.
void WindowCommands::closeAllPopups()
{
    const auto closeFloating = [this](const QStringList &names) {
        for (const QString &name : names) {
            QWidget *window = m_find(name);
            if (isFloating(window))
                window->close();
        }
    };
    const auto closeAlways = [this](const QStringList &names) {
        for (const QString &name : names) {
            if (QWidget *window = m_find(name))
                window->close();
        }
    };
    closeFloating({u"F1"_s, u"F2"_s, u"F3"_s, u"F4"_s});
    if (QWidget *remote = m_find(u"frmReplayRemote"_s))
        remote->hide();
    if (QWidget *timeCard = m_find(u"frmTimeCard"_s)) {
        timeCard->close();
        // Deleted at once, not through deleteLater, so a pointer to it kept elsewhere is no longer
        // valid after this line.
        delete timeCard; // the start-up time card is gone for good
    }
    if (QWidget *graph = m_find(u"frmGraphAnalysis"_s); isFloating(graph)) {
        graph->show(); // its close handling runs only for a shown window
        graph->close();
    }
    closeFloating({u"frmLapChart"_s, u"frmLapChartGraph"_s});
    closeAlways({u"frmQuickPrint"_s});
    closeFloating({u"frmRunningOrder"_s});
    if (QWidget *scoreboard = m_find(u"F7"_s))
        scoreboard->hide();
    closeAlways({u"frmCSVImporter"_s, u"frmWindowManager"_s, u"frmExcelInterface"_s});
    closeFloating({u"frmPostPitCar"_s, u"frmLegend"_s, u"frmLineChart"_s, u"frmFlagTimes"_s,
        u"frmStintReport"_s, u"frmLinearMap"_s, u"frmPitStopAnalysis"_s, u"frmTelemetry"_s,
        u"frmTelemDisplay"_s});
    closeAlways({u"frmSetup"_s});
    // Closed after the windows above, which were left alone if docked; whatever the host still
    // holds disappears with it.
    if (QWidget *host = m_find(u"frmDockHost"_s); host && host->isVisible())
        host->close();
    if (QWidget *alert = m_find(u"frmAlert"_s)) {
        alert->show();
        alert->close();
    }
}

void WindowCommands::openAllPopups()
{
    // Matched against the caption without ampersands, so these must equal the menu texts exactly,
    // case included.
    static const QStringList passedOver {
        u"Undock All"_s, u"Close All Popups"_s, u"Compare 2 Laps"_s, u"Time Card"_s};
    QAction *popups = m_menus.item(u"mnuPopUps"_s);
    if (!popups || !popups->menu())
        return;
    // The items that add a window of a family pass while one of the family is open.
    static const std::pair<const char16_t *, WindowFamily> adding[]
        = {{u"Add Graph", WindowFamily::Graph}, {u"Add Map", WindowFamily::Map},
            {u"Add Custom Popup", WindowFamily::Clock}, {u"Scoreboard", WindowFamily::Scoreboard}};
    // Looping over a copy means that items added to the menu by a triggered command are not
    // triggered in this run.
    const QList<QAction *> items = popups->menu()->actions(); // the count taken at the start
    for (QAction *item : items) {
        const QString caption = WithoutAmpersands(item->text());
        if (item->isSeparator() || item->menu() || passedOver.contains(caption))
            continue;
        const auto family = std::find_if(std::begin(adding), std::end(adding),
            [&caption](const auto &entry) { return caption == QString::fromUtf16(entry.first); });
        // Asked anew for each item, so a window opened earlier in this loop counts. With a clock
        // open, Add Custom Popup is passed over; with no callback set, the item is triggered.
        if (family != std::end(adding) && m_familyOpen && m_familyOpen(family->second))
            continue;
        // A failure is logged and the loop goes on, so one window that cannot open does not keep
        // the rest from opening.
        try {
            item->trigger(); // a disabled item does nothing
        } catch (const std::exception &error) {
            qWarning("Open all popups: %s", error.what());
        }
    }
}

} // namespace vantrel

#include "moc_windowcommands.cpp"
