#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QWidget;

namespace vantrel {

class IniFile;
class TfrmDockHost;

// The places a window can dock; the names are the "DockSite" values of the settings files.
// "frmMain" (the right side panel) and "pnlTop" (the right edge of the results panel) take the
// running order only, by its own Dock to Main and Dock to Results commands.
enum class DockSite {
    None,
    pgMaster,
    pgMain,
    pgPageControl,
    pnlTrackMap,
    pnlRightSide,
    frmMain,
    pnlTop
};

QString DockSiteName(DockSite site);
// DockSite::None for a name that is not a dock site.
DockSite DockSiteFromName(const QString &name);

// The main window's controls that windows dock into.
struct DockSites
{
    QWidget *mainWindow = nullptr; // owner of every floating window
    QTabWidget *pgMaster = nullptr; // its first page is the main view
    QTabWidget *pgMain = nullptr; // its first page is the live sections
    QWidget *pnlTrackMap = nullptr; // the primary track map only
    QWidget *pnlRightSide = nullptr; // the linear map only
    QSplitter *splRunningOrder = nullptr; // gives the right-side panel its width
    QWidget *pnlTop = nullptr; // the results panel; its layout runs left to right
};

// Docks windows as pages of the main window's page controls or into its panels, floats them
// at the rectangle they had while floating, and joins two floating windows as tabs of the dock
// host. Docking Locked (the check of mnuDisableDocking) stops drops on the dock host and on
// floating windows at once; the main window's page controls follow it when the check step
// applies it (applyLock). Owned by the main window; main thread.
class DockManager : public QObject
{
    Q_OBJECT

public:
    DockManager(const DockSites &sites, QAction *lockItem, QObject *parent = nullptr);
    ~DockManager() override;

    // The check mark of "Docking Locked".
    bool locked() const;
    // The check step: the item's caption, and whether the main window's sites take windows.
    void applyLock();
    bool mainSitesOpen() const { return m_mainSitesOpen; }

    // The dock host, made on first use when none was given.
    TfrmDockHost *dockHost();
    void setDockHost(TfrmDockHost *host);
    bool hasDockHost() const { return !m_host.isNull(); }

    // Whether a drop of window on site is taken now.
    bool accepts(DockSite site, const QWidget *window) const;
    // A window dropped on a site; false (nothing moves) when the site refuses it.
    bool drop(QWidget *window, DockSite site);
    // A window dropped onto a floating window: both become tabs of the dock host, which takes
    // the target's place when it has no pages yet. False when the target is docked, is the
    // window itself, or docking is locked.
    bool dropOnto(QWidget *dropped, QWidget *target);
    // Whether a docked window may be dragged out of its site now.
    bool canDragOut(const QWidget *window) const;
    // Drags a docked window out of its site; false when refused or not docked.
    bool dragOut(QWidget *window);

    // Docks without asking the site (layout loading, the explicit commands' checks are done by
    // the caller).
    void dock(QWidget *window, DockSite site);
    // Floats a docked window at its floating rectangle (its UnDock); a floating one stays.
    void floatWindow(QWidget *window);
    // Floats every docked window of the list, in list order.
    void undockAll(const QList<QWidget *> &windows);

    DockSite siteOf(const QWidget *window) const;
    bool isDocked(const QWidget *window) const { return siteOf(window) != DockSite::None; }
    // Where the window floats when it is undocked.
    QRect floatingRect(const QWidget *window) const;

    // Docks the window back into the site its settings section names ("Docked", "DockSite"),
    // or leaves it floating.
    void restoreDocking(QWidget *window, const IniFile &ini, const QString &section);

    // The explicit docking commands of a window, for its popup menu; always available where
    // dragging windows is not.
    QMenu *dockMenu(QWidget *window, const QList<QWidget *> &floatingTargets, QWidget *parent);

    // Width the right-side panel takes while the linear map is docked there.
    int rightSideWidth() const { return m_rightSideWidth; }
    // Gives the right-side panel this width from the splitter (a window docked there that
    // changes its columns).
    void setRightSideWidth(int width);

protected:
    // A tab dragged off its page control's tabs takes its window out (where the lock allows).
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void windowDocked(QWidget *window, DockSite site);
    void windowFloated(QWidget *window);

private:
    QTabWidget *tabsOf(DockSite site);
    QWidget *panelOf(DockSite site) const;
    void dockIntoTabs(QWidget *window, QTabWidget *tabs);
    void dockIntoPanel(QWidget *window, QWidget *panel);
    void takeOut(QWidget *window);
    void forget(const QWidget *window);
    void masterPagesChanged(int pagesBefore, bool undocking);
    void hostPagesChanged();
    void watchTabs(QTabWidget *tabs);
    QWidget *windowOfPage(const QWidget *page) const;

    DockSites m_sites;
    QPointer<QAction> m_lockItem;
    QPointer<TfrmDockHost> m_host;
    bool m_mainSitesOpen = false;
    int m_rightSideWidth = 0;
    QPointer<QTabBar> m_dragBar; // where a tab drag started, and which tab
    int m_dragTab = -1;
    QPoint m_dragStart;
    QHash<const QWidget *, QRect> m_floatingRects;
    QHash<const QWidget *, DockSite> m_sitesOf;
    QSet<const QWidget *> m_watched;
    QHash<const QWidget *, QPointer<QWidget>> m_pages; // the tab page of a docked window
};

// The page control a window's tab page sits on, or none when the widget is no tab page.
QTabWidget *TabsOfPage(QWidget *page);

} // namespace vantrel
