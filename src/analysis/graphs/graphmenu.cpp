/*
 * Holds the graph menu as data and works out what a click on it changes. The item table seeds a
 * GraphMenuState, which keeps the checked, visible and enabled flags by item name and enforces the
 * radio groups. ToggleChartMenuItem applies a click to that state, shows or hides items for the
 * graph type now checked, and returns the remaining work, such as prompts, caption and axis
 * resets, for the caller to carry out. ReadGraphMarks then turns the state into the options for
 * drawing, so it should run after the toggle. Names link all the tables, so a renamed item must be
 * changed in each of them.
 */
#include "analysis/graphs/graphmenu.h"

#include "common/textutils.h"

#include <QRegularExpression>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using K = GraphItemKind;

// name, caption, parent, kind, group, checked, hidden, disabled, shortcut
constexpr GraphMenuItem Items[] = {
    {u"mnuType", u"Type", u"", K::Submenu, 1, false, false, false, u""},
    {u"mnuAverageLaptimes", u"Average Laptimes", u"mnuType", K::Radio, 1, false, false, false, u""},
    {u"mnuGapAnalysis", u"Gap Analysis", u"mnuType", K::Radio, 1, false, false, false, u""},
    {u"mnuGapOnTrackAnalysis", u"Gap On Track Analysis", u"mnuType", K::Radio, 1, false, false,
        false, u""},
    {u"mnuGapToLeaderAnalysis", u"Gap (on track) To Leader Analysis", u"mnuType", K::Radio, 1,
        false, false, false, u""},
    {u"mnuGapToClassLeaderAnalysis", u"Gap (on track) To Class Leader Analysis", u"mnuType",
        K::Radio, 1, false, true, false, u""},
    {u"mnuLapTimeAnalysis", u"Laptime Analysis", u"mnuType", K::Radio, 1, true, false, false, u""},
    {u"mnuLapDiffAnalysis", u"Lap Analysis (Accumulative)", u"mnuType", K::Radio, 1, false, false,
        false, u""},
    {u"mnuLapAnalysis", u"Lap Analysis (Section)", u"mnuType", K::Radio, 1, false, false, false,
        u""},
    {u"mnuSectionAnalysis", u"Section Analysis", u"mnuType", K::Radio, 1, false, false, false, u""},
    {u"mnuTowAnalysis", u"Tow Analysis", u"mnuType", K::Radio, 1, false, false, false, u""},
    {u"mnuPassesPerSection", u"Passes Per Section \u00DF", u"mnuType", K::Radio, 1, false, true,
        true, u""},
    {u"mnuPassesPerLap", u"Passes Per Lap \u00DF", u"mnuType", K::Radio, 1, false, true, true, u""},
    {u"mnuP2PUsed", u"P2P Used \u00DF", u"mnuType", K::Radio, 1, false, true, true, u""},
    {u"mnuP2PUsedPerSection", u"P2P Used Per Section \u00DF", u"mnuType", K::Radio, 1, false, true,
        true, u""},
    {u"mnuP2PRemaining", u"P2P Remaining \u00DF", u"mnuType", K::Radio, 1, false, true, true, u""},
    {u"mnuTelemetry", u"Telemetry", u"mnuType", K::Radio, 1, false, true, false, u""},
    {u"mnuWeather", u"Weather", u"mnuType", K::Radio, 1, false, false, false, u""},
    {u"mnuSelectSection", u"Select Section", u"", K::Submenu, 1, false, true, false, u""},
    {u"mnuSelectLap", u"Select Lap", u"", K::Submenu, 1, false, false, false, u""},
    {u"mnuCompareBestLap", u"Best Lap", u"mnuSelectLap", K::Radio, 4, false, false, false, u""},
    {u"mnuCompareOptimalLap", u"Optimal Lap", u"mnuSelectLap", K::Radio, 4, false, false, true,
        u""},
    {u"mnuCompareRollingLap", u"Rolling Lap", u"mnuSelectLap", K::Radio, 4, false, false, true,
        u""},
    {u"mnuCompareCurrentLap", u"Current Lap", u"mnuSelectLap", K::Radio, 4, false, false, false,
        u""},
    {u"mnuCompareSpecificLap", u"Specific Lap", u"mnuSelectLap", K::Radio, 4, false, false, false,
        u""},
    {u"mnuSelectBaseLap", u"Select Base Lap", u"", K::Submenu, 1, false, false, false, u""},
    {u"mnuBaseLapBestLap", u"P1 Best Lap", u"mnuSelectBaseLap", K::Radio, 3, false, false, false,
        u""},
    {u"mnuBaseLapOptimalLap", u"P1 Optimal Lap", u"mnuSelectBaseLap", K::Radio, 3, false, false,
        true, u""},
    {u"mnuBaseLapRollingLap", u"P1 Rolling Lap", u"mnuSelectBaseLap", K::Radio, 3, false, false,
        true, u""},
    {u"mnuBaseLapTeamBestLap", u"Team Best Lap", u"mnuSelectBaseLap", K::Radio, 3, false, false,
        false, u""},
    {u"mnuBaseLapTeamOptimalLap", u"Team Optimal Lap", u"mnuSelectBaseLap", K::Radio, 3, false,
        false, true, u""},
    {u"mnuBaseLapTeamRollingLap", u"Team Rolling Lap", u"mnuSelectBaseLap", K::Radio, 3, false,
        false, true, u""},
    {u"mnuBaseLapSpecificLap", u"Specific Car+Lap", u"mnuSelectBaseLap", K::Radio, 3, false, false,
        false, u""},
    {u"mnuBaseLapZero", u"Zero", u"mnuSelectBaseLap", K::Radio, 3, true, false, false, u""},
    {u"-", u"", u"mnuSelectBaseLap", K::Separator, 3, false, false, false, u""},
    {u"mnuBaseLapColor", u"Color", u"mnuSelectBaseLap", K::Command, 3, false, false, false, u""},
    {u"-", u"", u"", K::Separator, 2, false, false, false, u""},
    {u"mnuVsLap", u"vs Lap", u"", K::Radio, 2, true, false, false, u""},
    {u"mnuvsTimeOfDay", u"vs Time Of Day", u"", K::Radio, 2, false, false, false, u""},
    {u"mnuvsElapsedTime", u"vs ElapsedTime", u"", K::Radio, 2, false, false, false, u""},
    {u"mnuvsLSP", u"vs LSP", u"", K::Radio, 2, false, false, false, u""},
    {u"mnuvsLapDistance", u"vs LapDistance", u"", K::Radio, 2, false, false, false, u""},
    {u"-", u"", u"", K::Separator, 3, false, false, false, u""},
    {u"mnuvsLapLeader", u"vs Lap Leader", u"", K::Radio, 3, false, true, false, u""},
    {u"mnuvsCurrentLeader", u"vs Current Leader", u"", K::Radio, 3, false, true, false, u""},
    {u"mnuvsSpecificCar", u"vs Specific Car", u"", K::Radio, 3, false, true, false, u""},
    {u"mnuvsAverageLap", u"vs Average Lap", u"", K::Radio, 3, false, true, false, u""},
    {u"-", u"", u"", K::Separator, 4, false, false, false, u""},
    {u"mnuSynchronizeCarList", u"Synchronize Car List", u"", K::Radio, 4, true, false, false, u""},
    {u"mnuCustomCarList", u"Custom Car List", u"", K::Radio, 4, false, false, false, u""},
    {u"mnuSelectAllCars", u"All Cars", u"", K::Radio, 4, false, false, false, u""},
    {u"mnuCarsOnTrack", u"Cars On Track", u"", K::Radio, 4, false, false, false, u""},
    {u"mnuMyClass", u"My Class", u"", K::Radio, 4, false, true, true, u""},
    {u"mnuClearAllCars", u"Clear All Cars", u"", K::Plain, 4, false, false, false, u""},
    {u"-", u"", u"", K::Separator, 5, false, false, false, u""},
    {u"mnuAddVirtualCar", u"Add Virtual Car", u"", K::Command, 5, false, true, false, u""},
    {u"mnuLapBehindLeader", u"Lap behind leader", u"", K::Plain, 5, false, true, false, u""},
    {u"mnuExtrapolateLaps", u"Extrapolate Laps", u"", K::AutoCheck, 5, false, true, false, u""},
    {u"-", u"", u"", K::Separator, 8, false, false, false, u""},
    {u"mnuGraphAsSpeed", u"Graph Speed", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuExcludeTow", u"Exclude Tow", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuSortByLapTimes", u"Sort By Times", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuMaxLaps", u"Max Laps", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuCautionOffset", u"Caution Offset", u"", K::Plain, 8, false, true, false, u""},
    {u"mnuLockScale", u"Lock Scale", u"", K::AutoCheck, 8, false, false, false, u""},
    {u"mnuTimeRange", u"Time Range", u"", K::Command, 8, false, false, false, u""},
    {u"mnuByDriver", u"By Driver", u"", K::AutoCheck, 8, false, true, true, u""},
    {u"mnuLeaderOnTop", u"Leader On Top", u"", K::Plain, 8, false, true, false, u""},
    {u"mnuYellowLaps", u"Yellow Laps", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuPitStops", u"Pit Stops", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuLapStatus", u"Lap Status", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuChartDriverName", u"Driver Name", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuChartMake", u"Make", u"", K::AutoCheck, 8, false, false, false, u""},
    {u"mnuTireType", u"Tire Type", u"", K::Plain, 8, false, false, false, u""},
    {u"mnuIncludeOutOfRange", u"Include Out Of Range", u"", K::AutoCheck, 8, false, false, false,
        u""},
    {u"mnuGapAtEachLine", u"Gap At Each Line", u"", K::AutoCheck, 8, false, true, false, u""},
    {u"mnuP2PLaps", u"P2P Laps", u"", K::AutoCheck, 8, false, true, true, u""},
    {u"mnuP2PSection", u"P2P Section", u"", K::AutoCheck, 8, false, true, true, u""},
    {u"mnuUseCarNumberImages", u"Use CarNumber images", u"", K::AutoCheck, 8, false, false, false,
        u""},
    {u"mnuTODFilter", u"TOD Filter", u"", K::AutoCheck, 8, false, true, false, u""},
    {u"mnuPause", u"Pause", u"", K::AutoCheck, 8, false, false, false, u"Esc"},
    {u"mnuTelemetryChannels", u"Telemetry Channels", u"", K::Submenu, 6, false, true, false, u""},
    {u"mnuSpeed", u"Speed", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuRPM", u"RPM", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuSteering", u"Steering", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false,
        u""},
    {u"mnuThrottle", u"Throttle", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false,
        u""},
    {u"mnuBrake", u"Brake", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuGear", u"Gear", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuFuelCount", u"Fuel Count", u"mnuTelemetryChannels", K::AutoCheck, 6, false, true, false,
        u""},
    {u"mnuTireTemperatures", u"Tire Temperatures", u"mnuTelemetryChannels", K::Submenu, 6, false,
        true, false, u""},
    {u"mnuFLT", u"FLT", u"mnuTireTemperatures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuFRT", u"FRT", u"mnuTireTemperatures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuRLT", u"RLT", u"mnuTireTemperatures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuRRT", u"RRT", u"mnuTireTemperatures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuTirePressures", u"Tire Pressures", u"mnuTelemetryChannels", K::Submenu, 6, false, true,
        false, u""},
    {u"mnuFLP", u"FLP", u"mnuTirePressures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuFRP", u"FRP", u"mnuTirePressures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuRLP", u"RLP", u"mnuTirePressures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuRRP", u"RRP", u"mnuTirePressures", K::AutoCheck, 6, false, true, false, u""},
    {u"mnuWeatherChannels", u"Weather Channels", u"", K::Submenu, 7, false, false, false, u""},
    {u"mnuAmbientTemp", u"Ambient Temp", u"mnuWeatherChannels", K::AutoCheck, 7, false, false, true,
        u""},
    {u"mnuTrackTemp", u"Track Temp", u"mnuWeatherChannels", K::AutoCheck, 7, false, false, true,
        u""},
    {u"mnuPressure", u"Barometric Pressure", u"mnuWeatherChannels", K::AutoCheck, 7, false, false,
        true, u""},
    {u"mnuHumidity", u"Humidity", u"mnuWeatherChannels", K::AutoCheck, 7, false, false, true, u""},
    {u"mnuWindSpeed", u"Wind Speed", u"mnuWeatherChannels", K::AutoCheck, 7, false, false, true,
        u""},
    {u"mnuWindDirection", u"Wind Direction", u"mnuWeatherChannels", K::AutoCheck, 7, false, false,
        true, u""},
    {u"-", u"", u"", K::Separator, 9, false, false, false, u""},
    {u"mnuLineWidth", u"Line Width", u"", K::Command, 9, false, false, false, u""},
    {u"mnuPointSize", u"Point Size", u"", K::Command, 9, false, false, false, u""},
    {u"mnuChartEditor", u"Chart Editor", u"", K::Command, 9, false, false, false, u""},
    {u"mnuSetMinMax", u"Set Min/Max", u"", K::Command, 9, false, false, false, u""},
    {u"mnuPrint", u"Print", u"", K::Command, 9, false, false, false, u""},
    {u"mnuSaveSettings", u"Save Settings", u"", K::Command, 9, false, false, false, u""},
    {u"mnuLoadSettings", u"Load Settings", u"", K::Command, 9, false, false, false, u""},
    {u"mnuCopyDatatoClipboard", u"Copy Data to Clipboard", u"", K::Command, 9, false, false, false,
        u"Ctrl+C"},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"", K::Command, 9, false, false,
        false, u"Ctrl+Shift+C"},
    {u"mnuSaveCSV", u"Save CSV", u"", K::Command, 9, false, false, false, u""},
    {u"mnuStayOnTop", u"Stay On Top", u"", K::AutoCheck, 9, false, false, false, u""},
    {u"mnuHideBorders", u"Hide Borders", u"", K::AutoCheck, 9, false, false, false, u""},
    {u"mnuDarkMode", u"Dark Mode", u"", K::AutoCheck, 9, false, false, false, u""},
    {u"mnuTest", u"test", u"", K::Command, 9, false, true, false, u""},
};

// CheckedGraphType walks this list and takes the first checked item. A graph type without a row
// here can't be selected through the menu, because its item would read as the laptime graph.
const std::pair<const char16_t *, GraphType> TypeItems[] = {
    {u"mnuGapAnalysis", GraphType::GapAnalysis},
    {u"mnuGapOnTrackAnalysis", GraphType::GapOnTrack},
    {u"mnuGapToLeaderAnalysis", GraphType::GapToLeader},
    {u"mnuGapToClassLeaderAnalysis", GraphType::GapToClassLeader},
    {u"mnuLapDiffAnalysis", GraphType::LapDiff},
    {u"mnuLapAnalysis", GraphType::LapSection},
    {u"mnuAverageLaptimes", GraphType::AverageLaptimes},
    {u"mnuTowAnalysis", GraphType::Tow},
    {u"mnuSectionAnalysis", GraphType::Section},
    {u"mnuLapTimeAnalysis", GraphType::LapTime},
    {u"mnuP2PRemaining", GraphType::P2PRemaining},
    {u"mnuP2PUsed", GraphType::P2PUsed},
    {u"mnuP2PUsedPerSection", GraphType::P2PUsedPerSection},
    {u"mnuPassesPerSection", GraphType::PassesPerSection},
    {u"mnuPassesPerLap", GraphType::PassesPerLap},
    {u"mnuTelemetry", GraphType::Telemetry},
    {u"mnuWeather", GraphType::Weather},
};

// The visibility table by type column: Average, Gap, Gap On Track, Gap To Leader, Laptime, Lap
// Accumulative, Lap Section, Section, Tow, Weather. "Y" shown, "." hidden, "=" unchanged, "*"
// shown unless "Sort By Times", "C" shown and checked, "A" shown while "vs Average Lap" is.
struct VisibilityRow
{
    // Unused slots are null and skipped by the reader. The largest row fills all seven, so a
    // longer one needs a bigger array.
    std::array<const char16_t *, 7> names;
    // One character for each column that visibilityColumn can return, 0 to 9, so every string must
    // be ten characters long; a shorter one would be read past its last mark.
    const char *marks;
};

// Example: "mnuCautionOffset" has "A" at index 1, so it depends on "vs Average Lap" on the gap
// graph and is hidden on the nine others. Items that appear in no row keep the visibility they
// have.
const VisibilityRow Visibility[] = {
    {{u"mnuVsLap"}, "YYYYY..YY="},
    {{u"mnuvsTimeOfDay", u"mnuvsElapsedTime"}, ".YYY*....Y"},
    {{u"mnuvsLSP"}, "....Y....."},
    {{u"mnuvsLapDistance"}, "Y...YCCYY="},
    {{u"mnuGraphAsSpeed"}, "Y...YYYYY."},
    {{u"mnuExcludeTow", u"mnuSortByLapTimes"}, "Y...Y..Y.."},
    {{u"mnuMaxLaps"}, "YY..Y..YY."},
    {{u"mnuExtrapolateLaps"}, ".Y.......="},
    {{u"mnuvsLapLeader", u"mnuvsCurrentLeader", u"mnuvsSpecificCar", u"mnuvsAverageLap",
         u"mnuLeaderOnTop", u"mnuAddVirtualCar", u"mnuLapBehindLeader"},
        ".Y........"},
    {{u"mnuCautionOffset"}, ".A........"},
    {{u"mnuYellowLaps", u"mnuPitStops"}, ".YYYY....."},
    {{u"mnuLapStatus"}, ".YYY*..Y.."},
    {{u"mnuGapAtEachLine"}, "..Y......."},
    {{u"mnuSelectSection"}, ".......YY."},
    {{u"mnuSelectLap", u"mnuSelectBaseLap"}, ".....YY..."},
    {{u"mnuLineWidth"}, "YYYYYYYY.="},
    {{u"mnuTireType"}, ".YYYY..Y.."},
    {{u"mnuClearAllCars", u"mnuSelectAllCars", u"mnuSynchronizeCarList", u"mnuChartDriverName",
         u"mnuChartMake"},
        "YYYYYYYYY."},
};

// The column of a type in the visibility table; -1 for the hidden types.
int visibilityColumn(GraphType type)
{
    switch (type) {
    case GraphType::AverageLaptimes:
        return 0;
    case GraphType::GapAnalysis:
        return 1;
    case GraphType::GapOnTrack:
        return 2;
    case GraphType::GapToLeader:
    // Both leader graphs share a column, so their menus can't differ without a new one.
    case GraphType::GapToClassLeader:
        return 3;
    case GraphType::LapTime:
        return 4;
    case GraphType::LapDiff:
        return 5;
    case GraphType::LapSection:
        return 6;
    case GraphType::Section:
        return 7;
    case GraphType::Tow:
        return 8;
    case GraphType::Weather:
        return 9;
    // Telemetry, the P2P graphs and the passes graphs end here, and the caller then leaves the
    // visibility flags of the table's items as the previous type set them.
    default:
        return -1;
    }
}

// The order is part of the meaning: ReadGraphMarks casts the index to GraphXAxis, so the names
// must stand in the order of that enum's values.
const QStringList XAxisItems = {u"mnuVsLap"_s, u"mnuvsTimeOfDay"_s, u"mnuvsElapsedTime"_s,
    u"mnuvsLSP"_s, u"mnuvsLapDistance"_s};

} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it. The
// separators are included, and they all carry the name "-", so a name lookup can't tell them
// apart.
std::span<const GraphMenuItem> GraphMenuItems()
{
    return Items;
}

// Loads the starting flags from the table and records which radio group each radio item belongs
// to.
GraphMenuState::GraphMenuState()
{
    for (const GraphMenuItem &item : Items) {
        const QString name = QString::fromUtf16(item.name);
        // The separators share one name, so storing them would only leave a single meaningless
        // entry.
        if (item.kind == K::Separator)
            continue;
        // The table stores hidden and disabled, the state stores visible and enabled, hence the
        // two negations.
        m_items[name] = {item.checked, !item.hidden, !item.disabled};
        // A group is the pair of parent and number, since the number alone is reused: "Best Lap"
        // under "Select Lap" and "All Cars" at the top level both have group 4, yet checking one
        // must not clear the other.
        if (item.kind == K::Radio)
            m_radioGroups[name] = {QString::fromUtf16(item.parent), item.group};
    }
}

// Returns null for a name that has no state, and unlike item() it does not create one. The readers
// below build on it, so asking about an unknown item gives false and leaves the state as it was.
const GraphItemState *GraphMenuState::find(const QString &name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : &it->second;
}

// Adds a default entry when the name is unknown. Writing through the reference skips the radio
// rule, so setting checked here does not clear the rest of the group; setChecked does that.
GraphItemState &GraphMenuState::item(const QString &name)
{
    return m_items[name];
}

bool GraphMenuState::checked(const QString &name) const
{
    const GraphItemState *state = find(name);
    return state && state->checked;
}

bool GraphMenuState::visible(const QString &name) const
{
    const GraphItemState *state = find(name);
    return state && state->visible;
}

// Checking a radio item clears its group, but unchecking one changes only that item, so a group
// can end up with nothing checked. Code that reads a group therefore needs a fallback value.
void GraphMenuState::setChecked(const QString &name, bool on)
{
    if (on && m_radioGroups.contains(name))
        checkRadio(name);
    else
        m_items[name].checked = on;
}

void GraphMenuState::setVisible(const QString &name, bool on)
{
    m_items[name].visible = on;
}

void GraphMenuState::setEnabled(const QString &name, bool on)
{
    m_items[name].enabled = on;
}

void GraphMenuState::checkRadio(const QString &name)
{
    const auto group = m_radioGroups.find(name);
    // An item outside the radio groups has nothing to clear and is just checked. For a radio item
    // the loop clears the item itself as well, which is why its own mark is set last.
    if (group != m_radioGroups.end()) {
        for (const auto &[other, place] : m_radioGroups) {
            if (place == group->second)
                m_items[other].checked = false;
        }
    }
    m_items[name].checked = true;
}

// Gives a section item default flags and its place in the section radio group. Adding a name that
// exists resets it, so a checked section loses its mark when the list is filled again. The group
// number 1 is also that of the graph types, but the parent differs, so choosing a section leaves
// the graph type alone.
void GraphMenuState::addSection(const QString &name)
{
    m_items[name] = {};
    m_radioGroups[name] = {u"mnuSelectSection"_s, 1};
}

// Falls back to the laptime graph when no type is checked, which happens after ToggleChartMenuItem
// has unchecked "Telemetry".
GraphType CheckedGraphType(const GraphMenuState &state)
{
    for (const auto &[name, type] : TypeItems) {
        if (state.checked(QString::fromUtf16(name)))
            return type;
    }
    return GraphType::LapTime;
}

namespace {

// The value of the first checked item of a submenu, in menu order; none without a checked item.
template<typename Value, size_t N>
Value graphMenuFirstChecked(
    const GraphMenuState &state, const std::pair<const char16_t *, Value> (&items)[N], Value none)
{
    for (const auto &[name, value] : items) {
        if (state.checked(QString::fromUtf16(name)))
            return value;
    }
    return none;
}

} // namespace

// Copies the marks into the options and changes nothing in the state. Apart from "Lap Status", a
// mark counts even while its item is hidden, so a builder may see an option set that the present
// menu does not show.
void ReadGraphMarks(const GraphMenuState &state, GraphOptions &o)
{
    o.type = CheckedGraphType(state);
    o.xAxis = GraphXAxis::Lap;
    // The loop does not stop at a hit, so the last checked axis would win; the radio group
    // normally leaves only one. With none checked the lap axis set above stays.
    for (int i = 0; i < XAxisItems.size(); ++i) {
        if (state.checked(XAxisItems[i]))
            o.xAxis = GraphXAxis(i);
    }
    // "Synchronize" is the fallback and is not tested. After "Clear All Cars" has unchecked "All
    // Cars", no item of the group is checked and the rule reads as Synchronize.
    o.carRule = state.checked(u"mnuCustomCarList"_s) ? GraphCarRule::Custom
        : state.checked(u"mnuSelectAllCars"_s)       ? GraphCarRule::AllCars
        : state.checked(u"mnuCarsOnTrack"_s)         ? GraphCarRule::CarsOnTrack
        : state.checked(u"mnuMyClass"_s)             ? GraphCarRule::MyClass
                                                     : GraphCarRule::Synchronize;
    o.GraphSpeed = state.checked(u"mnuGraphAsSpeed"_s);
    o.ExcludeTow = state.checked(u"mnuExcludeTow"_s);
    o.SortByTimes = state.checked(u"mnuSortByLapTimes"_s);
    o.MaxLaps = state.checked(u"mnuMaxLaps"_s);
    o.YellowLaps = state.checked(u"mnuYellowLaps"_s);
    o.PitStops = state.checked(u"mnuPitStops"_s);
    o.TireType = state.checked(u"mnuTireType"_s);
    o.P2PLaps = state.checked(u"mnuP2PLaps"_s);
    o.DriverName = state.checked(u"mnuChartDriverName"_s);
    o.Make = state.checked(u"mnuChartMake"_s);
    o.IncludeOutOfRange = state.checked(u"mnuIncludeOutOfRange"_s);
    o.LockScale = state.checked(u"mnuLockScale"_s);
    o.ByDriver = state.checked(u"mnuByDriver"_s);
    o.UseCarNumberImages = state.checked(u"mnuUseCarNumberImages"_s);
    o.Pause = state.checked(u"mnuPause"_s);
    o.CurrentLap = state.checked(u"mnuCompareCurrentLap"_s);
    // The first checked item of each lap submenu counts, in menu order.
    static const std::pair<const char16_t *, GraphBaseLap> baseItems[] = {
        {u"mnuBaseLapBestLap", GraphBaseLap::P1Best},
        {u"mnuBaseLapOptimalLap", GraphBaseLap::P1Optimal},
        {u"mnuBaseLapRollingLap", GraphBaseLap::P1Rolling},
        {u"mnuBaseLapSpecificLap", GraphBaseLap::Specific},
        {u"mnuBaseLapTeamBestLap", GraphBaseLap::TeamBest},
        {u"mnuBaseLapTeamOptimalLap", GraphBaseLap::TeamOptimal},
        {u"mnuBaseLapTeamRollingLap", GraphBaseLap::TeamRolling},
        {u"mnuBaseLapZero", GraphBaseLap::Zero},
    };
    // The starting table checks "Zero" here but no item of the compare submenu, so a fresh state
    // gives a base lap of Zero and a compare lap of None.
    o.BaseLap = graphMenuFirstChecked(state, baseItems, GraphBaseLap::None);
    static const std::pair<const char16_t *, GraphCompareLap> compareItems[] = {
        {u"mnuCompareBestLap", GraphCompareLap::Best},
        {u"mnuCompareOptimalLap", GraphCompareLap::Optimal},
        {u"mnuCompareRollingLap", GraphCompareLap::Rolling},
        {u"mnuCompareCurrentLap", GraphCompareLap::Current},
        {u"mnuCompareSpecificLap", GraphCompareLap::Specific},
    };
    o.CompareLap = graphMenuFirstChecked(state, compareItems, GraphCompareLap::None);
    // None of these four items is checked at the start, so the reference is None until the user
    // picks one.
    o.gapReference = state.checked(u"mnuvsLapLeader"_s) ? GapReference::LapLeader
        : state.checked(u"mnuvsCurrentLeader"_s)        ? GapReference::CurrentLeader
        : state.checked(u"mnuvsSpecificCar"_s)          ? GapReference::SpecificCar
        : state.checked(u"mnuvsAverageLap"_s)           ? GapReference::AverageLap
                                                        : GapReference::None;
    o.CautionOffset = state.checked(u"mnuCautionOffset"_s);
    o.LeaderOnTop = state.checked(u"mnuLeaderOnTop"_s);
    // Hiding the item switches the option off without losing the mark. When it is checked on the
    // section graph and the user moves to the tow graph, it reads false; back on the section graph
    // it reads true again.
    o.LapStatus = state.visible(u"mnuLapStatus"_s) && state.checked(u"mnuLapStatus"_s);
    o.ExtrapolateLapsChecked = state.checked(u"mnuExtrapolateLaps"_s);
    o.GapAtEachLine = state.checked(u"mnuGapAtEachLine"_s);
    o.AmbientTemp = state.checked(u"mnuAmbientTemp"_s);
    o.TrackTemp = state.checked(u"mnuTrackTemp"_s);
    o.Pressure = state.checked(u"mnuPressure"_s);
    o.Humidity = state.checked(u"mnuHumidity"_s);
    o.WindSpeed = state.checked(u"mnuWindSpeed"_s);
    o.WindDirection = state.checked(u"mnuWindDirection"_s);
}

// Applies one click in a fixed order: the mark, the run type and axis corrections, the visibility
// for the resulting type, then the prompts and flags for the caller. An empty sender skips the
// click and redoes the rest. The prompts all depend on the sender, so such a refresh asks the user
// nothing.
GraphMenuResult ToggleChartMenuItem(
    GraphMenuState &state, const QString &sender, const QString &runType, const QString &caption)
{
    GraphMenuResult r;
    r.caption = caption;
    state.setVisible(u"mnuByDriver"_s, false);
    state.setEnabled(u"mnuByDriver"_s, false);
    state.setChecked(u"mnuByDriver"_s, false);

    const GraphMenuItem *clicked = nullptr;
    for (const GraphMenuItem &item : Items) {
        if (!sender.isEmpty() && QString::fromUtf16(item.name) == sender)
            clicked = &item;
    }
    // Section items are added at run time and are not in the table, so they are recognised by
    // their prefix and an existing state entry, and are then handled as radio items.
    const bool sectionItem = !clicked && sender.startsWith(u"mnu"_s) && state.find(sender);
    if (clicked || sectionItem) {
        const GraphItemKind kind = clicked ? clicked->kind : K::Radio;
        if (kind == K::Radio) {
            state.checkRadio(sender);
            // A new choice in a radio group can change the range of the data, so the axes are
            // released unless the user has locked the scale.
            if (!state.checked(u"mnuLockScale"_s))
                r.axesAutomatic = true;
        } else if (kind == K::Plain || kind == K::AutoCheck) {
            // Only these two kinds flip. A command or submenu matches neither branch and keeps its
            // mark, though its name can still trigger the steps further down.
            state.setChecked(sender, !state.checked(sender));
        }
        // The gap analysis is kept only for run type "R"; otherwise the click ends on the laptime
        // graph. This has to come before the type is read below, so that visibility and caption
        // follow the replacement.
        if (state.checked(u"mnuGapAnalysis"_s) && runType != u"R"_s)
            state.checkRadio(u"mnuLapTimeAnalysis"_s);
    }

    // Setting a radio item to off can leave the axis group empty, so the lap axis is restored
    // before anything below reads it.
    if (std::none_of(XAxisItems.begin(), XAxisItems.end(),
            [&state](const QString &name) { return state.checked(name); }))
        state.checkRadio(u"mnuVsLap"_s);
    if (state.checked(u"mnuTelemetry"_s) && state.checked(u"mnuVsLap"_s))
        state.checkRadio(u"mnuvsLapDistance"_s);

    // Read once, after the corrections above and before "Telemetry" is unchecked below. The rest
    // of the function uses this value, so a telemetry click is still handled as telemetry in this
    // call.
    const GraphType type = CheckedGraphType(state);
    const int column = visibilityColumn(type);
    // Types without a column skip the table; the index into marks would otherwise be -1.
    if (column >= 0) {
        for (const VisibilityRow &row : Visibility) {
            const char mark = row.marks[column];
            for (const char16_t *raw : row.names) {
                if (!raw)
                    continue;
                const QString name = QString::fromUtf16(raw);
                switch (mark) {
                case 'Y':
                    state.setVisible(name, true);
                    break;
                case '.':
                    state.setVisible(name, false);
                    break;
                case '*':
                    // In the laptime column this hides the time of day and elapsed time axes and
                    // "Lap Status" while the laps are sorted by time.
                    state.setVisible(name, !state.checked(u"mnuSortByLapTimes"_s));
                    break;
                case 'C':
                    state.setVisible(name, true);
                    // Used for the lap distance axis of the two lap analysis graphs. It is checked
                    // again on every call, so another axis can't stay selected while one of these
                    // graphs is shown.
                    state.checkRadio(name);
                    break;
                case 'A':
                    // The click has already been applied, so "Caution Offset" appears in the same
                    // call that checks "vs Average Lap" and goes when another reference is picked.
                    state.setVisible(name, state.checked(u"mnuvsAverageLap"_s));
                    break;
                default:
                    break;
                }
            }
        }
    }
    // Runs after the table, so these three stay hidden for every graph type.
    for (const QString &name : {u"mnuByDriver"_s, u"mnuTelemetry"_s, u"mnuTelemetryChannels"_s}) {
        state.setVisible(name, false);
    }
    state.setChecked(u"mnuTelemetry"_s, false);

    // The weather graph is put on the time of day axis whichever axis was checked before. It comes
    // after the table so that no mark there can undo it.
    if (type == GraphType::Weather) {
        state.checkRadio(u"mnuvsTimeOfDay"_s);
        r.weatherTitles = true;
    }
    if (sender == u"mnuvsAverageLap"_s && state.checked(sender))
        r.prompts.push_back(GraphPrompt::AverageLaptime);
    if (sender == u"mnuBaseLapSpecificLap"_s)
        r.prompts.push_back(GraphPrompt::BaseLap);
    if (sender == u"mnuCompareSpecificLap"_s)
        r.prompts.push_back(GraphPrompt::CompareLap);
    // Times and speeds have different ranges, so both directions of this switch release the axes,
    // even with "Lock Scale" checked.
    if (sender == u"mnuGraphAsSpeed"_s)
        r.axesAutomatic = true;

    switch (type) {
    case GraphType::GapAnalysis:
        r.caption = u"Gap Analysis"_s;
        // True only in the call made by the click itself, whether it checks or unchecks the item,
        // while lapBehindLeader below reports the mark on every gap analysis call.
        r.trimSeries = sender == u"mnuLapBehindLeader"_s;
        r.lapBehindLeader = state.checked(u"mnuLapBehindLeader"_s);
        break;
    case GraphType::GapOnTrack:
    case GraphType::GapToLeader:
    case GraphType::GapToClassLeader:
        r.caption = u"Gap On Track Analysis"_s;
        break;
    case GraphType::Section:
        r.caption = u"Section Time Chart"_s;
        break;
    case GraphType::AverageLaptimes:
        r.caption = u"Average Laptimes Chart"_s;
        break;
    case GraphType::LapTime:
        r.caption = u"Laptime Chart"_s;
        break;
    case GraphType::LapDiff:
    case GraphType::LapSection:
        r.caption = u"Lap Analysis"_s;
        break;
    case GraphType::Tow:
        r.caption = u"Tow Analysis"_s;
        break;
    // Types not listed, such as weather and the P2P graphs, keep the caption the caller passed in.
    default:
        break;
    }
    // Two of these types have no column in the visibility table, so this list can't be derived
    // from it and needs its own entry for a new graph drawn per section.
    r.fillSections = type == GraphType::Section || type == GraphType::Tow
        || type == GraphType::P2PUsedPerSection || type == GraphType::PassesPerSection;

    // A "vs Time Of Day" mark counts only while its item is shown. On the laptime graph with "Sort
    // By Times" the item is hidden, so its mark alone does not enable the channels.
    const bool weatherChannels
        = (state.visible(u"mnuvsTimeOfDay"_s) && state.checked(u"mnuvsTimeOfDay"_s))
        || state.checked(u"mnuvsElapsedTime"_s);
    for (const QString &name : {u"mnuAmbientTemp"_s, u"mnuTrackTemp"_s, u"mnuPressure"_s,
             u"mnuHumidity"_s, u"mnuWindSpeed"_s, u"mnuWindDirection"_s})
        state.setEnabled(name, weatherChannels);

    // Checking the item asks for the limit. Unchecking it drops the limit, so the bottom axis may
    // fit the data again unless the scale is locked.
    if (sender == u"mnuMaxLaps"_s) {
        if (state.checked(sender))
            r.prompts.push_back(GraphPrompt::MaxLaps);
        else if (!state.checked(u"mnuLockScale"_s))
            r.bottomAutomatic = true;
    }
    if (sender == u"mnuvsSpecificCar"_s && state.checked(sender))
        r.prompts.push_back(GraphPrompt::CompareCar);
    if (sender == u"mnuClearAllCars"_s) {
        r.clearAllCars = true;
        // The click above has just checked "Clear All Cars" like any plain item, so its mark is
        // taken back here and it behaves as a one-time command. "All Cars" and "My Class" go too,
        // since either mark would still stand for a rule that lists cars.
        for (const QString &name : {u"mnuClearAllCars"_s, u"mnuSelectAllCars"_s, u"mnuMyClass"_s})
            state.item(name).checked = false;
    }
    // Must follow the caption switch, which would otherwise overwrite the suffix.
    if (state.checked(u"mnuPause"_s))
        r.caption = PausedCaption(r.caption);
    r.startTimer = type == GraphType::Weather;
    return r;
}

// Splits a typed answer at spaces and commas, keeping the typed order and any duplicates: "12,
// 7,,33" gives 12, 7 and 33. Empty input gives an empty list.
QStringList ParseCarList(const QString &answer)
{
    static const QRegularExpression separators(u"[ ,]"_s);
    QStringList cars;
    for (const QString &piece : answer.split(separators, Qt::SkipEmptyParts)) {
        // Only space and comma separate, so a tab or line break at the edge of a piece is still
        // there and is removed here; a piece made of nothing else is dropped.
        const QString car = piece.trimmed();
        if (!car.isEmpty())
            cars.append(car);
    }
    return cars;
}

// Builds the state name of a section: "A-B 1" becomes "mnuA_B1" before SanitizeName sees it. The
// prefix is needed because ToggleChartMenuItem recognises section items by it. Aliases that differ
// only in spaces get the same name and so share one state entry.
QString SectionItemName(const QString &alias)
{
    QString name = alias;
    name.replace(u'-', u'_');
    name.remove(u' ');
    return SanitizeName(u"mnu"_s + name);
}

// Can be applied repeatedly: "Tow Analysis" becomes "Tow Analysis (PAUSED)" and then stays so.
// This matters for the graph types that reuse the caller's caption, which may already carry the
// suffix.
QString PausedCaption(const QString &caption)
{
    return caption.contains(u"PAUSED"_s) ? caption : caption + u" (PAUSED)"_s;
}

} // namespace vantrel
