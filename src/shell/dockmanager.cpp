/*
 * Moves windows between floating and a fixed set of dock sites, which are page controls or panels.
 * User actions come in through the tab bar event filter, the menu, drop, dropOnto and dragOut,
 * which check the lock; they end in dock or floatWindow, which do not, so restored layouts and
 * undockAll work while docking is locked. m_sitesOf records where a docked window is and m_pages
 * its wrapper page in a page control; dock, takeOut and forget keep the two in step.
 */
#include "shell/dockmanager.h"

#include "platform/inifile.h"
#include "shell/dockhost.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString LinearMapName = u"frmLinearMap"_s;
const QString PrimaryMapName = u"frmCarTracker"_s;
const QString RunningOrderName = u"frmRunningOrder"_s;

struct SiteName
{
    DockSite site;
    const char16_t *name;
};

constexpr std::array<SiteName, 7> SiteNames {{
    {DockSite::pgMaster, u"pgMaster"},
    {DockSite::pgMain, u"pgMain"},
    {DockSite::pgPageControl, u"pgPageControl"},
    {DockSite::pnlTrackMap, u"pnlTrackMap"},
    {DockSite::pnlRightSide, u"pnlRightSide"},
    {DockSite::frmMain, u"frmMain"},
    {DockSite::pnlTop, u"pnlTop"},
}};

// Which windows a site can hold at all, locked or not.
bool siteHolds(DockSite site, const QWidget *window)
{
    switch (site) {
    case DockSite::None:
        return false;
    case DockSite::pnlTrackMap:
        return window->objectName() == PrimaryMapName;
    case DockSite::pnlRightSide:
        return window->objectName() == LinearMapName;
    case DockSite::frmMain:
    case DockSite::pnlTop:
        return window->objectName() == RunningOrderName;
    case DockSite::pgMaster:
    case DockSite::pgMain:
    case DockSite::pgPageControl:
        return true;
    }
    return false;
}

QBoxLayout *panelLayout(QWidget *panel)
{
    if (auto *layout = qobject_cast<QBoxLayout *>(panel->layout()))
        return layout;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

QString DockSiteName(DockSite site)
{
    for (const SiteName &entry : SiteNames) {
        if (entry.site == site)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

// Case is ignored. An empty or unknown name gives None, which siteHolds refuses, so restoreDocking
// then docks nothing.
DockSite DockSiteFromName(const QString &name)
{
    for (const SiteName &entry : SiteNames) {
        if (name.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0)
            return entry.site;
    }
    return DockSite::None;
}

DockManager::DockManager(const DockSites &sites, QAction *lockItem, QObject *parent)
    : QObject(parent)
    , m_sites(sites)
    , m_lockItem(lockItem)
{
    // The main page's tab shows only while other pages stand beside it. Hiding the tab itself
    // would hide the only page with it.
    m_sites.pgMaster->setTabBarAutoHide(true);
    watchTabs(m_sites.pgMaster);
    watchTabs(m_sites.pgMain);
    applyLock();
}

DockManager::~DockManager() = default;

bool DockManager::locked() const
{
    return m_lockItem && m_lockItem->isChecked();
}

// Has to run after the lock item changes: accepts reads the stored m_mainSitesOpen for the main
// window's sites but asks locked() afresh for the dock host.
void DockManager::applyLock()
{
    const bool isLocked = locked();
    if (m_lockItem)
        m_lockItem->setText(isLocked ? u"Docking Locked"_s : u"Docking Unlocked"_s);
    m_mainSitesOpen = !isLocked;
}

// A host created here gets empty file functions, so it neither reads nor writes settings and
// starts hidden.
TfrmDockHost *DockManager::dockHost()
{
    if (!m_host)
        setDockHost(new TfrmDockHost(m_sites.mainWindow, {}));
    return m_host;
}

void DockManager::setDockHost(TfrmDockHost *host)
{
    m_host = host;
    if (m_host) {
        watchTabs(m_host->pgPageControl());
        connect(m_host, &TfrmDockHost::hidden, this, [this] {
            if (m_sites.mainWindow)
                m_sites.mainWindow->setFocus();
        });
    }
}

// siteHolds is the fixed rule for the kind of window, the switch adds the lock; dock itself asks
// neither.
bool DockManager::accepts(DockSite site, const QWidget *window) const
{
    if (!window || !siteHolds(site, window))
        return false;
    switch (site) {
    case DockSite::pgPageControl:
        return !locked();
    case DockSite::pgMaster:
    case DockSite::pgMain:
    case DockSite::pnlRightSide:
        return m_mainSitesOpen;
    case DockSite::pnlTrackMap: // placed there by the map's own layout, never dropped
    case DockSite::frmMain: // by the running order's own commands, never dropped
    case DockSite::pnlTop:
    case DockSite::None:
        return false;
    }
    return false;
}

bool DockManager::drop(QWidget *window, DockSite site)
{
    if (!accepts(site, window) || siteOf(window) == site)
        return false;
    // Measured before dock moves the window into the panel, whose layout may resize it; dock
    // prefers this value to the width it finds afterwards.
    if (site == DockSite::pnlRightSide)
        m_rightSideWidth = window->width();
    dock(window, site);
    if (site == DockSite::pgPageControl) {
        m_host->show();
        m_host->raise();
    }
    return true;
}

bool DockManager::dropOnto(QWidget *dropped, QWidget *target)
{
    if (!dropped || !target || dropped == target || isDocked(target) || locked())
        return false;
    TfrmDockHost *host = dockHost();
    // An empty host takes over the place of the target, so the tabs appear where that window
    // stood. This must come before dock, which gives the target a new parent and with it another
    // geometry.
    if (host->pgPageControl()->count() == 0)
        host->setGeometry(target->geometry());
    dock(target, DockSite::pgPageControl);
    dock(dropped, DockSite::pgPageControl);
    host->pgPageControl()->setCurrentIndex(host->pgPageControl()->count() - 1);
    host->show();
    host->raise();
    return true;
}

bool DockManager::canDragOut(const QWidget *window) const
{
    const DockSite site = siteOf(window);
    if (site == DockSite::None)
        return false;
    // The lock holds only pages of the dock host; from other sites a window can be taken out while
    // docking is locked.
    return site != DockSite::pgPageControl || !locked();
}

bool DockManager::dragOut(QWidget *window)
{
    if (!canDragOut(window))
        return false;
    floatWindow(window);
    return true;
}

// Returns null for panel sites, which is how dock, takeOut and forget tell the two kinds apart.
// Asking for pgPageControl creates the host if there is none.
QTabWidget *DockManager::tabsOf(DockSite site)
{
    switch (site) {
    case DockSite::pgMaster:
        return m_sites.pgMaster;
    case DockSite::pgMain:
        return m_sites.pgMain;
    case DockSite::pgPageControl:
        return dockHost()->pgPageControl();
    default:
        return nullptr;
    }
}

QWidget *DockManager::panelOf(DockSite site) const
{
    switch (site) {
    case DockSite::pnlTrackMap:
        return m_sites.pnlTrackMap;
    case DockSite::pnlRightSide:
    case DockSite::frmMain:
        return m_sites.pnlRightSide;
    case DockSite::pnlTop:
        return m_sites.pnlTop;
    default:
        return nullptr;
    }
}

// Docks without asking the lock or siteHolds, so callers check what they need. A docked window
// leaves its old site first, so it does not end up with two pages.
void DockManager::dock(QWidget *window, DockSite site)
{
    if (!window || site == DockSite::None)
        return;
    if (isDocked(window))
        takeOut(window);
    if (window->isWindow())
        m_floatingRects.insert(window, window->geometry());
    if (QTabWidget *tabs = tabsOf(site)) {
        const int pagesBefore = tabs->count();
        dockIntoTabs(window, tabs);
        if (site == DockSite::pgMaster)
            masterPagesChanged(pagesBefore, false);
    } else if (QWidget *panel = panelOf(site)) {
        dockIntoPanel(window, panel);
        // A width noted by drop wins, also for a window docked later; otherwise the window's own
        // width counts. With 300 noted, a window 450 wide asks for 300.
        if (site == DockSite::pnlRightSide)
            setRightSideWidth(m_rightSideWidth > 0 ? m_rightSideWidth : window->width());
        else if (site == DockSite::frmMain)
            setRightSideWidth(window->width());
    }
    m_sitesOf.insert(window, site);
    // One connection per window is enough, however often it is docked again.
    if (!m_watched.contains(window)) {
        m_watched.insert(window);
        connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    }
    emit windowDocked(window, site);
}

// Runs on destroyed, when only the QObject part of the window is left, so the pointer serves as a
// key and is not followed.
void DockManager::forget(const QWidget *window)
{
    // A window destroyed while docked leaves its page behind: the page goes too.
    const DockSite site = m_sitesOf.take(window);
    m_floatingRects.remove(window);
    m_watched.remove(window);
    const QPointer<QWidget> page = m_pages.take(window);
    QTabWidget *tabs = page && site != DockSite::None ? tabsOf(site) : nullptr;
    if (!tabs)
        return;
    const int pagesBefore = tabs->count();
    const int index = tabs->indexOf(page);
    if (index < 0)
        return;
    tabs->removeTab(index);
    page->deleteLater();
    if (site == DockSite::pgMaster)
        masterPagesChanged(pagesBefore, true);
}

void DockManager::dockIntoTabs(QWidget *window, QTabWidget *tabs)
{
    // The page is the window's direct parent, so the layout writer names the page control as
    // the window's dock site.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // A new parent hides a widget, hence the show() further down; Qt::Widget drops the window
    // flag, so it becomes a child of the page.
    window->setParent(page, Qt::Widget);
    layout->addWidget(window);
    m_pages.insert(window, page);
    const int index = tabs->addTab(page, window->windowTitle());
    tabs->setTabVisible(index, true);
    // The tab names the window as it is now: a map's caption changes with what it compares.
    const QPointer<QTabWidget> pageControl(tabs);
    // The page is the context object, so the connection ends when the page is deleted. Between
    // removal and deletion indexOf gives -1 and a new title is ignored.
    connect(window, &QWidget::windowTitleChanged, page, [pageControl, page](const QString &title) {
        const int at = pageControl ? pageControl->indexOf(page) : -1;
        if (at >= 0)
            pageControl->setTabText(at, title);
    });
    window->show();
    tabs->setCurrentIndex(index);
}

void DockManager::dockIntoPanel(QWidget *window, QWidget *panel)
{
    window->setParent(panel, Qt::Widget);
    panelLayout(panel)->addWidget(window);
    window->show();
}

void DockManager::takeOut(QWidget *window)
{
    const DockSite site = m_sitesOf.take(window);
    m_pages.remove(window);
    // In a page control the parent is the wrapper page. It must be read before setParent, and the
    // window must leave it before it is deleted, as a widget deletes its children.
    QWidget *page = window->parentWidget();
    window->setParent(m_sites.mainWindow, Qt::Window);
    if (QTabWidget *tabs = tabsOf(site)) {
        const int index = tabs->indexOf(page);
        if (index >= 0) {
            tabs->removeTab(index);
            page->deleteLater();
        }
    } else if (site == DockSite::pnlRightSide || site == DockSite::frmMain) {
        setRightSideWidth(0);
    }
}

// Does not ask the lock, so undockAll works at any time; dragOut checks before it calls this. A
// window that is not docked is left alone.
void DockManager::floatWindow(QWidget *window)
{
    if (!window || !isDocked(window))
        return;
    const DockSite site = siteOf(window);
    const QTabWidget *tabs
        = site == DockSite::pgMaster || site == DockSite::pgPageControl ? tabsOf(site) : nullptr;
    // Counted before takeOut, so the leaving page is included: a count of 1 means the host will be
    // empty and is hidden below.
    const int pagesBefore = tabs ? tabs->count() : 0;
    const bool hostEmptied
        = site == DockSite::pgPageControl && (pagesBefore <= 1 || m_host->visiblePageCount() == 0);
    takeOut(window);
    if (const QRect rect = floatingRect(window); rect.isValid())
        window->setGeometry(rect);
    window->show();
    if (site == DockSite::pgMaster)
        masterPagesChanged(pagesBefore, true);
    if (hostEmptied)
        m_host->hide();
    emit windowFloated(window);
}

void DockManager::undockAll(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        if (window)
            floatWindow(window);
    }
}

void DockManager::masterPagesChanged(int pagesBefore, bool undocking)
{
    // The tabs themselves come and go with the page count (auto-hide).
    QTabWidget *master = m_sites.pgMaster;
    if (undocking) {
        // With two pages before, only the first is left and gets selected. From three on, at least
        // two remain and the choice QTabWidget made on removal stands.
        if (pagesBefore < 3) // the leaving page counted
            master->setCurrentIndex(0);
        return;
    }
    if (master->count() <= 1)
        master->setCurrentIndex(0);
}

void DockManager::setRightSideWidth(int width)
{
    QSplitter *splitter = m_sites.splRunningOrder;
    if (!splitter)
        return;
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2)
        return;
    // The sum of the two panes stays the same and the clamp keeps both from going negative. With
    // sizes 900 and 0, a width of 300 gives 600 and 300, and 2000 gives 0 and 900.
    const int total = sizes.at(0) + sizes.at(1);
    const int right = std::clamp(width, 0, total);
    sizes[0] = total - right;
    sizes[1] = right;
    splitter->setSizes(sizes);
}

void DockManager::watchTabs(QTabWidget *tabs)
{
    if (tabs)
        tabs->tabBar()->installEventFilter(this);
}

// Searches m_pages from page to window. A page that dock did not create, such as the main page,
// gives null and so cannot be dragged out.
QWidget *DockManager::windowOfPage(const QWidget *page) const
{
    for (auto entry = m_pages.cbegin(); entry != m_pages.cend(); ++entry) {
        if (page && entry.value() == page)
            return const_cast<QWidget *>(entry.key());
    }
    return nullptr;
}

bool DockManager::eventFilter(QObject *watched, QEvent *event)
{
    auto *bar = qobject_cast<QTabBar *>(watched);
    if (!bar)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragBar = bar;
        m_dragStart = mouse->position().toPoint();
        m_dragTab = mouse->button() == Qt::LeftButton ? bar->tabAt(m_dragStart) : -1;
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int margin = QApplication::startDragDistance();
        // A tab is pulled out only once the cursor leaves the bar by more than the start distance.
        // With a distance of 10 and a bar 24 high, y = 33 is still inside and y = 34 is out.
        if (m_dragBar != bar || m_dragTab < 0
            || bar->rect()
                   .adjusted(-margin, -margin, margin, margin)
                   .contains(mouse->position().toPoint()))
            break;
        auto *tabs = qobject_cast<QTabWidget *>(bar->parentWidget());
        QWidget *window = tabs ? windowOfPage(tabs->widget(m_dragTab)) : nullptr;
        m_dragTab = -1;
        if (window && dragOut(window)) {
            window->move(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragTab = -1;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

DockSite DockManager::siteOf(const QWidget *window) const
{
    return m_sitesOf.value(window, DockSite::None);
}

QRect DockManager::floatingRect(const QWidget *window) const
{
    return m_floatingRects.value(window);
}

void DockManager::restoreDocking(QWidget *window, const IniFile &ini, const QString &section)
{
    if (!window || !ini.readBool(section, u"Docked"_s, false))
        return;
    const DockSite site = DockSiteFromName(ini.readString(section, u"DockSite"_s, {}));
    // Asks siteHolds and not accepts, so a saved layout comes back while docking is locked, even
    // in sites that take no drops.
    if (siteHolds(site, window))
        dock(window, site);
    else
        qWarning("%s: no dock site \"%s\"", qPrintable(section),
            qPrintable(ini.readString(section, u"DockSite"_s, {})));
}

// Enabled states are fixed when the menu is built; drop, dropOnto and dragOut check again when an
// item is chosen. The window is held as a plain pointer and must outlive the menu.
QMenu *DockManager::dockMenu(
    QWidget *window, const QList<QWidget *> &floatingTargets, QWidget *parent)
{
    auto *menu = new QMenu(u"Docking"_s, parent);
    const auto addSite = [&](const QString &caption, DockSite site) {
        QAction *action = menu->addAction(caption);
        action->setEnabled(accepts(site, window) && siteOf(window) != site);
        connect(action, &QAction::triggered, this, [this, window, site] { drop(window, site); });
    };
    addSite(u"Dock into Main Pages"_s, DockSite::pgMaster);
    addSite(u"Dock into Live Sections Pages"_s, DockSite::pgMain);
    if (siteHolds(DockSite::pnlRightSide, window))
        addSite(u"Dock into Right Side"_s, DockSite::pnlRightSide);
    addSite(u"Dock into Dock Host"_s, DockSite::pgPageControl);
    for (QWidget *target : floatingTargets) {
        if (!target || target == window || isDocked(target))
            continue;
        QAction *action = menu->addAction(u"Dock into "_s + target->windowTitle());
        action->setEnabled(!locked());
        // The target may be destroyed while the menu is open; the item then does nothing.
        QPointer<QWidget> guarded(target);
        connect(action, &QAction::triggered, this, [this, window, guarded] {
            if (guarded)
                dropOnto(window, guarded);
        });
    }
    menu->addSeparator();
    QAction *undock = menu->addAction(u"Undock"_s);
    undock->setEnabled(canDragOut(window));
    connect(undock, &QAction::triggered, this, [this, window] { dragOut(window); });
    return menu;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the page control is a page's
// grandparent. The indexOf test turns away widgets that are not its pages. The widget must not be
// null.
QTabWidget *TabsOfPage(QWidget *widget)
{
    auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

} // namespace vantrel

#include "moc_dockmanager.cpp"
