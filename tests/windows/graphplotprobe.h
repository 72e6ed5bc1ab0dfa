#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

class TfrmGraphAnalysis;

namespace test {

// What a graphing window's chart shows, read from its plottables and axes in a file of its own:
// the chart library's header does not build under the tests' QT_NO_FOREACH.
struct PlottableProbe
{
    bool exists = false;
    bool bars = false;
    bool rightAxis = false;
    bool hasKeys = false;
    double keyLower = 0; // bottom axis units: seconds of the day on a time axis
    double keyUpper = 0;
};

struct AxesProbe
{
    QString left;
    QString bottom;
    QString right;
    bool rightVisible = false;
    bool bottomTime = false;
    bool scales = true; // both the bottom and the left axis show their tick labels
};

// The legend as drawn: whether it stands over the plot and whether every row lies wholly inside
// the chart.
struct LegendProbe
{
    int rows = 0;
    bool overPlot = false;
    bool allInside = true;
    bool frameInside = true; // the legend's frame, its right and bottom lines included
};

PlottableProbe ProbePlottable(const TfrmGraphAnalysis &graph, int index);
AxesProbe ProbeAxes(const TfrmGraphAnalysis &graph);
// The bottom axis's tick labels after the chart is drawn anew.
QStringList BottomTickLabels(const TfrmGraphAnalysis &graph);
LegendProbe ProbeLegend(const TfrmGraphAnalysis &graph);

} // namespace test
} // namespace vantrel
