#pragma once

#include <QString>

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
};

PlottableProbe ProbePlottable(const TfrmGraphAnalysis &graph, int index);
AxesProbe ProbeAxes(const TfrmGraphAnalysis &graph);

} // namespace test
} // namespace vantrel
