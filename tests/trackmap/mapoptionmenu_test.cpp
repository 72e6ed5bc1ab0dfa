/*
 * Tests the map's option menu on its own, with no map window around it. Each test builds its own
 * MapOptionMenu, so no check state carries over from one test to the next. An item's object name
 * is both the key for looking it up and its key in the settings file, which is why names are
 * checked as closely as states. Saved checks travel from one menu to a second one through an
 * IniFile, and the signals of the second show how a restore is reported.
 */
#include "trackmap/mapoptionmenu.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QSet>
#include <QSignalSpy>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

TEST(MapOptionMenu, HoldsTheNamedItemsInMenuOrder)
{
    const MapOptionMenu menu;
    QSet<QString> names;
    // Separators are counted among the 147 items and need names as well, because the names go into
    // the same set. A set drops duplicates, so its size matches the item count only when the names
    // are all different.
    int separators = 0;
    for (const QAction *item : menu.items()) {
        EXPECT_FALSE(item->objectName().isEmpty());
        names.insert(item->objectName());
        if (item->isSeparator())
            ++separators;
    }
    EXPECT_EQ(menu.items().size(), 147u);
    EXPECT_EQ(names.size(), 147); // no name twice
    EXPECT_EQ(separators, 8);
    EXPECT_EQ(menu.objectName(), u"ppmMenu"_s);
    EXPECT_EQ(menu.items().front()->objectName(), u"mnuDockMap"_s);
    EXPECT_EQ(menu.items().back()->objectName(), u"mnuGPS"_s);
}

// One expected row of the menu. The caption and the hint are read as UTF-8, the other strings as
// Latin-1.
struct ItemCase
{
    const char *name;
    const char *caption;
    const char *parent; // the submenu header, "" at the top
    bool checkable;
    bool checked;
    // The item's own flag, whatever its header does: mnuEnableStintShapes is expected visible
    // although its header mnuStintShapes is hidden.
    bool visible;
    const char *shortcut;
    const char *hint;
};

class MapOptionMenuItem : public testing::TestWithParam<ItemCase>
{
};

TEST_P(MapOptionMenuItem, HasItsResourceState)
{
    const ItemCase &c = GetParam();
    const MapOptionMenu menu;
    QAction *item = menu.item(QString::fromLatin1(c.name));
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(item->isCheckable(), c.checkable);
    EXPECT_EQ(item->isChecked(), c.checked);
    EXPECT_EQ(item->isVisible(), c.visible);
    // An empty string gives an empty key sequence, which equals the shortcut of an item that has
    // none.
    EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
    // QAction makes a tool tip from its text when none was set. An item with an empty hint must
    // therefore have a tool tip that differs from "", and one with a hint must match it exactly.
    EXPECT_EQ(item->toolTip() == QString::fromUtf8(c.hint), *c.hint != 0);
    // Stays null for an item in no submenu, and a null QString equals the empty parent of the row.
    QString parent;
    for (const QAction *header : menu.items()) {
        // Ordinary items have no menu, so the pointer is tested before its actions are searched.
        if (header->menu() && header->menu()->actions().contains(item))
            parent = header->objectName();
    }
    EXPECT_EQ(parent, QString::fromLatin1(c.parent));
}

// The row's name becomes the suffix of the test name, so it has to be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Items, MapOptionMenuItem,
    testing::Values(ItemCase {"mnuStayOnTop", "StayOnTop", "", true, true, true, "", ""},
        ItemCase {"mnuSaveSettings", "Settings", "Save1", false, false, true, "", ""},
        ItemCase {"mnuCopytoClipboard", "Copy to Clipboard", "", false, false, true, "Ctrl+C", ""},
        ItemCase {"mnuDisplayTypeTelemetry", "Telemetry", "mnuDisplayType", true, false, true,
            "Alt+Shift+T", ""},
        ItemCase {"mnuResetCarColors", "Reset Car Colors", "mnuSetCarColors", false, false, true,
            "", "Reset to default car color"},
        ItemCase {"mnuLeaderOnTrack", "Leader On Track", "mnuSetCars", true, true, true, "Alt+L",
            "Use Live Rank to highlight leader(s)"},
        // Alt+T and Alt+G each reach one item: the highlight and the GPS cars.
        ItemCase {"mnuHighlightTeamCars", "Highlight Follow Cars", "mnuSetCars", true, false, true,
            "Alt+T", ""},
        ItemCase {"mnuTelemetryThrottle", "Throttle", "mnuSetCars", true, false, true, "", ""},
        ItemCase {"mnuTelemetryGear", "Gear", "mnuSetCars", true, false, true, "", ""},
        ItemCase {"mnuGPS", "Draw GPS Cars", "", true, false, true, "Alt+G", ""},
        ItemCase {"mnuStintShapes", "Stint Shapes", "mnuSetCars", false, false, false, "", ""},
        ItemCase {"mnuEnableStintShapes", "Enable Stint Shapes", "mnuStintShapes", true, false,
            true, "", ""},
        ItemCase {"mnuFlipTimelineLabels", "Flip Timeline Labels", "mnuLabels", true, false, true,
            "", ""},
        ItemCase {
            "mnuDisplayWhenTrackCOLD", "Display When Track COLD", "", true, true, false, "", ""},
        ItemCase {
            "mnuFlagTransparency", "Tranparency", "mnuTrackStatus", false, false, true, "", ""},
        ItemCase {"mnuStandardSections", "Standard", "mnuSections", true, true, true, "", ""}),
    [](const testing::TestParamInfo<ItemCase> &info) { return info.param.name; });

TEST(MapOptionMenu, RadioGroupsAreOnePerSubmenu)
{
    MapOptionMenu menu;
    const QStringList telemetry {u"mnuTelemetryCar"_s, u"mnuTelemetrySpeed"_s,
        u"mnuTelemetryGear"_s, u"mnuTelemetryThrottle"_s, u"mnuTelemetryBrake"_s};
    for (const QString &name : telemetry)
        EXPECT_FALSE(menu.checked(name)) << name.toStdString(); // none checked at first
    // Checking a second item of an exclusive group clears the first, so only the brake item may
    // stay checked.
    menu.item(u"mnuTelemetrySpeed"_s)->setChecked(true);
    menu.item(u"mnuTelemetryBrake"_s)->setChecked(true);
    EXPECT_FALSE(menu.checked(u"mnuTelemetrySpeed"_s));
    EXPECT_TRUE(menu.checked(u"mnuDisplayTypeDefault"_s)); // another group is left alone

    menu.item(u"mnuDisplayTypeVsBestLap"_s)->setChecked(true);
    EXPECT_FALSE(menu.checked(u"mnuDisplayTypeDefault"_s));
    EXPECT_TRUE(menu.checked(u"mnuTelemetryBrake"_s));
}

TEST(MapOptionMenu, EveryNamedItemRoundTripsAsABooleanKey)
{
    MapOptionMenu saved;
    // Flip every check item outside the radio groups, and pick other radio items.
    for (QAction *item : saved.items()) {
        // Grouped items are left out because checking one clears another, so the result of
        // flipping them in turn would depend on their order.
        if (item->isCheckable() && !item->actionGroup())
            item->setChecked(!item->isChecked());
    }
    saved.item(u"mnuCompare2Laps"_s)->setChecked(true);
    saved.item(u"mnuTelemetryGear"_s)->setChecked(true);
    saved.item(u"mnuCustomSections"_s)->setChecked(true);
    IniFile ini;
    saved.saveChecks(ini, u"Map_1"_s);
    EXPECT_EQ(ini.readSection(u"Map_1"_s).size(), 147);
    // Submenu headers such as Save1 and mnuSetCars get a key too. The default is empty, so a key
    // that was not written would not pass for "0".
    for (const char *key : {"N2", "mnuTelemetryDivider", "Save1", "mnuSetCars", "mnuDockMap"})
        EXPECT_EQ(ini.readString(u"Map_1"_s, QString::fromLatin1(key), {}), u"0"_s) << key;

    MapOptionMenu restored;
    // The spy and the counters are connected before the restore, or its signals would go unseen.
    QSignalSpy changed(&restored, &MapOptionMenu::optionsChanged);
    int triggered = 0;
    for (QAction *item : restored.items())
        QObject::connect(item, &QAction::triggered, [&triggered] { ++triggered; });
    restored.restoreChecks(ini, u"Map_1"_s);
    // Both menus build their items in the same order, so equal indexes mean the same item.
    for (size_t i = 0; i < saved.items().size(); ++i) {
        EXPECT_EQ(restored.items()[i]->isChecked(), saved.items()[i]->isChecked())
            << saved.items()[i]->objectName().toStdString();
    }
    // Many items change here, yet one signal covers them, so a listener applies the options a
    // single time.
    EXPECT_EQ(changed.count(), 1); // applied once
    EXPECT_EQ(triggered, 0); // restoring is not a click
}

TEST(MapOptionMenu, MissingKeyKeepsTheResourceState)
{
    IniFile ini;
    // Only two keys are present. The items without a key include one that starts checked and one
    // that starts unchecked, so reading a missing key as 0 would fail.
    ini.setText(u"[Map_2]\nmnuHideInactive=0\nmnuHideAllCars=1\n"_s);
    MapOptionMenu menu;
    menu.restoreChecks(ini, u"Map_2"_s);
    EXPECT_FALSE(menu.checked(u"mnuHideInactive"_s));
    EXPECT_TRUE(menu.checked(u"mnuHideAllCars"_s));
    EXPECT_TRUE(menu.checked(u"mnuFlashTeamCar"_s)); // no key: as the resource has it
    EXPECT_FALSE(menu.checked(u"mnuShowSpeed"_s));
}

TEST(MapOptionMenu, UserToggleIsReported)
{
    MapOptionMenu menu;
    QSignalSpy changed(&menu, &MapOptionMenu::optionsChanged);
    // trigger() acts like a click: it flips the check and emits triggered, which setChecked() does
    // not.
    menu.item(u"mnuHidePitCars"_s)->trigger();
    EXPECT_TRUE(menu.checked(u"mnuHidePitCars"_s));
    EXPECT_EQ(changed.count(), 1);
    menu.item(u"mnuPrint"_s)->trigger(); // a command, not an option
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
