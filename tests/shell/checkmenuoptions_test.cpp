/*
 * Runs the check handler toggleMenuItem against real menus, controls and a session model, and
 * checks which items end up checked and what reaches the options, the model, the window and the
 * class file. CheckRig holds all of these and connects the menu actions to the handler. Tests
 * arrange a state with setChecked, which does not run the handler, then start it with a press or
 * with a null sender. Other tests cover saving and restoring the checks and the states forced at
 * start-up.
 */
#include "shell/checkmenuoptions.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"
#include "shell/menustates.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMutex>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window's menus and controls with a session model, wired to the check handler the
// way the main window wires it.
struct CheckRig
{
    // The targets hold pointers into this same object, and the connected lambdas capture it, so a
    // rig has to stay where it was built.
    CheckRig()
    {
        targets.model = &model;
        targets.inputLock = &lock;
        targets.classMenusFile = folder.filePath(u"ClassMenus.ini"_s);
        targets.ui = &ui;
        // Only the names listed by CheckMenuItemNames get the handler. Pressing another item flips
        // its check and does nothing more here.
        for (const QString &name : CheckMenuItemNames()) {
            QAction *action = menus.item(name);
            QObject::connect(action, &QAction::triggered, [this, action] { click(action); });
        }
    }

    // The expectation does not stop the test, so a wrong name is reported here first and the null
    // pointer is then used by the caller.
    QAction *item(const QString &name) const
    {
        QAction *action = menus.item(name);
        EXPECT_NE(action, nullptr) << qPrintable(name);
        return action;
    }
    bool checked(const QString &name) const { return item(name)->isChecked(); }
    // A null sender runs the handler with no item clicked, which brings options, model and window
    // in line with the current checks.
    void click(QAction *sender) { toggleMenuItem(menus, options, targets, sender); }
    // A user's click: the check flips first, then the handler runs.
    void press(const QString &name) { item(name)->trigger(); }

    // Run-time class items as the Classes submenu makes them.
    QList<QAction *> addClasses(const QStringList &names)
    {
        // The class items hang under the menu of mnuClasses, and each one also has an entry of the
        // same name in the model's ClassList.
        QMenu *classes = item(u"mnuClasses"_s)->menu();
        model.ClassList.setLength(int32_t(names.size()));
        QList<QAction *> items;
        for (const QString &name : names) {
            // The action is appended at the end of the round, so the size of the list is still the
            // index of the class being added.
            model.ClassList[int32_t(items.size())].Name = name;
            QAction *action = classes->addAction(name);
            // The object name is also the key in the class file. A bare prefix is enough for names
            // such as GTP; a name with spaces or punctuation would need ClassItemName to match.
            action->setObjectName(u"mnu"_s + name);
            action->setCheckable(true);
            action->setChecked(true);
            QObject::connect(action, &QAction::triggered, [this, action] { click(action); });
            items.append(action);
        }
        return items;
    }

    // Members are built in this order and destroyed in reverse, so main has to come before menus
    // and ui, which are given its address.
    QTemporaryDir folder;
    QMainWindow main;
    MainMenus menus {&main};
    MainWindowUi ui {&main};
    SessionModel model;
    ModelLock lock;
    MenuOptions options;
    CheckMenuTargets targets;
};

TEST(CheckMenu, RadioItemsExcludeTheirGroupUnderTheSameParent)
{
    struct Case
    {
        const char *chosen;
        const char *cleared;
    };
    const Case cases[] = {
        {"mnuRaceRoad", "mnuRaceOval"},
        {"mnuDistanceRace", "mnuTimeDistanceRace"},
        {"mnuTimedRace", "mnuTimeDistanceRace"},
        {"mnuLTR_P1BestLap", "mnuLTR_AverageLap"},
        {"mnuVsBS", "mnuVsBL"},
        {"mnuVsP1", "mnuVsBL"},
        {"mnuvsP1Optimal", "mnuvsOptimal"},
        {"mnuTelemetryCenter", "mnuTelemetryTopLeft"},
    };
    for (const Case &c : cases) {
        // A new rig for each case keeps the choice made in one case from affecting the next.
        CheckRig rig;
        const QString chosen = QString::fromLatin1(c.chosen);
        const QString cleared = QString::fromLatin1(c.cleared);
        if (chosen == u"mnuRaceRoad"_s)
            rig.item(cleared)->setChecked(true);
        // The rival must be on beforehand, or finding it off afterwards would prove nothing.
        // mnuRaceOval is the one rival that has to be switched on by hand.
        ASSERT_TRUE(rig.checked(cleared)) << c.cleared;
        rig.item(chosen)->setChecked(true);
        EXPECT_FALSE(rig.checked(cleared)) << c.chosen;
    }
    // Group 2 of the results popup and group 2 of the Options menu are different groups.
    CheckRig rig;
    rig.item(u"mnuLTR_LastLap"_s)->setChecked(true);
    EXPECT_TRUE(rig.checked(u"mnuTimeDistanceRace"_s));
    EXPECT_TRUE(rig.checked(u"mnuvsOptimal"_s));
}

TEST(CheckMenu, HideDeltasAndOnlyDeltasExcludeEachOther)
{
    struct Case
    {
        bool hide;
        bool only;
        const char *sender; // nullptr: the run with no sender
        bool hideAfter;
        bool onlyAfter;
    };
    const Case cases[] = {
        {true, false, "mnuOnlyDeltas", false, true}, // Only Deltas clicked on
        {false, true, "mnuHideDeltas", true, false}, // Hide Deltas clicked on
        {true, true, nullptr, false, true}, // both stored: Hide Deltas goes
        {true, false, "mnuHideDeltas", false, false}, // Hide Deltas clicked off
    };
    for (const Case &c : cases) {
        CheckRig rig;
        // setChecked emits no triggered signal, so the handler first runs at the press or click
        // below.
        rig.item(u"mnuHideDeltas"_s)->setChecked(c.hide);
        rig.item(u"mnuOnlyDeltas"_s)->setChecked(c.only);
        // A press flips the sender before the handler sees it. In the first case both items are
        // therefore on when the handler runs, and the one just clicked wins. In the last case the
        // press switches Hide Deltas off, and Only Deltas must not come on in its place.
        if (c.sender)
            rig.press(QString::fromLatin1(c.sender));
        else
            rig.click(nullptr);
        EXPECT_EQ(rig.checked(u"mnuHideDeltas"_s), c.hideAfter) << (c.sender ? c.sender : "-");
        EXPECT_EQ(rig.checked(u"mnuOnlyDeltas"_s), c.onlyAfter) << (c.sender ? c.sender : "-");
    }
}

TEST(CheckMenu, LogTelemetryCannotBeSwitchedOn)
{
    CheckRig rig;
    rig.press(u"mnuLogTelemetry"_s);
    EXPECT_FALSE(rig.checked(u"mnuLogTelemetry"_s));
    EXPECT_FALSE(rig.item(u"mnuLogTelemetry"_s)->isVisible());
    EXPECT_FALSE(rig.options.LogTelemetry);
}

TEST(CheckMenu, UncheckingTheLastClassChecksThemAll)
{
    CheckRig rig;
    const QList<QAction *> classes = rig.addClasses({u"GTP"_s, u"GTD"_s, u"LMP2"_s});
    classes[0]->trigger();
    classes[1]->trigger();
    const IniFile kept(rig.targets.classMenusFile);
    // The default passed to readBool is the opposite of the expected value, so a key that was
    // never written fails the check.
    EXPECT_FALSE(kept.readBool(u"frmMain"_s, u"mnuGTP"_s, true));
    EXPECT_FALSE(kept.readBool(u"frmMain"_s, u"mnuGTD"_s, true));
    EXPECT_TRUE(kept.readBool(u"frmMain"_s, u"mnuLMP2"_s, false));

    classes[2]->trigger(); // the last one off: all on again
    for (const QAction *action : classes)
        EXPECT_TRUE(action->isChecked()) << qPrintable(action->text());
    // All Classes does not keep a check of its own, even when every class is on.
    EXPECT_FALSE(rig.checked(u"mnuAllClasses"_s));
    const IniFile rewritten(rig.targets.classMenusFile);
    // GTP was stored as false after the first click, so reading true shows the recheck was written
    // to the file too.
    EXPECT_TRUE(rewritten.readBool(u"frmMain"_s, u"mnuGTP"_s, false));
}

TEST(CheckMenu, AllAndMyClass)
{
    CheckRig rig;
    const QList<QAction *> classes = rig.addClasses({u"GTP"_s, u"GTD"_s});
    // My Class keeps the class whose name equals the team car's, here GTD, and switches GTP off.
    rig.model.TeamCarInfo.ClassName = u"GTD"_s;
    rig.press(u"mnuMyClass"_s);
    EXPECT_FALSE(classes[0]->isChecked());
    EXPECT_TRUE(classes[1]->isChecked());
    // The item clears its own check after acting, so it works as a command and not as a lasting
    // state.
    EXPECT_FALSE(rig.checked(u"mnuMyClass"_s));
    rig.press(u"mnuAllClasses"_s);
    EXPECT_TRUE(classes[0]->isChecked());
    EXPECT_FALSE(rig.checked(u"mnuAllClasses"_s));
}

TEST(CheckMenu, SingleClassIsNotWrittenAndNeverRechecked)
{
    CheckRig rig;
    const QList<QAction *> classes = rig.addClasses({u"GTP"_s});
    // With three classes, switching off the last one turns them all on again. With a single class
    // it stays off and no file is created.
    classes[0]->trigger();
    EXPECT_FALSE(QFile::exists(rig.targets.classMenusFile));
    EXPECT_FALSE(classes[0]->isChecked());
}

TEST(CheckMenu, EveryCheckItemRoundTripsThroughItsKey)
{
    IniFile ini;
    QStringList flipped;
    {
        CheckRig saved;
        // Grouped actions are skipped because checking one clears another, so a flip would not
        // hold. Two of them are set by name after the loop instead.
        for (QAction *action : saved.main.findChildren<QAction *>()) {
            if (!action->isCheckable() || action->objectName().isEmpty() || action->actionGroup())
                continue;
            action->setChecked(!action->isChecked());
            flipped.append(action->objectName());
        }
        saved.item(u"mnuLTR_LastLap"_s)->setChecked(true);
        saved.item(u"mnuVsP1"_s)->setChecked(true);
        for (QObject *menu : saved.menus.menus())
            SaveMenuChecks(menu, ini, u"frmMain"_s);
    }
    // Guards the filter above: if these items lost their name or stopped being checkable, the loop
    // would pass over them without a word.
    for (const char *name :
        {"mnuHideAnnouncements", "mnuFLTAsPercentage", "mnuClearSectionsonNewLap",
            "mnuDisableDocking", "mnuTelemetryGrouped", "mnuIncludeTowCar"})
        EXPECT_TRUE(flipped.contains(QString::fromLatin1(name))) << name;
    // An untouched rig supplies the default states. Every flipped item must differ from it after
    // the restore, which shows that the stored value was really applied.
    const CheckRig fresh;
    CheckRig restored;
    for (QObject *menu : restored.menus.menus())
        RestoreMenuChecks(menu, ini, u"frmMain"_s);
    for (const QString &name : flipped) {
        // readBool falls back to false for an absent key, which would look like a stored false, so
        // the key's presence is checked first.
        ASSERT_TRUE(ini.valueExists(u"frmMain"_s, name)) << qPrintable(name);
        EXPECT_EQ(restored.checked(name), ini.readBool(u"frmMain"_s, name, false))
            << qPrintable(name);
        EXPECT_NE(restored.checked(name), fresh.checked(name)) << qPrintable(name);
    }
    EXPECT_TRUE(restored.checked(u"mnuLTR_LastLap"_s));
    EXPECT_FALSE(restored.checked(u"mnuLTR_AverageLap"_s));
    EXPECT_TRUE(restored.checked(u"mnuVsP1"_s));
    EXPECT_FALSE(restored.checked(u"mnuVsBL"_s));
}

TEST(CheckMenu, StartUpForcesItsStatesOverTheStoredOnes)
{
    struct Case
    {
        const char *item;
        bool stored;
        bool checked;
        bool visible;
    };
    // Every forced item is stored with the opposite of its expected check, so a state that was
    // merely left alone cannot pass.
    const Case cases[] = {
        {"mnuDisableDocking", false, true, true}, {"mnuCombineQ", false, true, true},
        {"mnuLogTelemetry", true, false, false}, {"mnuExcludeOtherClasses", true, false, false},
        {"mnuLiveSectionsExcludeOtherClasses", true, false, false},
        {"mnuUseThread", true, false, false}, {"mnuDisableDB", true, false, true},
        {"mnuMonitorSteering", true, false, false},
        {"mnuCalculateQRollingLapAverage", true, false, false},
        {"mnuShowMinutes", false, false, true}, // not forced: the stored state stays
    };
    CheckRig rig;
    for (const Case &c : cases)
        rig.item(QString::fromLatin1(c.item))->setChecked(c.stored);
    rig.menus.applyStartupStates(false);
    for (const Case &c : cases) {
        QAction *action = rig.item(QString::fromLatin1(c.item));
        EXPECT_EQ(action->isChecked(), c.checked) << c.item;
        EXPECT_EQ(action->isVisible(), c.visible) << c.item;
    }
    EXPECT_FALSE(rig.checked(u"mnuConnecttoTimingScoring"_s));
    EXPECT_FALSE(rig.item(u"mnuTelemetryMenu"_s)->isVisible());
    // The argument decides the check of mnuConnecttoTimingScoring: off after false, on after true.
    rig.menus.applyStartupStates(true);
    EXPECT_TRUE(rig.checked(u"mnuConnecttoTimingScoring"_s));
}

TEST(CheckMenu, OptionsAndSessionFlagsFollowTheChecks)
{
    CheckRig rig;
    rig.item(u"mnuShowMinutes"_s)->setChecked(false);
    rig.item(u"mnuTowFilter"_s)->setChecked(true);
    rig.item(u"mnuMetric"_s)->setChecked(true);
    rig.item(u"mnuDeltaPercentage"_s)->setChecked(true);
    rig.item(u"mnuCombineQ"_s)->setChecked(true);
    rig.item(u"mnuIgnoreXElapsedTIme"_s)->setChecked(true);
    rig.item(u"mnuSectionRankByPercent"_s)->setChecked(true);
    rig.click(nullptr);
    EXPECT_FALSE(rig.options.ShowMinutes);
    EXPECT_FALSE(rig.model.ShowMinutes);
    EXPECT_TRUE(rig.options.TowFilter);
    EXPECT_TRUE(rig.model.TowFilter);
    EXPECT_TRUE(rig.model.LiveSessionInfo.Metric);
    EXPECT_TRUE(rig.options.DeltaPercentage);
    EXPECT_TRUE(rig.options.CombineQ);
    // This item is the inverse of its option: checking it switches UseXElapsedTime off.
    EXPECT_FALSE(rig.options.UseXElapsedTime);
    EXPECT_TRUE(rig.model.SectionRankByPercent);
}

TEST(CheckMenu, RaceKindResetsTheRaceLengthEachTime)
{
    CheckRig rig;
    // The second round presses the same item again, and the race length must still go back to 0.
    for (int time = 0; time < 2; ++time) {
        rig.model.LiveSessionInfo.RaceLaps = 40;
        rig.options.FuelWindowRaceLaps = 40;
        rig.press(u"mnuDistanceRace"_s);
        EXPECT_EQ(rig.model.LiveSessionInfo.RaceLaps, 0);
        EXPECT_EQ(rig.options.FuelWindowRaceLaps, 0);
    }
    rig.model.LiveSessionInfo.RaceLaps = 40;
    rig.press(u"mnuTimedRace"_s); // not a handler item
    // A run without a sender must leave the 40 laps alone, because the reset belongs to the click
    // and not to the checked state.
    rig.click(nullptr);
    EXPECT_EQ(rig.model.LiveSessionInfo.RaceLaps, 40);
}

TEST(CheckMenu, CompareCarAsksWithTheLastCarOrTheTeamCar)
{
    CheckRig rig;
    rig.model.TeamCarInfo.Number = u"7"_s;
    QStringList asked;
    QString answer;
    // answer is captured by reference, so changing it later in the test changes what the next
    // question returns. Returning the car that was offered stands for a cancelled dialog.
    rig.targets.askCompareCar = [&](const QString &current) {
        asked.append(current);
        return answer.isNull() ? current : answer; // a null answer: cancelled
    };
    rig.item(u"mnuvsCarBestLap"_s)->setVisible(true);
    rig.press(u"mnuvsCarBestLap"_s); // cancelled: the team car stays
    EXPECT_EQ(rig.options.CompareCarNumber, u"7"_s);
    EXPECT_TRUE(rig.checked(u"mnuvsCarBestLap"_s));
    answer = u"12"_s;
    rig.press(u"mnuVsCarBestSplits"_s);
    EXPECT_EQ(rig.options.CompareCarNumber, u"12"_s);
    // A default QString is null, which puts the callback back to cancelling.
    answer = QString();
    rig.press(u"mnuvsCarBestLap"_s); // cancelled: the last car stays
    EXPECT_EQ(rig.options.CompareCarNumber, u"12"_s);
    EXPECT_TRUE(rig.checked(u"mnuvsCarBestLap"_s));
    // The first question offers team car 7. Cancelling keeps 7, so the second offers it again, and
    // its answer, 12, is what the third offers.
    EXPECT_EQ(asked, QStringList({u"7"_s, u"7"_s, u"12"_s}));
}

TEST(CheckMenu, LayoutChecksReachTheMainWindow)
{
    CheckRig rig;
    // Child widgets count as visible only while their window is shown, so without this the
    // announcements list would look hidden in both halves.
    rig.main.show();
    rig.item(u"mnuHideAnnouncements"_s)->setChecked(true);
    rig.item(u"mnuFlipwithTrackMap"_s)->setChecked(true);
    rig.item(u"mnuGridborders"_s)->setChecked(false);
    rig.item(u"mnuSessionTime"_s)->setChecked(true);
    rig.click(nullptr);
    EXPECT_FALSE(rig.ui.lstAnnouncements->isVisible());
    // Flipped, the track map is the second pane of the splitter; unflipped it is the first, at
    // index 0.
    EXPECT_EQ(rig.ui.splSessionResults->indexOf(rig.ui.pnlTrackMap), 1);
    EXPECT_FALSE(rig.ui.sgdSessionResults->showGrid());
    EXPECT_EQ(rig.ui.sgdSessionStatus->horizontalHeaderItem(1)->text(), u"Session"_s);

    // The second half undoes the settings to show that the handler also puts the layout back.
    rig.item(u"mnuHideAnnouncements"_s)->setChecked(false);
    rig.item(u"mnuFlipwithTrackMap"_s)->setChecked(false);
    rig.item(u"mnuSessionTime"_s)->setChecked(false);
    rig.click(nullptr);
    EXPECT_TRUE(rig.ui.lstAnnouncements->isVisible());
    EXPECT_EQ(rig.ui.splSessionResults->indexOf(rig.ui.pnlTrackMap), 0);
    EXPECT_EQ(rig.ui.sgdSessionStatus->horizontalHeaderItem(1)->text(), u"Elapsed"_s);
}

TEST(CheckMenu, DockingLockFollowsTheItem)
{
    CheckRig rig;
    // Declared after the rig, so it is destroyed first, while the widgets and the action it was
    // given still exist.
    DockManager docking({&rig.main, rig.ui.pgMaster, rig.ui.pgMain, rig.ui.pnlTrackMap,
                            rig.ui.pnlRightSide, rig.ui.splRunningOrder},
        rig.item(u"mnuDisableDocking"_s));
    // The handler reaches the dock manager through this pointer, so it is set before the first
    // press.
    rig.targets.docking = &docking;
    EXPECT_TRUE(rig.checked(u"mnuDisableDocking"_s));
    // The item starts checked, meaning locked, so the first press unchecks it and opens the
    // docking sites. The second press closes them again.
    rig.press(u"mnuDisableDocking"_s);
    EXPECT_EQ(rig.item(u"mnuDisableDocking"_s)->text(), u"Docking Unlocked"_s);
    EXPECT_TRUE(docking.mainSitesOpen());
    rig.press(u"mnuDisableDocking"_s);
    EXPECT_EQ(rig.item(u"mnuDisableDocking"_s)->text(), u"Docking Locked"_s);
    EXPECT_FALSE(docking.mainSitesOpen());
}

TEST(CheckMenu, AutoTemplateDropsTheChosenTemplate)
{
    CheckRig rig;
    rig.item(u"mnuQualifyingRoad"_s)->setChecked(true);
    // Switched off first so that the press turns it on; it is the change to on that drops the
    // chosen mnuQualifyingRoad.
    rig.item(u"mnuAutoTemplate"_s)->setChecked(false);
    rig.press(u"mnuAutoTemplate"_s);
    EXPECT_TRUE(rig.checked(u"mnuAutoTemplate"_s));
    EXPECT_EQ(rig.menus.checkedSessionType(), nullptr);
}

} // namespace
} // namespace vantrel
