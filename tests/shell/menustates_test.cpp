/*
 * Checks that menu check marks, table column layouts and file dialog filters survive the trip
 * through the shell's helper functions. The menu tests build real QMenu trees, save them into an
 * in-memory IniFile, change or rebuild the tree and restore from the same IniFile. An item's
 * object name is its key in the ini section, so two separately built menus can exchange their
 * state. The column test does the same between two tables that share an object name but differ in
 * column count. The last test turns a "name|mask" list into Qt name filters.
 */
#include "shell/menustates.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The name serves as both the visible text and the object name; the object name is what the save
// uses as its key, so it has to be unique within a test menu.
QAction *checkItem(QMenu *menu, const QString &name, bool checked)
{
    QAction *item = menu->addAction(name);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

// Options menu: two check items, an unnamed item and a submenu with one item.
struct MainMenu
{
    // A submenu is itself an action, so its menuAction() gets an object name too. That is why
    // mnuOptions and mnuPitLane turn up among the saved keys although neither is a check item.
    MainMenu()
    {
        options = bar.addMenu(u"Options"_s);
        options->menuAction()->setObjectName(u"mnuOptions"_s);
        showMinutes = checkItem(options, u"mnuShowMinutes"_s, true);
        towFilter = checkItem(options, u"mnuTowFilter"_s, false);
        // Only the text is set here, not the object name, so this item has no key to be saved or
        // restored under.
        unnamed = options->addAction(u"no name"_s);
        unnamed->setCheckable(true);
        QMenu *sub = options->addMenu(u"Pit Lane"_s);
        sub->menuAction()->setObjectName(u"mnuPitLane"_s);
        mergePitLane = checkItem(sub, u"mnuMergePitLane"_s, false);
    }
    // The bar owns the menus and, through them, the items; the pointers below only refer to them
    // and are valid as long as this struct lives.
    QMenuBar bar;
    QMenu *options = nullptr;
    QAction *showMinutes = nullptr;
    QAction *towFilter = nullptr;
    QAction *unnamed = nullptr;
    QAction *mergePitLane = nullptr;
};

TEST(MenuChecks, RoundTripByItemName)
{
    MainMenu saved;
    saved.towFilter->setChecked(true);
    saved.mergePitLane->setChecked(true);
    saved.unnamed->setChecked(true);
    IniFile ini;
    SaveMenuChecks(&saved.bar, ini, u"frmMain"_s);
    // The keys come depth first, a menu's own action before its items, and the unnamed item is
    // left out.
    EXPECT_EQ(ini.readSection(u"frmMain"_s),
        (QStringList {u"mnuOptions"_s, u"mnuShowMinutes"_s, u"mnuTowFilter"_s, u"mnuPitLane"_s,
            u"mnuMergePitLane"_s}));
    EXPECT_EQ(ini.readString(u"frmMain"_s, u"mnuTowFilter"_s, QString()), u"1"_s);

    MainMenu restored;
    // Turned off so that the restore has to bring back the saved "on" instead of merely keeping
    // the initial state.
    restored.showMinutes->setChecked(false);
    int triggered = 0;
    // Restoring changes this item from off to on. It must do so without emitting triggered, or
    // every start would run the commands behind the restored items.
    QObject::connect(restored.towFilter, &QAction::triggered, [&] { ++triggered; });
    RestoreMenuChecks(&restored.bar, ini, u"frmMain"_s);
    EXPECT_TRUE(restored.showMinutes->isChecked());
    EXPECT_TRUE(restored.towFilter->isChecked());
    EXPECT_TRUE(restored.mergePitLane->isChecked());
    // It was checked in the saved menu, but without a name that state has nowhere to travel.
    EXPECT_FALSE(restored.unnamed->isChecked());
    EXPECT_EQ(triggered, 0);
}

TEST(MenuChecks, MissingItemKeepsItsState)
{
    IniFile ini;
    ini.writeBool(u"Options"_s, u"mnuTowFilter"_s, true);
    MainMenu menu;
    // The ini holds only mnuTowFilter. A missing key must not read as "off", so mnuShowMinutes
    // stays checked.
    RestoreMenuChecks(menu.options, ini, u"Options"_s);
    EXPECT_TRUE(menu.showMinutes->isChecked());
    EXPECT_TRUE(menu.towFilter->isChecked());
    // A single action is a menu of its own.
    IniFile single;
    SaveMenuChecks(menu.towFilter, single, u"F7"_s);
    EXPECT_EQ(single.readSection(u"F7"_s), QStringList {u"mnuTowFilter"_s});
}

TEST(MenuChecks, ExclusiveGroupComesBackAsSaved)
{
    QMenu menu;
    QActionGroup group(&menu);
    QAction *laps = checkItem(&menu, u"mnuSortLaps"_s, true);
    QAction *best = checkItem(&menu, u"mnuSortBest"_s, false);
    QAction *last = checkItem(&menu, u"mnuSortLast"_s, false);
    for (QAction *item : {laps, best, last})
        group.addAction(item);
    laps->setChecked(true);

    IniFile ini;
    best->setChecked(true);
    SaveMenuChecks(&menu, ini, u"Scoreboard"_s);
    // Moves the check away after the save, which recorded off, on, off. The restore must bring it
    // back to best and leave the group agreeing with its items.
    last->setChecked(true);
    RestoreMenuChecks(&menu, ini, u"Scoreboard"_s);
    EXPECT_FALSE(laps->isChecked());
    EXPECT_TRUE(best->isChecked());
    EXPECT_FALSE(last->isChecked());
    EXPECT_EQ(group.checkedAction(), best);
}

TEST(GridColumns, RestoreKeepsColumnsBeyondTheSavedOnes)
{
    QStandardItemModel savedModel(2, 3);
    savedModel.setHorizontalHeaderLabels({u"Pos"_s, u"Car"_s, u"Gap"_s});
    QTableView saved;
    // The object name is the ini section, so both tables need the same one.
    saved.setObjectName(u"sgdRunningOrder"_s);
    saved.setModel(&savedModel);
    saved.setColumnWidth(0, 40);
    saved.setColumnWidth(1, 55);
    // Qt reports a width of 0 for a hidden column, so hiding is stored as width 0 and a restored 0
    // hides the column again.
    saved.setColumnHidden(2, true);
    IniFile ini;
    SaveGridColumns(&saved, ini);
    EXPECT_EQ(ini.readString(u"sgdRunningOrder"_s, u"Col_1_Name"_s, QString()), u"Car"_s);
    EXPECT_EQ(ini.readInteger(u"sgdRunningOrder"_s, u"Col_1_Width"_s, -1), 55);
    EXPECT_EQ(ini.readInteger(u"sgdRunningOrder"_s, u"Col_2_Width"_s, -1), 0);

    // One column more than was saved, and other titles in columns 0 and 1, to tell restored
    // headers from untouched ones. Column 3 has no saved entry and must keep its title, its width
    // of 77 and its visibility.
    QStandardItemModel model(2, 4);
    model.setHorizontalHeaderLabels({u"P"_s, u"No"_s, u"Gap"_s, u"Laps"_s});
    QTableView grid;
    grid.setObjectName(u"sgdRunningOrder"_s);
    grid.setModel(&model);
    grid.setColumnWidth(3, 77);
    RestoreGridColumns(&grid, ini);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Pos"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Car"_s);
    EXPECT_EQ(grid.columnWidth(1), 55);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), u"Laps"_s);
    EXPECT_EQ(grid.columnWidth(3), 77);
    EXPECT_FALSE(grid.isColumnHidden(3));
}

TEST(FileTypes, PairsOfNameAndMask)
{
    // Names and masks alternate between the bars. Semicolons within a mask become the blanks Qt
    // expects between patterns, and a last name without a mask gets empty parentheses.
    EXPECT_EQ(FileTypeFilters(u"CSV|*.csv|All Files|*.*"_s),
        (QStringList {u"CSV (*.csv)"_s, u"All Files (*.*)"_s}));
    EXPECT_EQ(FileTypeFilters(u"Logs|*.txt;*.log|Odd"_s),
        (QStringList {u"Logs (*.txt *.log)"_s, u"Odd ()"_s}));
    EXPECT_TRUE(FileTypeFilters(QString()).isEmpty());

    QFileDialog dialog;
    SetFileTypes(dialog, u"CSV|*.csv|All Files|*.*"_s);
    EXPECT_EQ(dialog.nameFilters().size(), 2);
}

} // namespace
} // namespace vantrel
