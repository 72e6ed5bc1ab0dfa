/*
 * Hands out a chart's series by position and styles each one for a car. A builder calls
 * UseCarSeries with its running count, fills the points of the series it gets back and raises the
 * count; TrimGraphSeries then cuts the chart to that count. A series of the same kind at the
 * position is reused with its id, so it keeps its identity between redraws while its points are
 * emptied. Colour and marker come from the car's own settings first, then from the palette or the
 * marker cycle.
 */
#include "analysis/graphs/graphseries.h"

#include "model/sessionmodel.h"

namespace vantrel {

GraphPointer PointerStyleFor(int64_t n)
{
    static constexpr GraphPointer Cycle[] = {GraphPointer::Circle, GraphPointer::Triangle,
        GraphPointer::DownTriangle, GraphPointer::LeftTriangle, GraphPointer::RightTriangle,
        GraphPointer::Diamond, GraphPointer::Rectangle, GraphPointer::Hexagon, GraphPointer::Donut};
    // The second modulo lifts a negative remainder into 0 to 8: -1 gives 8, the donut, and 10
    // gives 1, the triangle.
    const int64_t at = ((n % 9) + 9) % 9;
    return Cycle[at];
}

GraphPointer PointerForShape(int32_t shape)
{
    static constexpr GraphPointer Shapes[] = {GraphPointer::Rectangle, GraphPointer::Circle,
        GraphPointer::Triangle, GraphPointer::DownTriangle, GraphPointer::Cross,
        GraphPointer::DiagonalCross, GraphPointer::Star, GraphPointer::Diamond,
        GraphPointer::SmallDot, GraphPointer::Nothing, GraphPointer::LeftTriangle,
        GraphPointer::RightTriangle, GraphPointer::Hexagon, GraphPointer::Rectangle,
        GraphPointer::Donut, GraphPointer::Arrow};
    if (shape < 0 || size_t(shape) >= std::size(Shapes))
        return GraphPointer::Circle;
    return Shapes[shape];
}

TColor CarGraphColor(const SessionModel &model, const TCompetitorInfo &car)
{
    if (car.GraphColor >= 0)
        return car.GraphColor;
    if (car.CarColor != model.DefaultCarColor)
        return car.CarColor;
    const int64_t length = model.CarColorPalette.length();
    if (length == 0)
        return car.CarColor;
    // A negative transponder id still picks an entry.
    const int64_t at = ((int64_t(car.TransponderID) % length) + length) % length;
    // With 10 entries, id -3 leaves remainder -3 and so picks entry 7.
    return model.CarColorPalette[at];
}

GraphSeries &UseCarSeries(GraphChart &chart, int32_t SeriesUsed, GraphSeriesKind kind,
    const SessionModel &model, const TCompetitorInfo &car, const GraphSeriesDefaults &defaults)
{
    const size_t at = size_t(std::max(SeriesUsed, 0));
    if (at > chart.series.size())
        chart.series.resize(at); // never happens inside a pass: builders fill in order
    const bool fresh = at == chart.series.size() || chart.series[at].kind != kind;
    if (fresh) {
        GraphSeries series;
        series.id = chart.nextId++;
        series.kind = kind;
        series.transparent = defaults.GraphLineWidth <= 0;
        series.penWidth = defaults.GraphLineWidth;
        // A line takes the car's width only here, at its creation; bars and points take it on each
        // call, below.
        if (kind == GraphSeriesKind::Line && car.GraphWidth >= 0)
            series.penWidth = car.GraphWidth;
        if (at == chart.series.size())
            chart.series.push_back(std::move(series));
        else
            chart.series[at] = std::move(series);
    }
    // This refers into the vector, so a caller must be done with it before another call adds a
    // series.
    GraphSeries &series = chart.series[at];
    series.number = car.Number;
    series.color = CarGraphColor(model, car);
    if (kind != GraphSeriesKind::Line && car.GraphWidth >= 0)
        series.penWidth = car.GraphWidth;
    series.pointSize = car.GraphSize >= 0 ? car.GraphSize : defaults.GraphPointSize;
    // The picture wins over the stored shape, and the shape over the cycle. In an empty chart the
    // first point series gets the circle (0) and the first line the triangle (1). A reused point
    // series with neither picture nor shape keeps its marker.
    if (defaults.UseCarNumberImages && car.CarImage && !car.CarImage->bytes.isEmpty())
        series.pointer = GraphPointer::CarNumberImage;
    else if (car.GraphShape >= 0)
        series.pointer = PointerForShape(car.GraphShape);
    else if (fresh || kind != GraphSeriesKind::Point)
        // The series count the chart then holds, the new series included.
        series.pointer = PointerStyleFor(
            kind == GraphSeriesKind::Point && fresh ? int64_t(at) : int64_t(chart.series.size()));
    series.points.clear();
    series.lineVisible = true;
    series.colorEachPoint = true;
    series.dateTimeX = false;
    series.rightAxis = false;
    series.pointsVisible = true;
    return series;
}

void TrimGraphSeries(GraphChart &chart, int32_t SeriesUsed)
{
    // A negative count is taken as 0 and empties the chart.
    while (int64_t(chart.series.size()) > std::max<int64_t>(SeriesUsed, 0))
        chart.series.pop_back();
}

} // namespace vantrel
