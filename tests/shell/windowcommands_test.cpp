/*
 * Triggers entries of the main window's menus and checks what becomes of the program's windows,
 * whether they float, are docked or have yet to be made. A rig builds the main window, its menus,
 * the docking manager and the command object, and a press triggers the menu action itself, so a
 * test takes the same path as a click. The commands find a window through one callback of the rig
 * and have it made through another. The last tests fill the Windows menu by emitting its
 * aboutToShow signal and look at the walk that collects owned windows.
 */
#include "shell/windowcommands.h"

#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window with a best-splits window (F1) and the popup commands wired as the program
// wires them.
struct PopupRig
{
    PopupRig()
    {
        // The main window is shown before anything is docked: a child widget reports itself
        // visible only while its parents are, and the checks on docked windows rely on that.
        main.resize(1200, 800);
        main.show();
        menus.item(u"mnuDisableDocking"_s)->setChecked(false);
        docking = std::make_unique<DockManager>(
            DockSites {
                &main, ui.pgMaster, ui.pgMain, ui.pnlTrackMap, ui.pnlRightSide, ui.splRunningOrder},
            menus.item(u"mnuDisableDocking"_s));
        bestSplits = window(u"F1"_s);
        commands = new WindowCommands(
            menus, ui, *docking, &main,
            [this](const QString &name) -> QWidget * {
                for (QWidget *form : OwnedForms(&main)) {
                    if (form->objectName() == name)
                        return form;
                }
                // findChildren goes down the whole widget tree, so it also reaches a window whose
                // parent has become a dock page. The loop returns the first match and falls
                // through to null when there is none.
                for (QWidget *form : main.findChildren<QWidget *>(name))
                    return form;
                return nullptr;
            },
            [this](const QString &name) {
                // Keeps a record of each window made on demand, so a test can tell it from those
                // it created itself through window().
                made.push_back(window(name));
                return made.back();
            });
    }

    QWidget *window(const QString &name)
    {
        // Qt::Window keeps the widget a top-level window although it has a parent; the main window
        // owns and deletes it. It stays hidden until something shows it.
        auto *made = new QWidget(&main, Qt::Window);
        made->setObjectName(name);
        made->setWindowTitle(name);
        made->setGeometry(100, 100, 300, 200);
        return made;
    }

    void press(const QString &item) { menus.item(item)->trigger(); }

    // The order of the members matters: menus and ui take the address of main when they are built,
    // and main, which owns the test windows, is destroyed after the members below it.
    QMainWindow main;
    MainMenus menus {&main};
    MainWindowUi ui {&main};
    std::unique_ptr<DockManager> docking;
    QWidget *bestSplits = nullptr;
    std::vector<QWidget *> made;
    WindowCommands *commands = nullptr;
};

TEST(PopupCommands, F1ShowsThenHidesAFloatingWindow)
{
    PopupRig rig;
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_TRUE(rig.bestSplits->isVisible());
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_FALSE(rig.bestSplits->isVisible());
}

TEST(PopupCommands, F1RestoresAMinimisedWindowInsteadOfHidingIt)
{
    PopupRig rig;
    // Qt still reports a minimised window as visible, so a command that toggled on isVisible()
    // alone would hide it here.
    rig.bestSplits->showMinimized();
    ASSERT_TRUE(rig.bestSplits->isMinimized());
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_TRUE(rig.bestSplits->isVisible());
    EXPECT_FALSE(rig.bestSplits->isMinimized());
}

TEST(PopupCommands, F1BringsADockHostPageForwardAndNeverHidesIt)
{
    PopupRig rig;
    // The font is set on the splits panel alone, with an unusual size, so that finding 17 on the
    // dock host later shows where it came from.
    rig.ui.pnlSplits->setFont(QFont(u"Courier"_s, 17));
    QWidget *lapTimes = rig.window(u"F3"_s);
    rig.bestSplits->show();
    lapTimes->show();
    // The window dropped on keeps page 0 and the dropped one becomes page 1, so F1's page starts
    // out behind the other.
    ASSERT_TRUE(rig.docking->dropOnto(lapTimes, rig.bestSplits));
    TfrmDockHost *host = rig.docking->dockHost();
    QTabWidget *pages = host->pgPageControl();
    ASSERT_EQ(pages->currentIndex(), 1); // the dropped window's page
    host->hide();

    rig.press(u"mnuFastestSplits"_s);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(rig.bestSplits->isVisible());
    EXPECT_EQ(host->font().pointSize(), 17); // the live-sections font
    // The page is now in front and the host visible, the state in which a floating window would be
    // hidden; a docked one has to stay.
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(rig.bestSplits->isVisible());

    host->showMinimized();
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_FALSE(host->isMinimized());
}

TEST(PopupCommands, F1BringsAMainWindowPageForward)
{
    PopupRig rig;
    rig.docking->dock(rig.bestSplits, DockSite::pgMain);
    // Another page is put in front first, so that the press has something to change. The docked
    // window sits inside its page, hence the comparison with its parent widget.
    rig.ui.pgMain->setCurrentIndex(0);
    rig.press(u"mnuFastestSplits"_s);
    EXPECT_EQ(rig.ui.pgMain->currentWidget(), rig.bestSplits->parentWidget());
    EXPECT_TRUE(rig.bestSplits->isVisible());
}

TEST(PopupCommands, WindowInAPanelIsToggled)
{
    PopupRig rig;
    QWidget *linearMap = rig.window(u"frmLinearMap"_s);
    rig.docking->dock(linearMap, DockSite::pnlRightSide);
    // Docking has shown the window by itself, as window() leaves it hidden; the first press
    // therefore hides it.
    ASSERT_TRUE(linearMap->isVisible());
    rig.press(u"mnuLinearMap"_s);
    EXPECT_FALSE(linearMap->isVisible());
    rig.press(u"mnuLinearMap"_s);
    EXPECT_TRUE(linearMap->isVisible());
}

TEST(PopupCommands, MissingWindows)
{
    PopupRig rig;
    rig.press(u"mnuLineChart"_s); // no line chart window: nothing happens
    EXPECT_TRUE(rig.made.empty());
    rig.press(u"mnuPitStopAnalysis"_s); // made first, then shown
    // A fatal check, because front() on an empty vector below would be undefined.
    ASSERT_EQ(rig.made.size(), 1u);
    EXPECT_EQ(rig.made.front()->objectName(), u"frmPitStopAnalysis"_s);
    EXPECT_TRUE(rig.made.front()->isVisible());
}

TEST(PopupCommands, MainBringsTheMainViewForward)
{
    PopupRig rig;
    rig.docking->dock(rig.bestSplits, DockSite::pgMaster);
    QWidget *other = rig.window(u"F2"_s);
    rig.docking->dock(other, DockSite::pgMain);
    rig.main.showMinimized();
    rig.press(u"mnuMain"_s);
    // Both page controls have to go back to their own first view, not just the outer one, and the
    // minimised main window has to come up as well.
    EXPECT_EQ(rig.ui.pgMaster->currentWidget(), rig.ui.tabDefault);
    EXPECT_EQ(rig.ui.pgMain->currentWidget(), rig.ui.tabPQ);
    EXPECT_FALSE(rig.main.isMinimized());
}

TEST(PopupCommands, UndockAllAfterCloseAllPopups)
{
    PopupRig rig;
    QWidget *timeCard = rig.window(u"frmTimeCard"_s);
    QWidget *lapChart = rig.window(u"frmLapChart"_s);
    rig.bestSplits->show();
    rig.docking->dock(timeCard, DockSite::pgMaster);
    rig.docking->dock(lapChart, DockSite::pgMain);
    rig.commands->closeAllPopups();
    EXPECT_FALSE(rig.bestSplits->isVisible()); // floating: closed
    EXPECT_TRUE(lapChart->isVisible() || !lapChart->isWindow()); // docked: left alone
    EXPECT_EQ(rig.ui.pgMaster->count(), 1); // the start-up time card is gone with its page
    rig.commands->undockAll();
    // isWindow() is false while the chart sits in a page, so this shows that it was taken out and
    // made a top-level window again.
    EXPECT_TRUE(lapChart->isWindow());
}

// Open all popups clicks every item of the PopUps menu but the whole-window commands, the time
// card's, and the items that would add a second graph or scoreboard window beside an open one.
TEST(PopupCommands, OpenAllPopupsClicksEachItemOnceAndAddsNoSecondWindow)
{
    PopupRig rig;
    // Stands in for the program's knowledge of open windows: graphs and scoreboards count as open,
    // the other families do not.
    rig.commands->setFamilyOpen([](WindowFamily family) {
        return family == WindowFamily::Graph || family == WindowFamily::Scoreboard;
    });
    std::map<QString, int> clicks;
    for (QAction *item : rig.menus.item(u"mnuPopUps"_s)->menu()->actions()) {
        const QString name = item->objectName();
        // Counts the signal itself, so an item counts even if its command finds no window. The
        // name is captured by value because it ends with the loop turn.
        QObject::connect(item, &QAction::triggered, [&clicks, name] { ++clicks[name]; });
    }
    rig.press(u"mnuOpenAllPopups"_s);

    struct Case
    {
        const char16_t *item;
        int clicks;
    };
    // Indexing the map gives 0 for an item that was never clicked, which is what the zero cases
    // compare with.
    for (const Case &c :
        {Case {u"mnuFastestSplits", 1}, Case {u"mnuPitStopAnalysis", 1}, Case {u"mnuLapGraph", 1},
            Case {u"mnuAddMap", 1}, Case {u"mnuAddCustom", 1}, Case {u"mnuAddGraph", 0},
            Case {u"mnuScoreboard", 0}, Case {u"mnuUndockAll", 0}, Case {u"mnuCloseAllPopups", 0},
            Case {u"mnuCompare2Laps", 0}, Case {u"mnuTimeCard", 0}}) {
        const QString item = QString::fromUtf16(c.item);
        EXPECT_EQ(clicks[item], c.clicks) << item.toStdString();
    }
    // Shown, and not closed again by Close All Popups.
    EXPECT_TRUE(rig.bestSplits->isVisible());
    // Many items were clicked but one window was made: mnuPitStopAnalysis is the item that creates
    // its window when it is missing, as MissingWindows shows.
    ASSERT_EQ(rig.made.size(), 1u);
    EXPECT_TRUE(rig.made.front()->isVisible());

    // Nothing open: the adding items are clicked too.
    clicks.clear();
    rig.commands->setFamilyOpen({});
    rig.press(u"mnuOpenAllPopups"_s);
    EXPECT_EQ(clicks[u"mnuAddGraph"_s], 1);
    EXPECT_EQ(clicks[u"mnuScoreboard"_s], 1);
}

TEST(PopupCommands, ResetMovesOnlyFloatingWindowsBackOntoTheDesktop)
{
    PopupRig rig;
    rig.bestSplits->show();
    rig.bestSplits->move(-500, -400);
    QWidget *docked = rig.window(u"F2"_s);
    rig.docking->dock(docked, DockSite::pgMain);
    // A docked window's position is relative to its page, so a reset that treated it like a
    // floating one would shift it inside the page.
    const QPoint dockedAt = docked->pos();
    rig.press(u"mnuResetWindowLocations"_s);
    const QRect desktop = rig.main.screen()->virtualGeometry();
    EXPECT_EQ(rig.bestSplits->geometry().topLeft(), desktop.topLeft());
    EXPECT_EQ(docked->pos(), dockedAt);
}

TEST(WindowsList, ListsVisibleFloatingFormsButNotTheMainWindow)
{
    PopupRig rig;
    QWidget *lapChart = rig.window(u"frmLapChart"_s);
    QWidget *map = rig.window(u"Map_2"_s);
    QWidget *docked = rig.window(u"frmRunningOrder"_s);
    QWidget *hidden = rig.window(u"frmFlagTimes"_s);
    lapChart->show();
    map->show();
    rig.docking->dock(docked, DockSite::pgMain);
    Q_UNUSED(hidden);

    QMenu *menu = rig.menus.item(u"mnuWindows"_s)->menu();
    const auto captions = [menu] {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        return texts;
    };
    // The list is rebuilt when the menu is about to open; emitting the signal does that without
    // putting a popup on the screen.
    emit menu->aboutToShow();
    EXPECT_EQ(captions(), QStringList({u"Reset"_s, u"LapChart"_s, u"Map_2"_s}));

    lapChart->hide();
    rig.bestSplits->show();
    emit menu->aboutToShow();
    // F1 was created before Map_2 but follows it here, as it was shown only after Map_2 had been
    // listed.
    EXPECT_EQ(captions(), QStringList({u"Reset"_s, u"Map_2"_s, u"F1"_s}));

    map->showMinimized();
    // Entry 0 is Reset, so the first window is entry 1.
    menu->actions().at(1)->trigger(); // "Map_2": restored and brought forward
    EXPECT_FALSE(map->isMinimized());
    // The chart is still hidden at this point, so the search by caption does not depend on
    // visibility; it also ignores the mnemonic's ampersand.
    EXPECT_EQ(FindListedForm(OwnedForms(&rig.main), u"&LapChart"_s), lapChart);
    EXPECT_EQ(FindListedForm(OwnedForms(&rig.main), u"Nothing"_s), nullptr);
}

// A window owned by another window (the legend of a map) is the program's floating window too;
// a menu is none.
TEST(WindowsList, ListsWindowsOwnedByOtherWindows)
{
    PopupRig rig;
    QWidget *map = rig.window(u"frmCarTracker"_s);
    auto *legend = new QWidget(map, Qt::Window | Qt::WindowStaysOnTopHint);
    legend->setObjectName(u"frmLegend"_s);
    // A menu is a top-level widget in Qt as well. Were it collected, it would come after its owner
    // and the legend would no longer be last.
    new QMenu(legend);
    const QList<QWidget *> forms = OwnedForms(&rig.main);
    EXPECT_TRUE(forms.contains(map));
    EXPECT_TRUE(forms.contains(legend));
    EXPECT_EQ(forms.indexOf(legend), forms.size() - 1);
    EXPECT_EQ(FindListedForm(forms, u"Legend"_s), legend);
}

} // namespace
} // namespace vantrel
