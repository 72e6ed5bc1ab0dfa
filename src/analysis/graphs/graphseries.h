#pragma once

#include "platform/tcolor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

struct TCompetitorInfo;
class SessionModel;

// The series a graph builder fills and the chart state it hands to the window. Plain values: a
// builder writes them under InputLock, the window copies them into its plottables without it.

enum class GraphSeriesKind { Line, Bar, Point };

// A series' marker, by the cycle of PointerStyleFor; CarNumberImage shows the car's picture.
enum class GraphPointer {
    Circle,
    Triangle,
    DownTriangle,
    LeftTriangle,
    RightTriangle,
    Diamond,
    Rectangle,
    Hexagon,
    Donut,
    CarNumberImage,
    // Shapes a car's stored style can name beyond the cycle.
    Cross, // +
    DiagonalCross, // x
    Star,
    SmallDot,
    Nothing,
    Arrow,
};

struct GraphPoint
{
    double x = 0;
    double y = 0;
    QString label;
    TColor color = 0;
};

struct GraphSeries
{
    // Stable while the series stays in the chart: the window matches its plottable by it.
    int64_t id = 0;
    GraphSeriesKind kind = GraphSeriesKind::Line;
    QString title;
    QString number; // the car the series was last styled for
    TColor color = 0;
    GraphPointer pointer = GraphPointer::Circle;
    int32_t pointSize = 3;
    int32_t penWidth = 1;
    bool transparent = false; // line width 0: only the points show
    bool lineVisible = true;
    // Off: the line between two points takes the series colour, not the later point's.
    bool colorEachPoint = true;
    bool dateTimeX = false;
    std::vector<GraphPoint> points;
    bool rightAxis = false; // drawn against the right axis (weather)
    bool pointsVisible = true; // off: the line alone, no markers
};

// One end of an axis after a pass: left as the window has it, scaled to the data, or fixed.
struct GraphAxisEnd
{
    enum class Mode { Keep, Auto, Fixed };
    Mode mode = Mode::Keep;
    double value = 0;
};

struct GraphAxes
{
    QString chartTitle; // a second line after "\n"
    QString leftTitle;
    QString bottomTitle;
    bool bottomDateTime = false; // time of day or elapsed time, "h:mm:ss"
    double bottomLabelAngle = 0;
    double bottomIncrement = 1; // in axis units (days on a time axis)
    GraphAxisEnd bottomMin;
    GraphAxisEnd bottomMax;
    // The line under the title; it stays until a graph that writes it replaces it.
    QString subTitle;
    QString rightTitle {};
};

// The chart as the passes leave it: its series in order and its titles and axes.
struct GraphChart
{
    std::vector<GraphSeries> series;
    GraphAxes axes;
    int64_t nextId = 1;
    // Menu items a pass checked (the gap analysis's default reference): the window checks them
    // after the pass and empties the list.
    QStringList checkedByPass;
};

// The window defaults a series factory applies.
struct GraphSeriesDefaults
{
    int32_t GraphLineWidth = 1;
    int32_t GraphPointSize = 3;
    bool UseCarNumberImages = false;
};

// The marker of the n-th series: circle, triangle, down, left and right triangle, diamond,
// rectangle, hexagon, donut, then again.
GraphPointer PointerStyleFor(int64_t n);

// The marker of a car's stored shape number (GraphShape): 0 rectangle, 1 circle, 2 triangle,
// 3 down triangle, 4 cross, 5 diagonal cross, 6 star, 7 diamond, 8 small dot, 9 nothing,
// 10 left and 11 right triangle, 12 hexagon, 13 rectangle, 14 donut, 15 arrow; any other
// number the circle.
GraphPointer PointerForShape(int32_t shape);

// The colour of a car's series: its own graph colour when set (0 or more), else its car colour
// unless that is the default car colour, else the palette entry by transponder id.
TColor CarGraphColor(const SessionModel &model, const TCompetitorInfo &car);

// The series at index SeriesUsed, reused when the chart has one there and of kind, else a new
// one put in its place (a series of another kind there is replaced). Then styled for the car as
// the series factory does; a new series also takes the pen width and transparency of a new one.
GraphSeries &UseCarSeries(GraphChart &chart, int32_t SeriesUsed, GraphSeriesKind kind,
    const SessionModel &model, const TCompetitorInfo &car, const GraphSeriesDefaults &defaults);

// Removes every series at SeriesUsed or beyond, from the end.
void TrimGraphSeries(GraphChart &chart, int32_t SeriesUsed);

} // namespace vantrel
