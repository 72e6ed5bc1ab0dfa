#include "graphplotprobe.h"

#include "windows/tfrmgraphanalysis.h"

#include <qcustomplot.h>

namespace vantrel::test {

PlottableProbe ProbePlottable(const TfrmGraphAnalysis &graph, int index)
{
    PlottableProbe probe;
    QCPAbstractPlottable *plottable = graph.plottable(index);
    if (!plottable)
        return probe;
    probe.exists = true;
    probe.bars = qobject_cast<QCPBars *>(plottable) != nullptr;
    probe.rightAxis = plottable->valueAxis() == graph.chart()->yAxis2;
    const QCPRange keys = plottable->getKeyRange(probe.hasKeys);
    probe.keyLower = keys.lower;
    probe.keyUpper = keys.upper;
    return probe;
}

AxesProbe ProbeAxes(const TfrmGraphAnalysis &graph)
{
    const QCustomPlot *chart = graph.chart();
    AxesProbe probe;
    probe.left = chart->yAxis->label();
    probe.bottom = chart->xAxis->label();
    probe.right = chart->yAxis2->label();
    probe.rightVisible = chart->yAxis2->visible();
    probe.bottomTime
        = bool(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(chart->xAxis->ticker()));
    return probe;
}

} // namespace vantrel::test
