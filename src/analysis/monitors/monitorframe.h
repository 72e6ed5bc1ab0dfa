#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantrel {

// Which floating monitor windows get a taskbar entry of their own when the program is started
// with "detach" in its first parameter.
enum class TaskbarRule {
    Never,
    Detach, // "detach" (lower case) anywhere in the first parameter
    DetachWithSecondParameter, // the same, and only when a second parameter follows
};

// How a monitor window leaves its tab.
enum class FloatKind {
    Plain, // floats at its last floating rectangle
    Full, // also drops its alignment and takes the rectangle's size again
};

// Where one monitor window differs from the others in the frame they share: the row of that
// window in the frame's table.
struct MonitorFrameRow
{
    QString className;
    QString formName; // the settings section
    TaskbarRule taskbar = TaskbarRule::Never;
    bool dropHandler = false; // a window dropped onto it floating makes both dock host tabs
    FloatKind floatKind = FloatKind::Plain;
    bool dockedByDefault = false; // "Docked" where the section has none
    QString defaultDockSite; // "DockSite" where the section has none
    bool rightSideSite = false; // "pnlRightSide" is a dock site it returns to
    bool clampToDesktop = false; // a load moves it wholly onto the desktop
    QString closeShortcut;
};

// Every monitor window's row, in the frame's table order.
const std::vector<MonitorFrameRow> &MonitorFrameRows();
// The row of a form name ("frmFlagTimes"); none for a window outside the table.
std::optional<MonitorFrameRow> MonitorFrameRowOf(const QString &formName);

// Whether a window of this rule gets its own taskbar entry for the program's arguments (the
// program itself first).
bool OwnTaskbarEntry(TaskbarRule rule, const QStringList &arguments);

} // namespace vantrel
