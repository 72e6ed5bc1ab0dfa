/*
 * Turns the state of a graphing window's chart into plain values that tests can compare. The
 * plottable and axes probes read the chart as it stands. The tick labels and the legend's
 * rectangles are worked out while drawing, so those two functions replot first.
 */
#include "graphplotprobe.h"

#include "windows/tfrmgraphanalysis.h"

#include <qcustomplot.h>

namespace vantrel::test {

PlottableProbe ProbePlottable(const TfrmGraphAnalysis &graph, int index)
{
    PlottableProbe probe;
    // A missing plottable returns the probe with its defaults, so exists has to be checked before
    // the other fields mean anything.
    QCPAbstractPlottable *plottable = graph.plottable(index);
    if (!plottable)
        return probe;
    probe.exists = true;
    probe.bars = qobject_cast<QCPBars *>(plottable) != nullptr;
    probe.rightAxis = plottable->valueAxis() == graph.chart()->yAxis2;
    // The call also sets hasKeys; when it comes back false the two bounds say nothing about the
    // data.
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
    probe.scales = chart->xAxis->tickLabels() && chart->yAxis->tickLabels();
    // The cast gives null for a ticker of another kind, so bottomTime is true only for a date-time
    // ticker or one derived from it.
    probe.bottomTime
        = bool(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(chart->xAxis->ticker()));
    return probe;
}

QStringList BottomTickLabels(const TfrmGraphAnalysis &graph)
{
    QCustomPlot *chart = graph.chart();
    // An immediate refresh draws before the call returns; a queued one would leave the labels of
    // the previous drawing.
    chart->replot(QCustomPlot::rpImmediateRefresh);
    QStringList labels;
    for (const QString &label : chart->xAxis->tickVectorLabels())
        labels.append(label);
    return labels;
}

LegendProbe ProbeLegend(const TfrmGraphAnalysis &graph)
{
    QCustomPlot *chart = graph.chart();
    chart->replot(QCustomPlot::rpImmediateRefresh);
    LegendProbe probe;
    const QRect plot = chart->axisRect()->rect();
    const QRect all = chart->viewport();
    // Rows wrapped into columns leave the last column's lower cells empty.
    for (int i = 0; i < chart->legend->itemCount(); ++i) {
        const QCPAbstractLegendItem *item = chart->legend->item(i);
        if (!item)
            continue;
        ++probe.rows;
        const QRect row = item->outerRect();
        // One row over the plot is enough to set overPlot, and one row outside the chart is enough
        // to clear allInside.
        probe.overPlot = probe.overPlot || row.intersects(plot);
        probe.allInside = probe.allInside && all.contains(row);
    }
    // A frame drawn around a rectangle covers one pixel past its right and bottom edges.
    const QRect frame = chart->legend->outerRect();
    // In a chart 900 wide, right() is 899: a frame ending at 898 draws its line on 899 and passes,
    // one ending at 899 would draw on 900 and fails.
    probe.frameInside = frame.right() < all.right() && frame.bottom() < all.bottom();
    return probe;
}

} // namespace vantrel::test
