/*
 * Builds the menu bar, its submenus and the right-click popups from constant tables and answers
 * questions about their ticks. The constructor creates the menus first and the items second, and
 * files them under their object names, by which the later lookups go. applyStartupStates then
 * forces the states of a third table over what was built. parseOptions and sessionChangeOptions
 * copy ticks into plain option structs, so their users need no menu. Menus and actions belong to
 * Qt parents; the maps hold plain pointers for lookup.
 */
#include "shell/mainmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Menus and submenus: name, caption, parent (empty: the menu bar; a popup has no parent and is
// marked as such).
struct MenuDef
{
    // Becomes the object name and the key in the lookup maps. The actions that open menus share
    // m_items with the commands, so a menu needs a name no command has: mnuTrackStatusMenu and
    // mnuTrackStatus are two entries there.
    const char16_t *name;
    // A single ampersand marks the mnemonic letter: "Win&dows" answers Alt+D. The constructor does
    // not use a popup's caption.
    const char16_t *caption;
    // Must name a row further up, since the constructor fetches the parent while walking the
    // table.
    const char16_t *parent;
    // A popup is neither on the bar nor in m_items; it is reached through popup() and opened at
    // the mouse position.
    bool popup = false;
};

// Row order is build order: it sets the order on the bar and puts a parent before its children, as
// mnuTelemetryMenu comes before mnuTelemetryAlignment. Because the menus are built before the
// items, submenus stand above the commands of their menu, so Save and New are at the top of File.
// The name ppmSessionResults and the caption Classes are compared as text when the classes submenu
// is filled, so a change here has to be made there too.
constexpr MenuDef MenuTable[] = {
    {u"mnuFile", u"&File", u""},
    {u"mnuReplay", u"Replay", u""},
    {u"mnuSave", u"Save", u"mnuFile"},
    {u"mnuOptions", u"&Options", u""},
    {u"mnuLayout", u"&Layout", u"mnuOptions"},
    {u"mnuTrackStatusMenu", u"Track Status", u"mnuOptions"},
    {u"mnuTelemetryMenu", u"Telemetry", u"mnuOptions"},
    {u"mnuTelemetryAlignment", u"Alignment", u"mnuTelemetryMenu"},
    {u"mnuTelemetrySortOrder", u"Sort Order", u"mnuTelemetryMenu"},
    {u"mnuPopUps", u"&PopUps", u""},
    // Alt+W is the Window Manager's key, so the title takes another letter.
    {u"mnuWindows", u"Win&dows", u""},
    {u"mnuHelp", u"&Help", u""},
    {u"ppmSessionResults", u"", u"", true},
    {u"mnuClasses", u"Classes", u"ppmSessionResults"},
    {u"ppmLiveSections", u"", u"", true},
    {u"mnuLiveSectionClasses", u"Classes", u"ppmLiveSections"},
    {u"ppmAnnouncements", u"", u"", true},
    {u"ppmFastestSplits", u"", u"", true},
    {u"mnuFileNew", u"New", u"mnuFile"},
};

// Bits that are combined with |. For example, Check | Hidden | Disabled is 1 + 4 + 8 = 13, an
// unticked checkable item that is neither shown nor usable.
enum ItemFlag : unsigned {
    Plain = 0,
    Check = 1,
    // Contains the Check bit, 2 | 1 = 3, so a ticked item is checkable too. A test has to compare
    // both bits: a plain Check gives 1 & 3 = 1, which is not zero although the item is not ticked.
    Checked = 2 | Check,
    Hidden = 4,
    Disabled = 8,
};

// The defaults make a visible, enabled item without tick, group or shortcut, so such a row needs
// only its first three values.
struct ItemDef
{
    // Name of a MenuTable row, whether bar menu, submenu or popup. The constructor uses the menu
    // it finds without a null test, so a name missing from that table would crash the start.
    const char16_t *menu;
    // Object name and key for item(). The startup table, the option readers and the session type
    // list find the item by this text, so a rename has to be made there as well.
    const char16_t *name;
    // A doubled ampersand shows as one, so "Connect T&&S" reads Connect T&S. The captions All and
    // My Class are also compared as text when the classes submenu is filled.
    const char16_t *caption;
    unsigned flags = Plain;
    // Items of one menu with the same number exclude each other; -1 means no group. The number
    // counts only within its menu, so 2 in mnuOptions and 2 in ppmSessionResults are separate
    // groups.
    int radioGroup = -1;
    // Text in the form QKeySequence parses; an empty string sets no shortcut.
    const char16_t *shortcut = u"";
};

// As the window is designed. Ctrl+G and Ctrl+F each belong to one item only ("GREEN" and
// "Find Car"): Qt fires neither action of an ambiguous shortcut. Get Session, designed with Ctrl+G
// as well, has none: Ctrl+Shift+G is Play Until's.
constexpr ItemDef ItemTable[] = {
    {u"mnuFile", u"mnuLoadSettings", u"Load Settings"},
    {u"mnuFile", u"mnuSaveSettings", u"Save Settings"},
    {u"mnuFile", u"mnuLoadStream", u"Load Session", Plain, -1, u"Ctrl+L"},
    {u"mnuFile", u"mnuRestoreSession", u"Restore Session", Plain, -1, u"Ctrl+R"},
    {u"mnuFile", u"mnuGetSession", u"Get Session"},
    {u"mnuFile", u"mnuGetEntryList", u"Get Entry List"},
    {u"mnuFile", u"mnuUploadLogfile", u"Upload Logfile", Plain, -1, u"Ctrl+U"},
    {u"mnuFile", u"mnuPrintSetup", u"Print Setup"},
    {u"mnuFile", u"mnuMain", u"Main", Hidden, -1, u"Home"},
    {u"mnuFile", u"mnuAutoSaveCSV", u"AutoSave CSV", Check},
    {u"mnuFile", u"mnuBasicCSV", u"Basic CSV", Check},
    {u"mnuFile", u"mnuExit", u"Exit"},
    {u"mnuSave", u"mnuSaveStream", u"Save Session", Plain, -1, u"Ctrl+S"},
    {u"mnuSave", u"mnuSaveEntryList", u"Save Entry List"},
    {u"mnuSave", u"mnuSaveCSV", u"Save CSV"},

    {u"mnuReplay", u"mnuLoadFile", u"Load File", Plain, -1, u"Ctrl+Shift+L"},
    {u"mnuReplay", u"mnuPlay", u"Play", Disabled, -1, u"Ctrl+Shift+P"},
    {u"mnuReplay", u"mnuPlaybackSpeed", u"Speed", Plain, -1, u"Ctrl+Shift+S"},
    {u"mnuReplay", u"mnuCloseFile", u"Close File", Disabled},
    {u"mnuReplay", u"mnuRemoteControl", u"Remote Control (\u03b2eta)", Plain, -1, u"Ctrl+Shift+R"},
    {u"mnuReplay", u"mnuPlayUntil", u"Play Until", Disabled, -1, u"Ctrl+Shift+G"},
    {u"mnuReplay", u"mnuJumpTo", u"Jump To...", Disabled, -1, u"Ctrl+Shift+J"},
    {u"mnuReplay", u"mnuDisableDB", u"Disable DB", Check | Disabled},
    {u"mnuReplay", u"mnuIgnoreNewSessionPrompt", u"Ignore New Session Prompt", Check},

    {u"mnuOptions", u"mnuConnecttoTimingScoring", u"Connect T&&S", Check, -1, u"Shift+F10"},
    {u"mnuOptions", u"mnuRelayServer", u"Relay Server", Check},
    {u"mnuOptions", u"mnuTessorWebSocket", u"Tessor WebSocket", Check},
    {u"mnuOptions", u"mnuAccLoop", u"AccLoop", Check},
    {u"mnuOptions", u"mnuFilterSession", u"Filter Session"},
    {u"mnuOptions", u"mnuSetTeamCar", u"Set Team Car(s)"},
    {u"mnuOptions", u"mnuTrackStatus", u"Track Status", Plain, -1, u"Ctrl+Shift+F"},
    {u"mnuOptions", u"mnuDarkTheme", u"Dark Theme", Check},
    {u"mnuOptions", u"mnuRefresh", u"Refresh", Plain, -1, u"F5"},
    {u"mnuOptions", u"mnuRefreshAll", u"Refresh All", Plain, -1, u"Ctrl+F5"},
    {u"mnuOptions", u"mnuUnstickCars", u"Unstick Cars", Plain, -1, u"Ctrl+Shift+F5"},
    {u"mnuOptions", u"mnuHideAnnouncements", u"Hide Announcements", Check},
    {u"mnuOptions", u"mnuShowMinutes", u"m:ss.nnn", Checked},
    {u"mnuOptions", u"mnuShadeRows", u"Shade Rows", Checked},
    {u"mnuOptions", u"mnuCarColorRows", u"Car Color Rows", Check},
    {u"mnuOptions", u"mnuGridborders", u"Grid borders", Checked},
    {u"mnuOptions", u"mnuUseAlternateSectionNames", u"Use Alternate Section Names", Check},
    {u"mnuOptions", u"mnuDeltaPercentage", u"Delta %", Check},
    {u"mnuOptions", u"mnuSectionRankByPercent", u"Section Rank By %", Check},
    {u"mnuOptions", u"mnuExcludeOtherClasses", u"Exclude Other Classes", Checked},
    {u"mnuOptions", u"mnuMetric", u"Metric (L, Km)", Check},
    {u"mnuOptions", u"mnuTimeDistanceRace", u"Time/Distance Race", Checked, 2},
    {u"mnuOptions", u"mnuDistanceRace", u"Distance Race", Check, 2},
    {u"mnuOptions", u"mnuTimedRace", u"Timed Race", Check, 2},
    {u"mnuOptions", u"mnuUseIndividualMaxLaps", u"Use Individual MaxLaps", Check},
    {u"mnuOptions", u"mnuUseSystemClock", u"Use System Clock", Check},
    {u"mnuOptions", u"mnuCombineQ", u"Combine Q Sessions", Check},
    {u"mnuOptions", u"mnuTowFilter", u"Tow Filter", Check, -1, u"Alt+T"},
    {u"mnuOptions", u"mnuHideInactive", u"Hide Inactive", Check},
    {u"mnuOptions", u"mnuUpdateLineChart", u"Update LineChart", Check},
    {u"mnuOptions", u"mnuValidateTimelines", u"Validate Timelines", Check | Hidden},
    {u"mnuOptions", u"mnuCalculateQRollingLapAverage", u"Calculate Q Rolling Lap Average", Check,
        -1, u"Alt+Q"},
    {u"mnuOptions", u"mnuHideFastestSplits", u"Hide Fastest Splits", Check},
    {u"mnuOptions", u"mnuSortScoreboard", u"Sort Scoreboard", Check},
    {u"mnuOptions", u"mnuLiveGapOnTrack", u"LiveGapOnTrack", Check},
    {u"mnuOptions", u"mnuMonitorDataFeed", u"Monitor Data Feed", Check},
    {u"mnuOptions", u"mnuIgnoreXElapsedTIme", u"Ignore $X ElapsedTime", Check},
    {u"mnuOptions", u"mnuUpdateElapsedTime", u"Update ElapsedTime"},
    {u"mnuOptions", u"mnuResetFlagTimesonFirstFlag", u"Reset Flag Times on First Flag", Check},
    {u"mnuOptions", u"mnuMergePitLane", u"Merge Pit Lane", Check},
    {u"mnuOptions", u"mnuIgnoreNewSessionPrompt", u"Ignore New Session Prompt", Check},
    {u"mnuOptions", u"mnuDisplayRenderTimes", u"Display Render Times", Check},
    {u"mnuOptions", u"mnuUseThread", u"Use ProcessInputThread", Check},
    {u"mnuOptions", u"mnuAutoSaveCSV", u"AutoSave CSV", Check},
    {u"mnuOptions", u"mnuBasicCSV", u"Basic CSV", Check},
    {u"mnuOptions", u"mnuDisableDocking", u"Docking Locked", Checked, -1, u"Ctrl+D"},

    {u"mnuLayout", u"mnuLoadTemplate", u"Load", Check},
    {u"mnuLayout", u"mnuAutoTemplate", u"Auto", Checked},
    {u"mnuLayout", u"mnuRaceOval", u"Race Oval", Check, 1},
    {u"mnuLayout", u"mnuRaceRoad", u"Race Road", Check, 1},
    {u"mnuLayout", u"mnuPracticeOval", u"Practice Oval", Check, 1},
    {u"mnuLayout", u"mnuPracticeRoad", u"Practice Road", Check, 1},
    {u"mnuLayout", u"mnuQualifyingOval", u"Qualifying Oval", Check, 1},
    {u"mnuLayout", u"mnuQualifyingRoad", u"Qualifying Road", Check, 1},
    {u"mnuLayout", u"mnuResetFonts", u"Reset Fonts"},
    {u"mnuLayout", u"mnuExportSettings", u"Export Settings"},
    {u"mnuLayout", u"mnuImportSettings", u"Import Settings"},

    {u"mnuTrackStatusMenu", u"mnuFlagGREEN", u"GREEN", Plain, -1, u"Ctrl+G"},

    {u"mnuTelemetryMenu", u"mnuTelemetryEnabled", u"Enabled", Check},
    {u"mnuTelemetryMenu", u"mnuTelemetryGrouped", u"Grouped", Checked},
    {u"mnuTelemetryMenu", u"mnuTelemetryPopup", u"Telemetry Popup"},
    {u"mnuTelemetryMenu", u"mnuLoadTelemetry", u"Load Telemetry"},
    {u"mnuTelemetryMenu", u"mnuTelemetryAllCars", u"Include All Cars", Plain, -1, u"Ctrl+Alt+T"},
    {u"mnuTelemetryMenu", u"mnuSetWindowSize", u"Set Window Size"},
    {u"mnuTelemetryMenu", u"mnuSetDecryptionKey", u"Set Decryption Key"},
    {u"mnuTelemetryMenu", u"mnuLogTelemetry", u"Log Telemetry", Check},
    {u"mnuTelemetryAlignment", u"mnuTelemetryTopLeft", u"Top Left", Checked, 0},
    {u"mnuTelemetryAlignment", u"mnuTelemetryTopRight", u"Top Right", Check, 0},
    {u"mnuTelemetryAlignment", u"mnuTelemetryCenter", u"Center", Check, 0},
    {u"mnuTelemetryAlignment", u"mnuTelemetryBottomLeft", u"Bottom Left", Check, 0},
    {u"mnuTelemetryAlignment", u"mnuTelemetryBottomRight", u"Bottom Right", Check, 0},
    {u"mnuTelemetrySortOrder", u"mnuTelemetryByCarNumber", u"By Car Number", Plain, -1, u"Alt+N"},
    {u"mnuTelemetrySortOrder", u"mnuTelemetryByTrackPosition", u"By Track Position", Check, -1,
        u"Alt+T"},
    {u"mnuTelemetrySortOrder", u"mnuTelemetryByRank", u"By Rank", Check, -1, u"Alt+R"},

    {u"mnuPopUps", u"mnuPitWindows", u"Pit Windows", Plain, -1, u"Shift+Ctrl+F2"},
    {u"mnuPopUps", u"mnuFastestSplits", u"Best Splits", Plain, -1, u"F1"},
    {u"mnuPopUps", u"mnuTrapSpeeds", u"Trap Speeds", Plain, -1, u"F2"},
    {u"mnuPopUps", u"mnuPitStopAnalysis", u"Pit Stop Analysis", Plain, -1, u"Shift+F2"},
    {u"mnuPopUps", u"mnuLapTimes", u"Lap Times", Plain, -1, u"F3"},
    {u"mnuPopUps", u"mnuFastestLaps", u"Best Laps", Plain, -1, u"F4"},
    {u"mnuPopUps", u"mnuLapChart", u"Lap Chart", Plain, -1, u"F8"},
    {u"mnuPopUps", u"mnuRunningOrder", u"Running Order", Plain, -1, u"F9"},
    {u"mnuPopUps", u"mnuFlagTimes", u"Flag Times", Plain, -1, u"Ctrl+F3"},
    {u"mnuPopUps", u"mnuLinearMap", u"Linear Map \u03b2", Plain, -1, u"Ctrl+Alt+F9"},
    {u"mnuPopUps", u"mnuTavrinBridge", u"Tavrin Bridge", Plain, -1, u"Ctrl+F10"},
    {u"mnuPopUps", u"mnuLineChart", u"Line Chart \u03b2", Plain, -1, u"Shift+F9"},
    {u"mnuPopUps", u"mnuLineAudit", u"Line Audit", Plain, -1, u"Ctrl+F9"},
    {u"mnuPopUps", u"mnuStartAudit", u"Start Audit"},
    {u"mnuPopUps", u"mnuRestartAnalysis", u"Restart Analysis"},
    {u"mnuPopUps", u"mnuStintReport", u"Stint Report", Plain, -1, u"Alt+F2"},
    {u"mnuPopUps", u"mnuDriveTimes", u"Drive Times"},
    {u"mnuPopUps", u"mnuPitLaneMonitor", u"Pit Lane Monitor", Plain, -1, u"Alt+F9"},
    {u"mnuPopUps", u"mnuDriverPerformanceReport", u"Driver Performance Report", Plain, -1,
        u"Ctrl+F4"},
    // The two telemetry gauge windows open from here only, without a key of their own.
    {u"mnuPopUps", u"mnuTelemetryGauges", u"Telemetry Gauges"},
    {u"mnuPopUps", u"mnuTelemDisplay", u"Telemetry Display"},
    {u"mnuPopUps", u"mnuWindowManager", u"Window Manager", Plain, -1, u"Alt+W"},
    {u"mnuPopUps", u"mnuUndockAll", u"Undock All"},
    {u"mnuPopUps", u"mnuCloseAllPopups", u"Close All Popups"},

    {u"mnuWindows", u"mnuResetWindowLocations", u"Reset"},

    {u"mnuHelp", u"mnuOpenAllPopups", u"Open all popups"},
    {u"mnuHelp", u"mnuRenderColorList", u"Render ColorList"},
    {u"mnuHelp", u"mnuAbout", u"About"},
    {u"mnuHelp", u"mnuLaunchVantrelcom", u"vantrel.example"},
    {u"mnuHelp", u"mnuLaunchMaps", u"Maps"},
    {u"mnuHelp", u"mnuLaunchLogfiles", u"Replay Files"},
    {u"mnuHelp", u"mnuLaunchDocumentation", u"Documentation"},
    {u"mnuHelp", u"mnuPackageAndSendFiles", u"Package and Send configuration and log files"},
    {u"mnuHelp", u"mnuCleanRegistry", u"Clean Registry"},

    // Ctrl+C and Shift+Ctrl+C belong to the results grid's copies only: the popups' items are
    // window shortcuts, and Qt fires no action of an ambiguous one.
    {u"ppmSessionResults", u"mnuEditColumn", u"Edit Column"},
    {u"ppmSessionResults", u"mnuAddColumn", u"Insert Column"},
    {u"ppmSessionResults", u"mnuDeleteColumn", u"Delete Column"},
    {u"ppmSessionResults", u"mnuSortColumnTitles", u"Sort Column Titles", Check},
    {u"ppmSessionResults", u"mnuAutoSizeResultsColumns1", u"AutoSize Columns"},
    {u"ppmSessionResults", u"mnuResultsFont", u"Font"},
    {u"ppmSessionResults", u"mnuResultsSelectAll", u"Select All"},
    {u"ppmSessionResults", u"mnuResultsClearAll", u"Clear All"},
    {u"ppmSessionResults", u"mnuCopyToClipboard", u"Copy To Clipboard", Plain, -1, u"Ctrl+C"},
    {u"ppmSessionResults", u"mnuCopytoClipboardCSV", u"Copy to Clipboard (CSV)"},
    {u"ppmSessionResults", u"mnuCopyGraphicToClipboard", u"Copy Graphic To Clipboard", Plain, -1,
        u"Shift+Ctrl+C"},
    {u"ppmSessionResults", u"mnuPrintResults", u"Print"},
    {u"ppmSessionResults", u"mnuSessionTime", u"Session Time", Check},
    {u"ppmSessionResults", u"mnuFullName", u"Full Name", Checked},
    {u"ppmSessionResults", u"mnuResultsShowAsSpeed", u"Show As Speed", Check},
    {u"ppmSessionResults", u"mnuSortByNTR", u"Sort By Non-Tow Rank", Check},
    {u"ppmSessionResults", u"mnuSortbyQRank", u"Sort by QRank", Check},
    {u"ppmSessionResults", u"mnuIncludeTowCar", u"Include Tow Car", Check},
    {u"ppmSessionResults", u"mnuFlipwithTrackMap", u"Flip with Track Map", Check},
    {u"ppmSessionResults", u"mnuHeatMap", u"Heat Map", Check},
    {u"ppmSessionResults", u"mnuLTR_AverageLap", u"Average Lap", Checked, 2},
    {u"ppmSessionResults", u"mnuLTR_BestLap", u"Best Lap", Check, 2},
    {u"ppmSessionResults", u"mnuLTR_LastLap", u"Last Lap", Check, 2},
    {u"ppmSessionResults", u"mnuLTR_P1AverageLap", u"P1 Average Lap", Check, 2},
    {u"ppmSessionResults", u"mnuLTR_P1BestLap", u"P1 Best Lap", Check, 2},
    {u"ppmSessionResults", u"mnuLTR_P1LastLap", u"P1 Last Lap", Check, 2},
    {u"mnuClasses", u"mnuAllClasses", u"All", Check},
    {u"mnuClasses", u"mnuMyClass", u"My Class", Check},
    {u"ppmSessionResults", u"mnuSortByQRankPlus", u"Sort by QRank+", Check},
    {u"ppmSessionResults", u"mnuFindCar", u"Find Car", Plain, -1, u"Ctrl+F"},

    {u"ppmLiveSections", u"mnuResetLiveSectionColumns", u"Reset Columns"},
    {u"ppmLiveSections", u"mnuResetSectionColumns", u"Reset Section Columns"},
    {u"ppmLiveSections", u"mnuShowColumnAsSpeed", u"Show Column as Speed"},
    {u"ppmLiveSections", u"mnuHideColumn", u"Hide Column"},
    {u"ppmLiveSections", u"mnuFreezeColumns", u"Freeze Columns"},
    {u"ppmLiveSections", u"mnuSetLiveSectionFont", u"Font"},
    {u"ppmLiveSections", u"mnuHideCompetitor", u"Hide Competitor", Plain, -1, u"Ctrl+H"},
    {u"ppmLiveSections", u"mnuHideAllCars", u"Hide All Cars"},
    {u"ppmLiveSections", u"mnuCopyLiveSectionsToClipboard", u"Copy To Clipboard"},
    {u"ppmLiveSections", u"mnuCopyLiveSectionsGraphicToClipboard", u"Copy Graphic To Clipboard"},
    {u"ppmLiveSections", u"mnuSnTn", u"Track Sections (Sn/Tn)", Checked},
    {u"ppmLiveSections", u"mnuIn", u"Intermediates (In)", Check},
    {u"ppmLiveSections", u"mnuLn", u"Logical Sections (Ln)", Check},
    {u"ppmLiveSections", u"mnuPn", u"Pit Sections (Pn/Pxx)", Check},
    {u"ppmLiveSections", u"mnuSpeedSections", u"Speed Sections (SPn)", Check},
    {u"ppmLiveSections", u"mnuCustomSections", u"Custom Sections", Check},
    {u"ppmLiveSections", u"mnuTelemetry", u"Telemetry Fields", Check},
    {u"ppmLiveSections", u"mnuBasicFieldsOnly", u"Basic Fields Only", Checked},
    {u"ppmLiveSections", u"mnuResetonNewSession", u"Reset on NewSession", Checked},
    {u"ppmLiveSections", u"mnuShowAllLiveSections", u"Show All Cars", Checked},
    {u"ppmLiveSections", u"mnuLiveSectionsExcludeOtherClasses", u"Exclude Other Classes", Checked},
    {u"ppmLiveSections", u"mnuAllAsSpeed", u"Show as Speed", Check},
    {u"ppmLiveSections", u"mnuHideDeltas", u"Hide Deltas", Checked},
    {u"ppmLiveSections", u"mnuOnlyDeltas", u"Only Deltas", Check},
    {u"ppmLiveSections", u"mnuClearSectionsonNewLap", u"ClearSectionsOnNewLap", Checked},
    {u"ppmLiveSections", u"mnuHideSections", u"Hide Sections", Check},
    {u"ppmLiveSections", u"mnuLiveSectionsByTrackPosition", u"Live Sections By Track Position",
        Check},
    {u"ppmLiveSections", u"mnuLiveSectionsbyProjRank", u"Live Sections by ProjRank", Check},
    {u"ppmLiveSections", u"mnuUseProjTimeForP1", u"\u00b1 P1 = Proj - P1 Time", Checked},
    {u"ppmLiveSections", u"mnuIncludeProjTimes", u"P+ Include Proj. Times", Checked},
    {u"ppmLiveSections", u"mnuVsBS", u"Delta vs BestSplits", Check, 1},
    {u"ppmLiveSections", u"mnuVsBL", u"Delta vs Best Lap", Checked, 1},
    {u"ppmLiveSections", u"mnuVsP1", u"Delta vs P1 Lap", Check, 1},
    {u"ppmLiveSections", u"mnuVsCarBestSplits", u"Delta vs Car BestSplits", Check | Hidden, 1},
    {u"ppmLiveSections", u"mnuvsCarBestLap", u"Delta vs Car Best Lap", Check | Hidden, 1},

    {u"ppmAnnouncements", u"mnuMonitorSteering", u"Monitor Steering", Check | Hidden | Disabled},
    {u"ppmAnnouncements", u"mnuClearAnnouncements", u"Clear"},
    {u"ppmAnnouncements", u"mnuSaveAnnouncements", u"Save Announcements"},

    {u"ppmFastestSplits", u"mnuvsOptimal", u"vs Session Optimal", Checked, 2},
    {u"ppmFastestSplits", u"mnuvsP1Optimal", u"vs P1 Optimal", Check, 2},
    {u"ppmFastestSplits", u"mnuHideTeamCar", u"Hide Team Car", Check},
    {u"ppmFastestSplits", u"mnuHideDeltaRank", u"Hide Delta Rank", Check},
    {u"ppmFastestSplits", u"mnuHideLiveTeam", u"Hide Team Live", Check},
    {u"ppmFastestSplits", u"mnuShowLoss", u"% Loss", Check},
    {u"ppmFastestSplits", u"mnuFLTAsPercentage", u"FLT %", Check},

    // The whole-session commands, the session parameters and the race-control corrections.
    // Windows of which there are several, windows made on first use and windows of other parts.
    // Brask V2 has no shortcut: Ctrl+F10 is the bridge's, and Qt fires no ambiguous one.
    {u"mnuPopUps", u"mnuScoreboard", u"Scoreboard", Plain, -1, u"F7"},
    {u"mnuPopUps", u"mnuTimeCard", u"Time Card", Plain, -1, u"F6"},
    {u"mnuPopUps", u"mnuCompare2Laps", u"Compare 2 Laps", Plain, -1, u"Shift+F6"},
    {u"mnuPopUps", u"mnuLapGraph", u"Lap Chart Graph", Plain, -1, u"Shift+F7"},
    {u"mnuPopUps", u"mnuAddGraph", u"Add Graph", Plain, -1, u"Ctrl+Shift+F3"},
    {u"mnuPopUps", u"mnuAddMap", u"Add Map", Plain, -1, u"Ctrl+Alt+M"},
    {u"mnuPopUps", u"mnuFastestSplitsMap", u"Best Splits Map", Plain, -1, u"Shift+F1"},
    {u"mnuPopUps", u"mnuBestRollingLapMap", u"Best Rolling Lap Map", Plain, -1, u"Ctrl+Shift+F1"},
    {u"mnuPopUps", u"mnuBestLapMap", u"Best Lap Map", Plain, -1, u"Shift+F4"},
    {u"mnuPopUps", u"mnuAddCustom", u"Add Custom Popup", Plain, -1, u"Ctrl+Alt+C"},
    {u"mnuPopUps", u"mnuMapLegend", u"Map Legend"},
    {u"mnuPopUps", u"mnuPostPitSettings", u"Post Pit Settings", Plain, -1, u"Ctrl+Alt+P"},
    {u"mnuPopUps", u"mnuBraskV2", u"Brask V2", Hidden | Disabled},
    {u"mnuOptions", u"mnuConfig", u"Configuration", Plain, -1, u"Alt+C"},
    {u"mnuOptions", u"mnuTrackEditor", u"Track Editor", Plain, -1, u"Ctrl+T"},
    {u"mnuFile", u"mnuImport", u"Import", Plain, -1, u"Ctrl+I"},
    {u"mnuFile", u"mnuExcelExport", u"Export to Spreadsheet", Plain, -1, u"Ctrl+E"},
    {u"mnuFile", u"mnuQuickPrint", u"Quick Print", Plain, -1, u"Ctrl+P"},
    {u"mnuHelp", u"est1", u"Test"},
    {u"mnuLayout", u"mnuSaveTemplate", u"Save"},
    {u"mnuTelemetryMenu", u"mnuAddTelemDisplay", u"Add Display"},
    {u"mnuTelemetryMenu", u"mnuSaveTelemetry", u"Save Telemetry"},

    {u"mnuFileNew", u"mnuNew", u"Session", Plain, -1, u"Ctrl+N"},
    {u"mnuFileNew", u"mnuNewDatabase", u"Database"},
    {u"mnuFileNew", u"mnuNewLogfile", u"Logfile"},
    {u"mnuFileNew", u"mnuNewTrack", u"Track"},
    {u"mnuFileNew", u"mnuNewWeather", u"Weather"},
    {u"mnuFile", u"mnuReset", u"Reset"},
    {u"mnuFile", u"mnuCopyDatabase", u"Copy Database"},
    {u"mnuFile", u"mnuCreateTimeCardtable", u"Create TimeCard table"},
    {u"mnuTrackStatusMenu", u"mnuFlagYELLOW", u"YELLOW", Plain, -1, u"Ctrl+Y"},
    {u"mnuOptions", u"mnuOverRideAverageLaptime", u"OverRide Average Laptime"},
    {u"mnuOptions", u"mnuSetFuelEconomy", u"Set Fuel Economy"},
    {u"ppmSessionResults", u"mnuSetLapFactor", u"Set Lap Factor"},
    {u"mnuHelp", u"mnuInsertMessage", u"Insert Message", Plain, -1, u"Ctrl+Alt+I"},
    {u"mnuHelp", u"mnuRecalculatePasses", u"Recalculate Passes"},
    {u"mnuHelp", u"mnuPopulateLapData", u"Populate Lap Data"},
    {u"mnuHelp", u"mnuFixMap", u"Fix Map"},
    {u"ppmFastestSplits", u"mnuCopyFastestSplitsToClipboard", u"Copy to Clipboard"},
    {u"ppmFastestSplits", u"mnuCopyFastestSplitsGraphicToClipboard", u"Copy Graphic To Clipboard"},
};

// What every start forces: -1 leaves the property alone.
struct StartupState
{
    // Looked up with item(), so menus can be listed like commands, as mnuTelemetryMenu is, but
    // popups cannot.
    const char16_t *name;
    // 0 hides, 1 shows and -1 keeps what the item has; the two fields below work the same way.
    int visible;
    int enabled;
    int checked;
};

// These rows win over the flags of the item table. mnuCombineQ is built unticked and ends up
// ticked, mnuExcludeOtherClasses is built ticked and ends up hidden and unticked, and
// mnuValidateTimelines is built hidden and ends up visible. Each row acts on its own action only:
// hiding mnuTelemetryMenu removes the way into that submenu but does not change the visible
// property of the items in it, some of which have rows of their own.
constexpr StartupState StartupTable[] = {
    {u"mnuOpenAllPopups", 0, -1, -1},
    {u"mnuDisplayRenderTimes", 0, -1, 0},
    {u"mnuUseThread", 0, 0, 0},
    {u"mnuTavrinBridge", 1, 1, -1},
    {u"mnuSortByQRankPlus", 1, 1, -1},
    {u"mnuValidateTimelines", 1, 1, -1},
    {u"mnuLineChart", 1, 1, -1},
    {u"mnuResetFlagTimesonFirstFlag", 0, 0, 0},
    {u"mnuTelemetry", 0, 0, 0},
    {u"mnuMonitorSteering", 0, 0, 0},
    {u"mnuCalculateQRollingLapAverage", 0, 0, 0},
    {u"mnuUpdateElapsedTime", 0, 0, 0},
    {u"mnuMonitorDataFeed", 0, 0, 0},
    {u"mnuMergePitLane", 0, 0, 0},
    {u"mnuExcludeOtherClasses", 0, -1, 0},
    {u"mnuLiveSectionsExcludeOtherClasses", 0, -1, 0},
    {u"mnuTelemetryPopup", 0, -1, -1},
    {u"mnuTelemetryAllCars", 0, -1, -1},
    {u"mnuSetWindowSize", 0, -1, -1},
    {u"mnuTelemetryMenu", 0, -1, -1},
    {u"mnuTelemetryAlignment", 0, -1, -1},
    {u"mnuTelemetryTopLeft", 0, -1, -1},
    {u"mnuTelemetryTopRight", 0, -1, -1},
    {u"mnuTelemetryCenter", 0, -1, -1},
    {u"mnuTelemetryBottomLeft", 0, -1, -1},
    {u"mnuTelemetryBottomRight", 0, -1, -1},
    {u"mnuTelemetrySortOrder", 0, -1, -1},
    {u"mnuTelemetryByCarNumber", 0, -1, -1},
    {u"mnuTelemetryByTrackPosition", 0, -1, -1},
    {u"mnuTelemetryByRank", 0, -1, -1},
    {u"mnuSetDecryptionKey", 0, -1, -1},
    {u"mnuLiveSectionClasses", 0, -1, -1},
    {u"mnuLogTelemetry", 0, -1, 0},
    {u"mnuCombineQ", 1, 1, 1},
    {u"mnuStartAudit", 0, 0, -1},
    {u"mnuUploadLogfile", 0, 0, -1},
    {u"mnuLineAudit", 0, 0, -1},
    {u"mnuStintReport", 0, 0, -1},
    {u"mnuTrackStatus", 0, 0, -1},
    {u"mnuAccLoop", 0, 0, -1},
    {u"mnuvsCarBestLap", 0, 0, -1},
    {u"mnuRestartAnalysis", 0, 0, -1},
    {u"mnuDriverPerformanceReport", 0, 0, -1},
    {u"mnuDriveTimes", 0, 0, -1},
    {u"mnuPitLaneMonitor", 0, 0, -1},
    {u"mnuTessorWebSocket", 0, 0, -1},
    {u"mnuVsCarBestSplits", -1, 0, -1},
    {u"mnuLoadTemplate", -1, -1, 0},
    {u"mnuDisableDocking", -1, -1, 1},
    {u"mnuDisableDB", -1, -1, 0},
};

// The tables hold pointers to literals, which lets them be constexpr; each use makes a QString
// from the zero-terminated text.
QString menuText(const char16_t *value)
{
    return QString::fromUtf16(value);
}

} // namespace

// Works in three passes: the menus, the items, and then the popup items on the window itself. The
// order matters, because the item pass fetches its menus by name and the last pass needs the
// popups filled. No signal is connected here; the actions only exist, named and in their built
// state.
MainMenus::MainMenus(QMainWindow *window)
    : m_bar(window->menuBar())
{
    m_bar->setObjectName(u"MainMenu"_s);
    for (const MenuDef &def : MenuTable) {
        const QString name = menuText(def.name);
        QMenu *menu = nullptr;
        // The window owns the popup. It goes into m_popups and m_menus but not into m_items, so
        // item() returns null for its name.
        if (def.popup) {
            menu = new QMenu(window);
            menu->setObjectName(name);
            m_popups.insert(name, menu);
        } else {
            // An empty parent means the bar. Any other name is used without a null test, which
            // works because parents stand earlier in the table.
            const QString parent = menuText(def.parent);
            menu = parent.isEmpty() ? m_bar->addMenu(menuText(def.caption))
                                    : menuFor(parent)->addMenu(menuText(def.caption));
            menu->setObjectName(name);
            // The item that opens the menu carries the name, as its settings key.
            menu->menuAction()->setObjectName(name);
            // Makes a menu's own entry reachable through item(), so applyStartupStates can hide a
            // whole submenu, as it does with mnuTelemetryMenu.
            m_items.insert(name, menu->menuAction());
        }
        // Popups are included, since their items and submenus name them as parent.
        m_menus.insert(name, menu);
    }

    // A command on the bar itself, not a menu.
    QAction *minimize = m_bar->addAction(u"Minimize"_s);
    // Named and filed like a table item although it has no row. It stands after the bar menus
    // because they have already been added.
    minimize->setObjectName(u"mnuMinimize"_s);
    m_items.insert(minimize->objectName(), minimize);

    // Needed only while building: the groups themselves belong to their menus and outlive this
    // map.
    QHash<QString, QActionGroup *> groups;
    // Items are appended in row order, so the rows of one menu may be scattered over the table:
    // Import comes further down than Exit and therefore stands below it in File.
    for (const ItemDef &def : ItemTable) {
        const QString menuName = menuText(def.menu);
        QMenu *menu = menuFor(menuName);
        QAction *action = menu->addAction(menuText(def.caption));
        action->setObjectName(menuText(def.name));
        // Checkable is set before the tick, since a tick has a meaning only on a checkable action.
        action->setCheckable(def.flags & Check);
        // The whole mask is compared because Checked shares a bit with Check; with & alone, every
        // checkable item would start ticked.
        action->setChecked((def.flags & Checked) == Checked);
        action->setVisible(!(def.flags & Hidden));
        action->setEnabled(!(def.flags & Disabled));
        if (def.shortcut[0] != u'\0')
            action->setShortcut(QKeySequence(menuText(def.shortcut)));
        // The tick is already set here, so the group takes it over as its current choice when the
        // action joins. No group in the table has more than one ticked row.
        if (def.radioGroup >= 0) {
            // Radio groups are per parent menu, as the numbers are.
            const QString key = menuName + u'#' + QString::number(def.radioGroup);
            // The reference points into the map: the lookup inserts a null pointer for a new key,
            // and the new group is written through it before the map is touched again.
            QActionGroup *&group = groups[key];
            if (!group) {
                group = new QActionGroup(menu);
                // At most one item is ticked, and clicking it again clears it, which the default
                // policy would refuse. The session types in mnuLayout start with none ticked, and
                // checkedSessionType reports that as null.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            group->addAction(action);
        }
        // Two rows may carry the same name, as mnuBasicCSV does in mnuFile and mnuOptions. Both
        // actions exist, and item() returns the one filed last, here that of mnuOptions.
        m_items.insert(action->objectName(), action);
    }
    // Shortcuts of popup items work while the main window has the focus.
    for (QMenu *popup : std::as_const(m_popups))
        window->addActions(popup->actions());
}

// Finds menus of all kinds, popups too; an unknown name gives null.
QMenu *MainMenus::menuFor(const QString &name) const
{
    return m_menus.value(name);
}

// Covers the table's commands, Minimize and the actions that open menus, but not popups. An
// unknown name gives null, which the callers in this class test for.
QAction *MainMenus::item(const QString &name) const
{
    return m_items.value(name);
}

// Null for an ordinary menu as well as for an unknown name, so a bar menu cannot be opened as a
// popup by its name.
QMenu *MainMenus::popup(const QString &name) const
{
    return m_popups.value(name);
}

// The bar comes first, then the popups in table order: five objects with the present table.
// Submenus are left out because they hang below one of these. Walking the table rather than the
// map fixes the order.
QList<QObject *> MainMenus::menus() const
{
    QList<QObject *> result {m_bar};
    for (const MenuDef &def : MenuTable) {
        if (def.popup)
            result.append(m_popups.value(menuText(def.name)));
    }
    return result;
}

// These are the six items of radio group 1 in mnuLayout, held once in a static list, so the
// reference stays valid until the program ends. A session type added to the item table needs an
// entry here as well, or checkedSessionType will not see its tick.
const QStringList &MainMenus::SessionTypeItems()
{
    static const QStringList items {u"mnuRaceOval"_s, u"mnuPracticeOval"_s, u"mnuQualifyingOval"_s,
        u"mnuRaceRoad"_s, u"mnuPracticeRoad"_s, u"mnuQualifyingRoad"_s};
    return items;
}

// Returns the first ticked item in list order; as the radio group allows one tick at most, the
// order does not decide. Null means that none is ticked.
QAction *MainMenus::checkedSessionType() const
{
    for (const QString &name : SessionTypeItems()) {
        QAction *action = item(name);
        if (action && action->isChecked())
            return action;
    }
    return nullptr;
}

// The names returned are those of SessionTypeItems, so the result can be passed to item(). The
// return after the switch catches a value outside the six cases and treats it as a road race. With
// no default label, compilers can warn about an enumerator that is not handled.
QString MainMenus::TemplateItemName(DisplayTemplate kind)
{
    switch (kind) {
    case DisplayTemplate::PracticeOval:
        return u"mnuPracticeOval"_s;
    case DisplayTemplate::QualifyingOval:
        return u"mnuQualifyingOval"_s;
    case DisplayTemplate::RaceOval:
        return u"mnuRaceOval"_s;
    case DisplayTemplate::PracticeRoad:
        return u"mnuPracticeRoad"_s;
    case DisplayTemplate::QualifyingRoad:
        return u"mnuQualifyingRoad"_s;
    case DisplayTemplate::RaceRoad:
        return u"mnuRaceRoad"_s;
    }
    return u"mnuRaceRoad"_s;
}

// A missing item counts as unticked, so a mistyped name gives false rather than an error.
bool MainMenus::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Takes a snapshot by value: a later click changes nothing in a struct already handed out, so the
// options have to be read again. On freshly built menus, right after applyStartupStates,
// ResetOnNewSession is the only option set here that is true, because the other items are built or
// forced unticked.
ParseOptions MainMenus::parseOptions() const
{
    ParseOptions options;
    options.UseThread = checked(u"mnuUseThread"_s);
    options.MonitorSteering = checked(u"mnuMonitorSteering"_s);
    // "Reset on NewSession" and "Sort by QRank" as the window is designed, until their items
    // are built.
    options.ResetOnNewSession
        = item(u"mnuResetonNewSession"_s) ? checked(u"mnuResetonNewSession"_s) : true;
    options.MergePitLane = checked(u"mnuMergePitLane"_s);
    options.SortByQRank = checked(u"mnuSortbyQRank"_s);
    options.CalculateQRollingLapAverage = checked(u"mnuCalculateQRollingLapAverage"_s);
    return options;
}

// A snapshot like parseOptions. On freshly built menus, right after applyStartupStates, CombineQ
// is true from the startup table, AutoTemplate is true from the item table, and
// IgnoreNewSessionPrompt is false.
SessionChangeOptions MainMenus::sessionChangeOptions() const
{
    SessionChangeOptions options;
    options.CombineQ = checked(u"mnuCombineQ"_s);
    options.IgnoreNewSessionPrompt = checked(u"mnuIgnoreNewSessionPrompt"_s);
    options.AutoTemplate = checked(u"mnuAutoTemplate"_s);
    return options;
}

// A state set before the call is lost where a row forces it; one set afterwards stands. Names
// without an item are skipped. connectAtStart decides a tick that has no row in the table.
void MainMenus::applyStartupStates(bool connectAtStart)
{
    for (const StartupState &state : StartupTable) {
        QAction *action = item(menuText(state.name));
        if (!action)
            continue;
        const QSignalBlocker blocker(action); // forcing a state is not a click
        // Each field is tested on its own: for mnuVsCarBestSplits, with -1, 0, -1, only the
        // enabled state is set.
        if (state.visible >= 0)
            action->setVisible(state.visible != 0);
        if (state.enabled >= 0)
            action->setEnabled(state.enabled != 0);
        if (state.checked >= 0)
            action->setChecked(state.checked != 0);
    }
    // The tick comes from the argument, not from a table row. Signals are blocked here too, so no
    // slot connected to the action hears of it.
    if (QAction *connect = item(u"mnuConnecttoTimingScoring"_s)) {
        const QSignalBlocker blocker(connect);
        connect->setChecked(connectAtStart);
    }
}

} // namespace vantrel
