#pragma once

#include "analysis/graphs/graphoptions.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

class SessionModel;

// The chart menu of a graphing window as marks (checked, visible, enabled) by item name, and
// the options handler's rules over them. The window mirrors its actions into a state, runs the
// rules and mirrors the state back; tests run the rules on a state alone.

enum class GraphItemKind {
    Submenu,
    Separator,
    Radio, // exclusive within its parent and group
    AutoCheck, // toggles itself when clicked
    Plain, // the options handler toggles its mark
    Command, // no mark
};

struct GraphMenuItem
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *parent; // empty: the top level
    GraphItemKind kind;
    int group;
    bool checked; // at creation
    bool hidden;
    bool disabled;
    const char16_t *shortcut;
};

// Every item in its order.
std::span<const GraphMenuItem> GraphMenuItems();

struct GraphItemState
{
    bool checked = false;
    bool visible = true;
    bool enabled = true;
};

class GraphMenuState
{
public:
    // The marks at creation.
    GraphMenuState();

    bool checked(const QString &name) const;
    bool visible(const QString &name) const;
    void setChecked(const QString &name, bool on);
    void setVisible(const QString &name, bool on);
    void setEnabled(const QString &name, bool on);
    // Checks a radio item and unchecks the others of its parent and group.
    void checkRadio(const QString &name);
    const GraphItemState *find(const QString &name) const;
    GraphItemState &item(const QString &name);
    const std::map<QString, GraphItemState> &items() const { return m_items; }
    // Section items added to "Select Section" at run time (radio, group 1).
    void addSection(const QString &name);

private:
    std::map<QString, GraphItemState> m_items;
    std::map<QString, std::pair<QString, int>> m_radioGroups; // name -> parent, group
};

// The values the handler asks the user for, in the order it asks.
enum class GraphPrompt { AverageLaptime, BaseLap, CompareLap, MaxLaps, CompareCar };

struct GraphMenuResult
{
    QString caption; // the window caption after the change
    bool axesAutomatic = false; // left and bottom axes scale themselves
    bool bottomAutomatic = false;
    bool weatherTitles = false; // title "Weather", subtitle and axis titles empty
    bool startTimer = false; // the 30 s refresh timer runs from now on
    bool fillSections = false;
    bool trimSeries = false;
    std::optional<bool> lapBehindLeader; // the "L" entry of the virtual car list
    bool clearAllCars = false;
    std::vector<GraphPrompt> prompts;
};

// The options handler's marks and captions for a click on sender (empty: called by code) in a
// session of runType, starting from caption. Auto-check items come in with their mark as before
// the click; the handler applies every click rule itself.
GraphMenuResult ToggleChartMenuItem(
    GraphMenuState &state, const QString &sender, const QString &runType, const QString &caption);

// The options a redraw reads, from the marks.
void ReadGraphMarks(const GraphMenuState &state, GraphOptions &options);
GraphType CheckedGraphType(const GraphMenuState &state);

// "Custom Car List": blanks and commas separate; pieces trimmed, empty ones dropped.
QStringList ParseCarList(const QString &answer);

// The "Select Section" item name of a section alias: "mnu" + the alias with "-" as "_" and
// blanks removed, cleaned to a name.
QString SectionItemName(const QString &alias);

// The caption of a window after a refresh without a sender while paused.
QString PausedCaption(const QString &caption);

} // namespace vantrel
