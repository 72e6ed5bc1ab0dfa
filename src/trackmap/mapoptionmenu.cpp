/*
 * Builds a track map's option menu from one static table and gives access to its items by name.
 * The constructor walks the table once, turning each row into a QAction and each step down in
 * depth into a submenu, and keeps the actions in a flat list beside the menu tree. Lookups search
 * that list, so the names in the table tie the menu to the code that connects handlers and to the
 * keys kept in the settings. A click on a checkable item and a finished restore are both reported
 * through one signal, optionsChanged.
 */
#include "trackmap/mapoptionmenu.h"

#include "platform/inifile.h"
#include "shell/menustates.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QSignalBlocker>

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Each flag is a bit of its own, so a row joins them with |: Check | On is 1 + 4 = 5, and Check |
// On | Hidden is 13. A new flag needs the next free bit, 16. On makes sense just for rows that
// also carry Check or Radio.
enum ItemFlag : unsigned {
    Check = 1, // toggles its own check mark
    Radio = 2, // one of the checkable items of its submenu's group
    On = 4, // starts checked
    Hidden = 8, // starts invisible
};

// The pointers refer to string literals, which live as long as the program, so a row owns nothing
// and the table can be constexpr. Rows appear in the menu in table order, and a row's parent
// follows from its depth and the rows above it.
struct MenuItemDef
{
    int depth; // 0 for the top level; an item one deeper than the one before opens its submenu
    // Becomes the action's object name, which item() compares exactly. Renaming a row cuts off the
    // handlers that look it up by the old name, as well as the state saved under it.
    const char16_t *name;
    const char16_t *caption; // "-" for a separator
    // ItemFlag bits joined with |. 0 gives a visible item that cannot be checked: a command, a
    // submenu header or a separator.
    unsigned flags;
    // Parsed by QKeySequence; an empty string means no key. If two rows active in the same place
    // had the same key, Qt would find it ambiguous and trigger neither.
    const char16_t *shortcut;
    // Used as both tooltip and status tip. An empty string leaves Qt's default tooltip, which is
    // taken from the caption.
    const char16_t *hint;
};

// Alt+T and Alt+G reach "Highlight Follow Cars" and "Draw GPS Cars"; the telemetry channels
// "Throttle" and "Gear" have no key, so each key does one thing.
constexpr std::array Items {
    MenuItemDef {0, u"mnuDockMap", u"UnDock", 0, u"", u""},
    MenuItemDef {0, u"mnuStayOnTop", u"StayOnTop", Check | On, u"", u""},
    MenuItemDef {0, u"mnuCircleTrack", u"Circle Track", Check, u"", u""},
    MenuItemDef {0, u"mnuCounterClockwise", u"Counter Clockwise", Check, u"", u""},
    MenuItemDef {0, u"mnuLoadMap", u"Load Map", 0, u"", u""},
    MenuItemDef {0, u"mnuShowLegend", u"Legend", 0, u"", u""},
    MenuItemDef {0, u"Save1", u"Save", 0, u"", u""},
    MenuItemDef {1, u"mnuSaveBitmap", u"Image", 0, u"", u""},
    MenuItemDef {1, u"mnuSaveSettings", u"Settings", 0, u"", u""},
    MenuItemDef {0, u"mnuLoadLabels", u"Load Labels", 0, u"", u""},
    MenuItemDef {0, u"mnuLoadSettings", u"Load Settings", 0, u"", u""},
    MenuItemDef {0, u"mnuPrint", u"Print", 0, u"", u""},
    MenuItemDef {0, u"mnuCopytoClipboard", u"Copy to Clipboard", 0, u"Ctrl+C", u""},
    MenuItemDef {0, u"mnuDisplayType", u"Display Type", 0, u"", u""},
    MenuItemDef {1, u"mnuDisplayTypeDefault", u"Default", Radio | On, u"Alt+Shift+D", u""},
    MenuItemDef {1, u"mnuDisplayTypeVsBestLap", u"Vs. Best Lap", Radio, u"", u""},
    MenuItemDef {1, u"mnuDisplayTypeVsBestSplits", u"Vs. Best Splits", Radio, u"", u""},
    MenuItemDef {1, u"mnuDisplayTypeVsBestRollingLap", u"Vs. Best Rolling Lap", Radio, u"", u""},
    MenuItemDef {1, u"mnuCompare2Laps", u"Compare 2 Laps", Radio, u"", u""},
    MenuItemDef {1, u"mnuDisplayTypeTelemetry", u"Telemetry", Radio, u"Alt+Shift+T", u""},
    MenuItemDef {0, u"N2", u"-", 0, u"", u""},
    MenuItemDef {0, u"mnuSetCars", u"Set Cars", 0, u"", u""},
    MenuItemDef {1, u"mnuSetCarColors", u"Set Car Colors", 0, u"", u""},
    MenuItemDef {2, u"mnuSetDefaultCar", u"Default Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetTeam", u"Team Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetSlowCar", u"Slow Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetLeader", u"Leader Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetPPS", u"Post Pit Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetCustomCarColor", u"Set Custom Car Color", 0, u"", u""},
    MenuItemDef {
        2, u"mnuResetCarColors", u"Reset Car Colors", 0, u"", u"Reset to default car color"},
    MenuItemDef {2, u"mnuAlternateTireColor", u"Alternate Tire Color", 0, u"", u""},
    MenuItemDef {1, u"mnuCarTransparency", u"Transparency", 0, u"", u""},
    MenuItemDef {1, u"mnuSetCarFont", u"Set Font", 0, u"", u""},
    MenuItemDef {1, u"N5", u"-", 0, u"", u""},
    MenuItemDef {1, u"mnuUseCustomColors", u"Use Custom Colors", Check | On, u"", u""},
    MenuItemDef {1, u"mnuFlashTeamCar", u"Flash Team Car", Check | On, u"", u""},
    MenuItemDef {1, u"mnuHighlightTeamCar", u"Highlight Team Car", Check | On, u"", u""},
    MenuItemDef {1, u"mnuHighlightTeamCars", u"Highlight Follow Cars", Check, u"Alt+T", u""},
    MenuItemDef {1, u"mnuHighlightLeaders", u"Highlight Leaders", Check, u"", u""},
    MenuItemDef {
        1, u"mnuFlashLeaderUnderCaution", u"Flash Leader Under Caution", Check, u"Alt+F", u""},
    MenuItemDef {1, u"mnuLeaderOnTrack", u"Leader On Track", Check | On, u"Alt+L",
        u"Use Live Rank to highlight leader(s)"},
    MenuItemDef {1, u"mnuHighlightLeaderinPQ", u"Highlight Leader in PQ", Check, u"", u""},
    MenuItemDef {1, u"mnuUseClassColor", u"Use Class Color", Check | On, u"", u""},
    MenuItemDef {1, u"mnuSideBySide", u"Side By Side", Check, u"Ctrl+S", u""},
    MenuItemDef {1, u"mnuFreeFlow", u"Free Flow", Check, u"",
        u"Allow passing between timelines. Do not restrict order."},
    MenuItemDef {1, u"mnuSpacing", u"Spacing", Check, u"Ctrl+Alt+S", u""},
    MenuItemDef {1, u"mnuMinSpacing", u"> Minimum Spacing", 0, u"", u""},
    MenuItemDef {1, u"mnuPostPitCar1", u"Post Pit Car", 0, u"", u""},
    MenuItemDef {2, u"mnuDisplayPostPitCar", u"Display Post Pit Car", Check | On, u"", u""},
    MenuItemDef {2, u"mnuPostPitSettings", u"> Post Pit Settings", 0, u"", u""},
    MenuItemDef {2, u"mnuPostPitSize", u"> Post Pit Size", 0, u"", u""},
    MenuItemDef {1, u"mnuShowPaceCars", u"Show Pace Cars", Check | On, u"", u""},
    MenuItemDef {1, u"mnuHighlightSlowCars", u"Highlight Slow Cars", Check | On, u"Alt+H", u""},
    MenuItemDef {
        1, u"mnuSlowCarIgnoreClass", u"- Ignore Class (Overall Lapped Car)", Check, u"", u""},
    MenuItemDef {1, u"mnuBlueFlagEligible", u"Blue Flag Eligible", Check, u"", u""},
    MenuItemDef {1, u"mnuPassAround", u"Pass Around Eligible", Check, u"", u""},
    MenuItemDef {
        1, u"mnuHighlightYellowPitStop", u"Highlight Yellow Pit Stop", Check | On, u"Alt+Y", u""},
    MenuItemDef {1, u"mnuTelemetryLapDistance", u"Telemetry Lap Distance", Check, u"",
        u"Use Telemetry ($P) Lap Distance"},
    MenuItemDef {1, u"mnuTelemetryCarSpeed", u"Telemetry Car Speed", Check, u"", u""},
    MenuItemDef {1, u"mnuHighlightSlowCarsinSection", u"Highlight Slow Cars in Section", Check | On,
        u"Ctrl+Alt+H", u""},
    MenuItemDef {1, u"mnuTireType", u"Tire Type", Check | On, u"", u""},
    MenuItemDef {1, u"mnuPitEntryOrder", u"Pit Entry Order", Check, u"",
        u"Display Pit Cars in Pit In order"},
    MenuItemDef {1, u"mnuQualifyingColors", u"Qualifying Colors", 0, u"", u""},
    MenuItemDef {2, u"mnuFast6Colors", u"Fast 6 Colors", Check | On, u"", u""},
    MenuItemDef {2, u"mnusetOthersColor", u"- set Others Color", 0, u"", u""},
    MenuItemDef {2, u"mnuSetTop6Color", u"- set Top 6 Color", 0, u"", u""},
    MenuItemDef {2, u"mnusetBumpColor", u"- set Bump Color", 0, u"", u""},
    MenuItemDef {2, u"mnuProjP1Color", u"- set Projected P1 Color", 0, u"", u""},
    MenuItemDef {1, u"mnuStintShapes", u"Stint Shapes", Hidden, u"", u""},
    MenuItemDef {2, u"mnuEnableStintShapes", u"Enable Stint Shapes", Check, u"", u""},
    MenuItemDef {1, u"mnuTelemetryDivider", u"-", 0, u"", u""},
    MenuItemDef {1, u"mnuTelemetryCar", u"Car", Radio, u"Alt+C", u""},
    MenuItemDef {1, u"mnuTelemetrySpeed", u"Speed", Radio, u"Alt+S", u""},
    MenuItemDef {1, u"mnuTelemetryGear", u"Gear", Radio, u"", u""},
    MenuItemDef {1, u"mnuTelemetryThrottle", u"Throttle", Radio, u"", u""},
    MenuItemDef {1, u"mnuTelemetryBrake", u"Brake", Radio, u"Alt+B", u""},
    MenuItemDef {1, u"mnuGPSAllCars", u"GPS All Cars", Check, u"Ctrl+Alt+G", u""},
    MenuItemDef {1, u"mnuGPSInPit", u"GPS In Pit", Check, u"",
        u"Draw GPS location if car's last timeline was Pit Line"},
    MenuItemDef {1, u"mnuGPSCarSize", u"GPS Car Size", 0, u"", u""},
    MenuItemDef {1, u"mnuGPSSpeedThreshold", u"GPS Speed Threshold", 0, u"",
        u"Draw GPS Cars if speed<threshold"},
    MenuItemDef {0, u"SetTrack1", u"Set Track", 0, u"", u""},
    MenuItemDef {1, u"mnuAutoresize", u"Auto resize", Check | On, u"", u""},
    MenuItemDef {1, u"mnuTrackWidth", u"Track Width", 0, u"", u""},
    MenuItemDef {1, u"mnuSetSF", u"Set S/F", 0, u"", u""},
    MenuItemDef {1, u"mnuSmoothing", u"Smoothing", 0, u"", u""},
    MenuItemDef {1, u"mnuMapFont", u"Map Font", 0, u"", u""},
    MenuItemDef {1, u"mnuCustomLabelFont", u"Custom Label Font", 0, u"", u""},
    MenuItemDef {1, u"mnuTrackTemperatureFont", u"Track Temperature Font", 0, u"", u""},
    MenuItemDef {1, u"N4", u"-", 0, u"", u""},
    MenuItemDef {1, u"mnuLabels", u"Labels", 0, u"", u""},
    MenuItemDef {2, u"mnuAddCustom", u"Add Custom", 0, u"", u""},
    MenuItemDef {2, u"mnuClearCustomLabels", u"Clear Custom Labels", 0, u"", u""},
    MenuItemDef {2, u"N3", u"-", 0, u"", u""},
    MenuItemDef {2, u"mnuSectionLabels", u"Sections", Check | On, u"", u""},
    MenuItemDef {2, u"mnuTimeLineLabels", u"Time Lines", Check | On, u"", u""},
    MenuItemDef {2, u"mnuTrackTemperatures", u"Track Temperatures", Check | On, u"", u""},
    MenuItemDef {2, u"mnuTrapSpeeds", u"Trap Speeds", Check, u"", u""},
    MenuItemDef {2, u"mnuShowCustomLabels", u"Custom Labels", Check | On, u"", u""},
    MenuItemDef {2, u"N7", u"-", 0, u"", u""},
    MenuItemDef {2, u"mnuFlipTimelineLabels", u"Flip Timeline Labels", Check, u"", u""},
    MenuItemDef {1, u"mnuBackground", u"Background", 0, u"", u""},
    MenuItemDef {2, u"mnuSetBackgroundColor", u"Color", 0, u"", u""},
    MenuItemDef {2, u"mnuBackgroundImage", u"Image", 0, u"", u""},
    MenuItemDef {2, u"mnuClearBackgroundImage", u"Clear Image", 0, u"", u""},
    MenuItemDef {1, u"mnuSetTrackColor", u"Track Color", 0, u"", u""},
    MenuItemDef {1, u"mnuPitColor", u"Pit Color", 0, u"", u""},
    MenuItemDef {1, u"mnuCautionColor", u"Caution Color", 0, u"", u""},
    MenuItemDef {1, u"mnuSetLabelColor", u"Label Color", 0, u"", u""},
    MenuItemDef {1, u"mnuTrackFlag", u"Track Color=Flag", Check, u"", u""},
    MenuItemDef {1, u"mnuTrackDataPoints", u"Track Data Points", Check, u"", u""},
    MenuItemDef {1, u"N6", u"-", 0, u"", u""},
    MenuItemDef {1, u"mnuSetAllDeltaColors", u"Set All Delta Colors", 0, u"", u""},
    MenuItemDef {1, u"mnuDeltaR1", u"Delta R1", 0, u"", u""},
    MenuItemDef {1, u"mnuDeltaR2", u"Delta R2", 0, u"", u""},
    MenuItemDef {1, u"mnuDeltaR3", u"Delta R3", 0, u"", u""},
    MenuItemDef {1, u"mnuDeltaR", u"Delta R", 0, u"", u""},
    MenuItemDef {1, u"mnuDeltaG", u"Delta G", 0, u"", u""},
    MenuItemDef {0, u"mnuTrackStatus", u"Track Status", 0, u"", u""},
    MenuItemDef {1, u"mnuEnableTrackStatusFlag", u"Enable", Check, u"", u""},
    MenuItemDef {1, u"mnuFlagTransparency", u"Tranparency", 0, u"", u""},
    MenuItemDef {1, u"mnuCenterTrackStatusFlag", u"Center", Check, u"", u""},
    MenuItemDef {0, u"mnuRefreshInterval", u"Refresh Interval", 0, u"", u""},
    MenuItemDef {0, u"mnuHighlightCar", u"Highlight Car", 0, u"", u"Set Team Car to Highlight"},
    MenuItemDef {0, u"mnuCautionSpeed", u"Set Caution Speed", 0, u"", u""},
    MenuItemDef {0, u"mnuTransparency", u"Transparency", 0, u"", u""},
    MenuItemDef {0, u"N1", u"-", 0, u"", u""},
    MenuItemDef {0, u"mnuHideCar", u"Hide Car", 0, u"Ctrl+H", u"Hide Car(s) from Trackmap"},
    MenuItemDef {0, u"mnuHideInactive", u"Hide Inactive", Check | On, u"", u""},
    MenuItemDef {0, u"mnuHideSpeedTraps", u"Hide Speed Traps", Check, u"", u""},
    MenuItemDef {0, u"mnuHidePitCars", u"Hide Pit Cars", Check, u"", u""},
    MenuItemDef {0, u"mnuHideAllCars", u"Hide All Cars", Check, u"", u""},
    MenuItemDef {0, u"mnuHidePercent", u"Hide %", Check, u"", u""},
    MenuItemDef {0, u"mnuCompare2Cars", u"Compare 2 cars", Check, u"", u""},
    MenuItemDef {0, u"mnuVsP1", u"vs P1", Check, u"", u""},
    MenuItemDef {0, u"mnuShowSpeed", u"Show Speed", Check, u"", u""},
    MenuItemDef {0, u"mnuHideBorders", u"Hide Borders", Check, u"", u""},
    MenuItemDef {0, u"mnuDisplayTypeSummary", u"Summary Format", Check, u"", u""},
    MenuItemDef {0, u"mnuSections", u"Sections", 0, u"", u""},
    MenuItemDef {1, u"mnuStandardSections", u"Standard", Radio | On, u"", u""},
    MenuItemDef {1, u"mnuIntermediateSections", u"Intermediate", Radio, u"", u""},
    MenuItemDef {1, u"mnuCustomSections", u"Custom", Radio, u"", u""},
    MenuItemDef {0, u"mnuUnstickCars", u"Unstick Cars", 0, u"Ctrl+U", u""},
    MenuItemDef {0, u"mnuShowOverTake", u"Show OverTake", Check | On, u"", u""},
    MenuItemDef {0, u"mnuShowHybrid", u"Show Hybrid", Check, u"", u""},
    MenuItemDef {0, u"mnuValidateTrackmap", u"Validate Trackmap", 0, u"", u""},
    MenuItemDef {
        0, u"mnuDisplayWhenTrackCOLD", u"Display When Track COLD", Check | On | Hidden, u"", u""},
    MenuItemDef {0, u"mnuGPS", u"Draw GPS Cars", Check, u"Alt+G", u""},
};

// Without a length, fromUtf16 reads up to the terminating zero, so the value must be a terminated
// string and not null. The literals of the table meet this, the empty ones included.
QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

} // namespace

// Relies on two rules of the table: the first row has depth 0, and a row is at most one deeper
// than the row before it. A first row of depth 1 would use the null previous, and a jump from 0 to
// 2 would leave a null menu at the end of the list.
MapOptionMenu::MapOptionMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(u"ppmMenu"_s);
    // QMenu shows no tooltips for its actions unless told to, and a submenu does not take the
    // setting over from its parent, so it is set again for each submenu below.
    setToolTipsVisible(true);
    // The open submenu of each depth, and the radio group of each submenu.
    std::vector<QMenu *> menus {this};
    // Runs parallel to menus: both are indexed by depth and grow and shrink together. Null means
    // that the submenu has had no radio item yet.
    std::vector<QActionGroup *> groups {nullptr};
    QAction *previous = nullptr;
    for (const MenuItemDef &entry : Items) {
        const size_t depth = size_t(entry.depth);
        // With just the top level open the size is 1, so a row of depth 1 lands here: "Image"
        // after "Save" opens a submenu titled "Save" and named "Save1Menu". "Settings" then finds
        // a size of 2 and joins the submenu already open.
        if (depth == menus.size()) {
            // The item before opens a submenu: it becomes its header.
            auto *submenu = new QMenu(previous->text(), menus.back());
            submenu->setObjectName(previous->objectName() + u"Menu"_s);
            submenu->setToolTipsVisible(true);
            // The header stays the action it was, already listed in m_items under its own name,
            // and merely gains the submenu. Handlers and settings that use the header's name are
            // not affected.
            previous->setMenu(submenu);
            menus.push_back(submenu);
            groups.push_back(nullptr);
        }
        // Going back up drops deeper submenus from this list, not from the menu tree, where their
        // parent owns them. "Transparency" at depth 1 after "Alternate Tire Color" at depth 2 cuts
        // the size from 3 to 2 and so lands in "Set Cars" again. The next row of depth 2 then
        // opens a fresh submenu with no group.
        menus.resize(depth + 1);
        groups.resize(depth + 1);
        QMenu *menu = menus.back();
        // Both characters are tested because captions such as "- set Bump Color" also begin with a
        // dash but are ordinary items.
        const bool separator = entry.caption[0] == u'-' && entry.caption[1] == 0;
        QAction *action = separator ? menu->addSeparator() : menu->addAction(text(entry.caption));
        action->setObjectName(text(entry.name));
        if (entry.flags & (Check | Radio))
            action->setCheckable(true);
        // The group is made at the first radio item of a submenu and belongs to that menu.
        // QActionGroup is exclusive by default, so checking one item unchecks the others, while
        // plain check items of the same submenu stay outside the group.
        if (entry.flags & Radio) {
            if (!groups.back())
                groups.back() = new QActionGroup(menu);
            groups.back()->addAction(action);
        }
        // Applied after the item has joined its group, so exclusivity already holds. A group may
        // start with nothing checked, as the telemetry channels do: none of their rows has On.
        action->setChecked(entry.flags & On);
        // A hidden item is still created, listed and found by name, so code can read its state or
        // show it later.
        action->setVisible(!(entry.flags & Hidden));
        if (*entry.shortcut) {
            // The key is limited to focus in a widget the action belongs to, or in that widget's
            // children. Qt's default would let it act from anywhere in the same window.
            action->setShortcut(QKeySequence(text(entry.shortcut)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        if (*entry.hint) {
            action->setToolTip(text(entry.hint));
            action->setStatusTip(text(entry.hint));
        }
        // QAction emits triggered for a click, a shortcut or trigger(), but not for setChecked, so
        // checks set from code do not raise optionsChanged. Items that cannot be checked hold no
        // option and are left unconnected.
        if (action->isCheckable())
            connect(action, &QAction::triggered, this, &MapOptionMenu::optionsChanged);
        // The list does not own its actions: each is a child of the menu that holds it, and the
        // submenus descend from this menu.
        m_items.push_back(action);
        previous = action;
    }
}

// Walks the flat list, so depth does not matter. The comparison is case-sensitive:
// "mnusetBumpColor" has a small s where "mnuSetTop6Color" has a capital one.
QAction *MapOptionMenu::item(const QString &name) const
{
    for (QAction *action : m_items) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// An unknown name and an item that cannot be checked both read as false, so a misspelt name shows
// up as an option that is never on, not as an error.
bool MapOptionMenu::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

void MapOptionMenu::restoreChecks(const IniFile &ini, const QString &section)
{
    {
        // Restoring is not a click: nothing listening to the menu hears the single items.
        const QSignalBlocker quiet(this);
        RestoreMenuChecks(this, ini, section);
    }
    // Emitted after the blocker's scope has ended; inside it the signal would be swallowed and
    // listeners would miss the restored state.
    emit optionsChanged();
}

// Passes the whole menu on, as restoreChecks does. Both must be given the same section, or the
// saved states are not found again.
void MapOptionMenu::saveChecks(IniFile &ini, const QString &section)
{
    SaveMenuChecks(this, ini, section);
}

} // namespace vantrel

#include "moc_mapoptionmenu.cpp"
