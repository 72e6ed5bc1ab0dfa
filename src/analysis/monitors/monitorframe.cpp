/*
 * Holds the fixed table that tells the floating monitor windows apart, and answers two questions
 * from it. A row is looked up by form name, and the row's taskbar rule is then weighed against the
 * program's arguments. Nothing here creates or moves a window; callers act on the values returned.
 */
#include "analysis/monitors/monitorframe.h"

using namespace Qt::StringLiterals;

namespace vantrel {

const std::vector<MonitorFrameRow> &MonitorFrameRows()
{
    // Built on the first call and kept until the program ends, so references to the table stay
    // valid. Each row starts from the struct's defaults and sets only what differs: the line
    // chart, for example, keeps TaskbarRule::Never.
    static const std::vector<MonitorFrameRow> rows = [] {
        std::vector<MonitorFrameRow> r;
        MonitorFrameRow lineChart;
        lineChart.className = u"TfrmLineChart"_s;
        lineChart.formName = u"frmLineChart"_s;
        lineChart.closeShortcut = u"F3"_s;
        r.push_back(lineChart);

        // The one row that needs a second parameter for its taskbar entry, floats with
        // FloatKind::Full and returns to the right-side site.
        MonitorFrameRow linearMap;
        linearMap.className = u"TfrmLinearMap"_s;
        linearMap.formName = u"frmLinearMap"_s;
        linearMap.taskbar = TaskbarRule::DetachWithSecondParameter;
        linearMap.dropHandler = true;
        linearMap.floatKind = FloatKind::Full;
        linearMap.rightSideSite = true;
        r.push_back(linearMap);

        MonitorFrameRow pitLane;
        pitLane.className = u"TfrmPitLaneMonitor"_s;
        pitLane.formName = u"frmPitLaneMonitor"_s;
        pitLane.taskbar = TaskbarRule::Detach;
        pitLane.dropHandler = true;
        pitLane.clampToDesktop = true;
        pitLane.closeShortcut = u"F9"_s;
        r.push_back(pitLane);

        MonitorFrameRow audit;
        audit.className = u"TfrmTimeLineAudit"_s;
        audit.formName = u"frmTimeLineAudit"_s;
        audit.taskbar = TaskbarRule::Detach;
        audit.dropHandler = true;
        r.push_back(audit);

        MonitorFrameRow flags;
        flags.className = u"TfrmFlagTimes"_s;
        flags.formName = u"frmFlagTimes"_s;
        flags.clampToDesktop = true;
        flags.closeShortcut = u"Shift+F2"_s;
        r.push_back(flags);

        MonitorFrameRow drivers;
        drivers.className = u"TfrmDriverPerformance"_s;
        drivers.formName = u"frmDriverPerformance"_s;
        drivers.taskbar = TaskbarRule::Detach;
        drivers.dropHandler = true;
        drivers.clampToDesktop = true;
        drivers.closeShortcut = u"Ctrl+F4"_s;
        r.push_back(drivers);

        MonitorFrameRow telemetry;
        telemetry.className = u"TfrmTelemetryTable"_s;
        telemetry.formName = u"frmTelemetryTable"_s;
        telemetry.taskbar = TaskbarRule::Detach;
        telemetry.dropHandler = true;
        telemetry.dockedByDefault = true;
        telemetry.defaultDockSite = u"pgMain"_s;
        r.push_back(telemetry);
        return r;
    }();
    return rows;
}

// Matches the form name exactly, case included, and returns a copy, so changing the result leaves
// the table as it is.
std::optional<MonitorFrameRow> MonitorFrameRowOf(const QString &formName)
{
    for (const MonitorFrameRow &row : MonitorFrameRows()) {
        if (row.formName == formName)
            return row;
    }
    return std::nullopt;
}

bool OwnTaskbarEntry(TaskbarRule rule, const QStringList &arguments)
{
    // Case-sensitive: "DETACH" is no request.
    const bool detach
        = arguments.size() > 1 && arguments.at(1).contains(u"detach"_s, Qt::CaseSensitive);
    switch (rule) {
    case TaskbarRule::Never:
        return false;
    case TaskbarRule::Detach:
        return detach;
    case TaskbarRule::DetachWithSecondParameter:
        // The program itself is argument 0, so a second parameter means at least three entries:
        // {program, "detach"} gives false here but true under Detach.
        return detach && arguments.size() > 2;
    }
    return false;
}

} // namespace vantrel
