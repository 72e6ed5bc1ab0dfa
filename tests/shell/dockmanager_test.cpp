/*
 * Moves analysis windows between floating and docked states through a DockManager, then checks the
 * resulting site, geometry, tabs and ini text. A test builds its own DockRig, so docking state
 * does not pass from one test to the next. Windows start out floating, go in through drop, dock,
 * dropOnto or a menu command, and come out through dragOut, floatWindow, undockAll or a simulated
 * mouse drag. The lock is a checkable menu action with two readers: the dock host looks at the
 * check mark itself, while the main window's page controls wait for applyLock. That is why some
 * tests call setLocked and others only set the mark.
 */
#include "shell/dockmanager.h"

#include "platform/inifile.h"
#include "shell/dockhost.h"
#include "shell/formlayout.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window with its dock sites and menus, shown offscreen at a real size, docking
// unlocked unless a test locks it.
struct DockRig
{
    DockRig()
    {
        // Tests read splitter sizes and widget visibility, which Qt settles only for a window that
        // has a size and is shown.
        main.resize(1200, 800);
        main.show();
        lock()->setChecked(false);
        docking = std::make_unique<DockManager>(
            DockSites {
                &main, ui.pgMaster, ui.pgMain, ui.pnlTrackMap, ui.pnlRightSide, ui.splRunningOrder},
            lock());
    }

    QAction *lock() const { return menus.item(u"mnuDisableDocking"_s); }
    // Performs both halves of a lock change, the check mark and the check step, so the dock host
    // and the main window's sites agree afterwards. Tests that need the state between the halves
    // call lock()->setChecked alone.
    void setLocked(bool on)
    {
        lock()->setChecked(on);
        docking->applyLock();
    }

    // A floating analysis window owned by the main window.
    QWidget *window(const QString &name, QRect rect = {200, 150, 320, 240})
    {
        // The parent takes ownership, so tests never delete these windows. Qt::Window keeps the
        // widget top-level in spite of its parent, which is what makes isWindow() true until it is
        // docked.
        auto *made = new QWidget(&main, Qt::Window);
        made->setObjectName(name);
        // Caption and object name are equal, so tab texts can be compared with the name given
        // here.
        made->setWindowTitle(name);
        made->setGeometry(rect);
        made->show();
        return made;
    }

    // Width of the splitter's second pane. QList::value returns 0 for a missing entry, so a
    // missing pane reads as an empty one.
    int rightSideWidth() const { return ui.splRunningOrder->sizes().value(1); }

    // The order of these members matters: menus and ui are built on main, and docking receives
    // pointers into all three. Destruction runs in reverse, so the manager goes while the widgets
    // and the lock action still exist.
    QMainWindow main;
    MainMenus menus {&main};
    MainWindowUi ui {&main};
    std::unique_ptr<DockManager> docking;
};

// accepts and drop must give the same answer, and a refused drop must leave both the splitter and
// the window's parent as they were.
TEST(Docking, RightSidePanelTakesOnlyTheLinearMap)
{
    struct Case
    {
        const char *window;
        bool locked;
        bool taken;
    };
    const Case cases[] = {
        {"frmLinearMap", false, true}, {"F1", false, false}, {"frmCarTracker", false, false},
        {"frmLinearMap", true, false}, // follows Docking Locked
    };
    for (const Case &c : cases) {
        // A new rig for each row, because a map docked by an earlier row would leave the panel
        // open and falsify the width check.
        DockRig rig;
        rig.setLocked(c.locked);
        QWidget *window = rig.window(QString::fromLatin1(c.window));
        EXPECT_EQ(rig.docking->accepts(DockSite::pnlRightSide, window), c.taken) << c.window;
        EXPECT_EQ(rig.docking->drop(window, DockSite::pnlRightSide), c.taken) << c.window;
        EXPECT_EQ(rig.rightSideWidth() > 0, c.taken) << c.window;
        EXPECT_EQ(window->parentWidget() == rig.ui.pnlRightSide, c.taken) << c.window;
    }
}

TEST(Docking, LinearMapLeavingTheRightSideEmptiesThePanel)
{
    DockRig rig;
    QWidget *map = rig.window(u"frmLinearMap"_s, {50, 60, 250, 200});
    ASSERT_TRUE(rig.docking->drop(map, DockSite::pnlRightSide));
    // The panel opens to the width the window had while floating, here the 250 of its rectangle,
    // and closes to 0 once the map leaves.
    EXPECT_EQ(rig.rightSideWidth(), 250);
    ASSERT_TRUE(rig.docking->dragOut(map));
    EXPECT_EQ(rig.rightSideWidth(), 0);
    EXPECT_TRUE(map->isWindow());
    EXPECT_EQ(map->geometry(), QRect(50, 60, 250, 200)); // back where it floated
}

TEST(Docking, MainTabShowsOnlyBesideOtherPages)
{
    DockRig rig;
    // isHidden() asks about the tab bar's own state. The default page is visible while its bar is
    // hidden, so the main window shows no lone tab.
    EXPECT_TRUE(rig.ui.pgMaster->tabBar()->isHidden());
    EXPECT_TRUE(rig.ui.tabDefault->isVisible());
    QWidget *first = rig.window(u"F1"_s);
    ASSERT_TRUE(rig.docking->drop(first, DockSite::pgMaster));
    // The default page keeps index 0, and the docked window is added as index 1 and made current.
    EXPECT_EQ(rig.ui.pgMaster->count(), 2);
    EXPECT_FALSE(rig.ui.pgMaster->tabBar()->isHidden());
    EXPECT_EQ(rig.ui.pgMaster->currentIndex(), 1);
    EXPECT_EQ(rig.docking->siteOf(first), DockSite::pgMaster);

    // The tab follows the window's caption while it is docked.
    first->setWindowTitle(u"Best Splits"_s);
    EXPECT_EQ(rig.ui.pgMaster->tabText(1), u"Best Splits"_s);

    // Floating the window removes its page, which leaves the default page alone again, so the bar
    // must hide and the selection return to index 0.
    rig.docking->floatWindow(first);
    EXPECT_EQ(rig.ui.pgMaster->count(), 1);
    EXPECT_EQ(rig.ui.pgMaster->currentIndex(), 0);
    EXPECT_TRUE(rig.ui.pgMaster->tabBar()->isHidden());
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
}

TEST(Docking, LockedMainSitesFollowTheCheckStepNotTheCheckMark)
{
    DockRig rig;
    QWidget *window = rig.window(u"F2"_s);
    // A template load checks the item only: the dock host refuses at once, the main window's
    // page controls and the caption wait for the check step.
    rig.lock()->setChecked(true);
    EXPECT_FALSE(rig.docking->accepts(DockSite::pgPageControl, window));
    EXPECT_TRUE(rig.docking->accepts(DockSite::pgMaster, window));
    EXPECT_TRUE(rig.docking->accepts(DockSite::pgMain, window));
    // The check step carries the mark over to the page controls and rewrites the item's caption.
    // Before it, the same window was still accepted by both of them.
    rig.docking->applyLock();
    EXPECT_EQ(rig.lock()->text(), u"Docking Locked"_s);
    EXPECT_FALSE(rig.docking->accepts(DockSite::pgMaster, window));
    EXPECT_FALSE(rig.docking->drop(window, DockSite::pgMain));
    EXPECT_TRUE(window->isWindow());
    rig.setLocked(false);
    EXPECT_EQ(rig.lock()->text(), u"Docking Unlocked"_s);
    EXPECT_TRUE(rig.docking->drop(window, DockSite::pgMain));
    // The page of the tab control is the window's parent, not the window itself, so looking for a
    // docked window with indexOf(window) would not find it here.
    EXPECT_EQ(rig.ui.pgMain->currentWidget(), window->parentWidget());
}

TEST(Docking, DropOntoFloatingWindowMakesDockHostAtItsPlace)
{
    DockRig rig;
    QWidget *target = rig.window(u"F1"_s, {100, 120, 400, 300});
    QWidget *dropped = rig.window(u"F3"_s, {600, 500, 200, 150});
    // The dropped window comes first and the target second. The host takes over the target's
    // rectangle, and the target becomes tab 0 with the dropped window behind it as tab 1.
    ASSERT_TRUE(rig.docking->dropOnto(dropped, target));
    TfrmDockHost *host = rig.docking->dockHost();
    EXPECT_EQ(host->objectName(), u"frmDockHost"_s);
    EXPECT_EQ(host->geometry(), QRect(100, 120, 400, 300));
    EXPECT_TRUE(host->isVisible());
    QTabWidget *pages = host->pgPageControl();
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), u"F1"_s);
    EXPECT_EQ(pages->tabText(1), u"F3"_s);
    EXPECT_EQ(rig.docking->siteOf(target), DockSite::pgPageControl);
    EXPECT_EQ(rig.docking->siteOf(dropped), DockSite::pgPageControl);

    // A host with pages keeps its place when the next pair arrives.
    QWidget *third = rig.window(u"F4"_s, {10, 10, 100, 100});
    QWidget *fourth = rig.window(u"F2"_s, {700, 10, 100, 100});
    // Neither window of this pair was docked, yet no second host appears: both join the existing
    // one, giving 2 + 2 = 4 pages.
    ASSERT_TRUE(rig.docking->dropOnto(fourth, third));
    EXPECT_EQ(host->geometry(), QRect(100, 120, 400, 300));
    EXPECT_EQ(pages->count(), 4);
}

// Three refusals are covered: a target that is already docked, a window dropped onto itself, and
// docking that is locked.
TEST(Docking, DropOntoRefused)
{
    DockRig rig;
    QWidget *docked = rig.window(u"F1"_s);
    ASSERT_TRUE(rig.docking->drop(docked, DockSite::pgMain));
    QWidget *floating = rig.window(u"F2"_s);
    QWidget *other = rig.window(u"F3"_s);

    EXPECT_FALSE(rig.docking->dropOnto(floating, docked)); // a docked target ignores drops
    EXPECT_FALSE(rig.docking->dropOnto(floating, floating));
    rig.setLocked(true);
    EXPECT_FALSE(rig.docking->dropOnto(floating, other));
    // Both windows must still be top-level, since a refusal may not leave one of the pair docked.
    EXPECT_TRUE(floating->isWindow());
    EXPECT_TRUE(other->isWindow());
    EXPECT_FALSE(rig.docking->hasDockHost()); // never needed
}

TEST(Docking, LockedDockHostKeepsItsPages)
{
    DockRig rig;
    QWidget *target = rig.window(u"F1"_s);
    QWidget *dropped = rig.window(u"F3"_s);
    ASSERT_TRUE(rig.docking->dropOnto(dropped, target));
    TfrmDockHost *host = rig.docking->dockHost();
    ASSERT_TRUE(rig.docking->dragOut(dropped)); // unlocked: out it goes, one page stays
    EXPECT_TRUE(host->isVisible());

    rig.lock()->setChecked(true); // the host reads the check mark itself
    // canDragOut and dragOut must agree, and the refused drag must leave the page in place and the
    // host on screen.
    EXPECT_FALSE(rig.docking->canDragOut(target));
    EXPECT_FALSE(rig.docking->dragOut(target));
    EXPECT_EQ(host->pgPageControl()->count(), 1);
    EXPECT_TRUE(host->isVisible());

    // Clearing the mark is enough here. No applyLock follows, because the host does not depend on
    // that step.
    rig.lock()->setChecked(false);
    ASSERT_TRUE(rig.docking->dragOut(target)); // the last page: the host hides
    // The host is hidden and not deleted when its last page goes: the same pointer is still read
    // here.
    EXPECT_EQ(host->pgPageControl()->count(), 0);
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(target->isWindow());
}

// Presses the tab at index and drags the mouse well below the tab bar.
void dragTabOff(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    const QPoint start = bar->tabRect(index).center();
    // The move is straight down, so only the distance from the bar counts. With a bar 30 pixels
    // high the press is at about y = 15 and the move ends at about 245, some 215 below the lower
    // edge.
    const QPoint away = start + QPoint(0, bar->height() + 200);
    QMouseEvent press(QEvent::MouseButtonPress, start, bar->mapToGlobal(start), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    // In a move event no button changes, so the button argument is NoButton, while the buttons
    // argument still holds LeftButton. The second value is what marks the move as a drag.
    QMouseEvent move(QEvent::MouseMove, away, bar->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The release ends the press, so a later call for the same bar starts from a clean mouse
    // state.
    QMouseEvent release(QEvent::MouseButtonRelease, away, bar->mapToGlobal(away), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
}

TEST(Docking, DraggingATabOffItsTabsFloatsTheWindow)
{
    DockRig rig;
    QWidget *target = rig.window(u"F1"_s);
    QWidget *dropped = rig.window(u"F3"_s);
    ASSERT_TRUE(rig.docking->dropOnto(dropped, target));
    QTabWidget *hostPages = rig.docking->dockHost()->pgPageControl();

    rig.lock()->setChecked(true);
    dragTabOff(hostPages, 0);
    EXPECT_EQ(rig.docking->siteOf(target), DockSite::pgPageControl);

    rig.lock()->setChecked(false);
    dragTabOff(hostPages, 0);
    EXPECT_TRUE(target->isWindow());
    EXPECT_EQ(hostPages->count(), 1);

    // The main window's pages let a window go even while docking is locked.
    QWidget *page = rig.window(u"F4"_s);
    rig.docking->dock(page, DockSite::pgMaster);
    rig.setLocked(true);
    // Index 1 is the docked window, since the default page holds index 0.
    dragTabOff(rig.ui.pgMaster, 1);
    EXPECT_TRUE(page->isWindow());
    dragTabOff(rig.ui.pgMaster, 0); // the main page is no window's page
    EXPECT_EQ(rig.ui.pgMaster->count(), 1);
}

TEST(Docking, UndockAllFloatsEveryDockedWindow)
{
    DockRig rig;
    QWidget *page = rig.window(u"F1"_s, {10, 20, 300, 200});
    QWidget *live = rig.window(u"F2"_s, {30, 40, 300, 200});
    QWidget *floating = rig.window(u"F3"_s, {50, 60, 300, 200});
    rig.docking->dock(page, DockSite::pgMaster);
    rig.docking->dock(live, DockSite::pgMain);
    // The list also holds a window that already floats and a null pointer. Both must be passed
    // over without harm to the others.
    rig.docking->undockAll({page, live, floating, nullptr});
    for (QWidget *window : {page, live, floating}) {
        EXPECT_TRUE(window->isWindow()) << qPrintable(window->objectName());
        EXPECT_FALSE(rig.docking->isDocked(window));
    }
    EXPECT_EQ(page->geometry(), QRect(10, 20, 300, 200));
    // One page remains in each control because each has a page of its own that belongs to no
    // docked window.
    EXPECT_EQ(rig.ui.pgMaster->count(), 1);
    EXPECT_EQ(rig.ui.pgMain->count(), 1);
}

TEST(Docking, SavedDockSiteComesBack)
{
    struct Case
    {
        const char *window;
        DockSite site;
    };
    const Case cases[] = {
        {"F1", DockSite::pgMain},
        {"F2", DockSite::pgMaster},
        {"F3", DockSite::pgPageControl},
        {"frmLinearMap", DockSite::pnlRightSide},
        {"F4", DockSite::None},
    };
    for (const Case &c : cases) {
        IniFile ini;
        const QString name = QString::fromLatin1(c.window);
        {
            // The inner scope destroys the saving rig before the second one is built, so the ini
            // data is all that links the two.
            DockRig saved;
            QWidget *window = saved.window(name);
            if (c.site != DockSite::None)
                saved.docking->dock(window, c.site);
            FormLayout layout(window);
            SaveFormLayoutToIniFile(layout, ini, true);
        }
        EXPECT_EQ(ini.readString(name, u"DockSite"_s, {}), DockSiteName(c.site)) << c.window;
        DockRig restored;
        QWidget *window = restored.window(name);
        // Docking comes back through restoreDocking, a separate step, because RestoreFormLayout
        // neither docks nor undocks a window.
        restored.docking->restoreDocking(window, ini, name);
        EXPECT_EQ(restored.docking->siteOf(window), c.site) << c.window;
    }
}

TEST(Docking, DamagedDockSiteLeavesTheWindowFloating)
{
    // The second text names something that is no dock site, the third has no DockSite key, and the
    // fourth names a usable site that Docked=0 overrules.
    const char *texts[] = {"[F1]\nDocked=1\nDockSite=pnlRightSide\n", // not the linear map
        "[F1]\nDocked=1\nDockSite=frmMain\n", "[F1]\nDocked=1\n",
        "[F1]\nDocked=0\nDockSite=pgMain\n"};
    for (const char *text : texts) {
        DockRig rig;
        QWidget *window = rig.window(u"F1"_s);
        IniFile ini;
        ini.setText(QString::fromLatin1(text));
        rig.docking->restoreDocking(window, ini, u"F1"_s);
        EXPECT_TRUE(window->isWindow()) << text;
        EXPECT_FALSE(rig.docking->isDocked(window)) << text;
    }
}

TEST(Docking, DockCommandsFollowTheLock)
{
    DockRig rig;
    QWidget *window = rig.window(u"F1"_s);
    QWidget *other = rig.window(u"F2"_s);
    // The menu gets no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menu(rig.docking->dockMenu(window, {window, other}, nullptr));
    QStringList enabled;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->text());
    }
    // The window is in the list passed to dockMenu, yet no enabled command offers to dock it into
    // itself.
    EXPECT_EQ(enabled,
        QStringList({u"Dock into Main Pages"_s, u"Dock into Live Sections Pages"_s,
            u"Dock into Dock Host"_s, u"Dock into F2"_s}));
    // at(3) counts the menu's whole list, separators and disabled entries included, so it matches
    // the fourth enabled text only while none of those stands before it.
    menu->actions().at(3)->trigger(); // into F2: both become tabs of the host
    EXPECT_EQ(rig.docking->siteOf(other), DockSite::pgPageControl);
    EXPECT_EQ(rig.docking->siteOf(window), DockSite::pgPageControl);
}

} // namespace
} // namespace vantrel
