#pragma once

#include "analysis/graphs/graphoptions.h"
#include "analysis/graphs/graphseries.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

class SessionModel;

// What a mouse action on a graphing window's chart changes, worked out on the chart's plain
// series and numbers: highlights and car styles, axis limits by prompt and wheel, and the
// series labels of the bottom axis. The window turns events into these calls and shows the
// result. Stateless; main thread (the car lookups read the model under InputLock).

// The car of a series title: the text before its first "-", trimmed.
QString GraphSeriesCar(const QString &title);
// The car of the highlighted title for the car menu: up to its first blank, then up to its
// first "-".
QString GraphMenuCar(const QString &title);

// A car's own pen width and point size, -1 where the window default applies.
struct GraphCarStyle
{
    int32_t GraphWidth = -1;
    int32_t GraphSize = -1;
};
// The style of the car in the live field, looked up without adding it; none when not there.
std::optional<GraphCarStyle> FindGraphCarStyle(const SessionModel &model, const QString &number);

// A series is highlighted when its pen is four times the window's line width.
bool GraphSeriesHighlighted(const GraphSeries &series, int32_t GraphLineWidth);

struct GraphHighlight
{
    QString HighlightedSeries; // title of the highlighted series, empty when none
    QString hint; // the chart's hint, shown when not empty
};

enum class GraphClickSource { Series, Legend };

// A click on the series at index (from the series itself or its legend row), with Shift held
// or not, given the highlight before it. Pens and point sizes change in chart; clickedPoint
// texts are the hint's "(x,y)" for a series click. An index outside the chart changes nothing.
GraphHighlight HighlightGraphSeries(const SessionModel &model, GraphChart &chart, int index,
    bool shift, GraphClickSource source, const GraphHighlight &before,
    const GraphSeriesDefaults &defaults, const QString &clickedPoint = {});

// A typed car style value: an integer from -1 (window default) to the item's top, else none.
enum class GraphCarStyleItem { LineWidth, Shape, ShapeSize };
std::optional<int32_t> ReadGraphCarStyle(GraphCarStyleItem item, const QString &answer);

// One prompt of "Set Min/Max" or of the bottom axis click.
struct AxisLimitPrompt
{
    QString caption;
    QString text;
    QString value; // shown as the answer's default
    bool setsMinimum = false;
};

// The two prompts of "Set Min/Max" over the left axis from min to max, by the graph state;
// numbers in the locale's format.
std::array<AxisLimitPrompt, 2> SetMinMaxPrompts(
    GraphType type, bool leaderOnTop, bool graphSpeed, double min, double max);

// An end of an axis after a prompt: none = automatic.
struct AxisLimits
{
    std::optional<double> min;
    std::optional<double> max;
};

// The left axis after the two answers of SetMinMaxPrompts (in prompt order), from min and max;
// none when an answer is not a number in the locale's format (nothing changes then).
std::optional<AxisLimits> ApplySetMinMax(const std::array<AxisLimitPrompt, 2> &prompts,
    const std::array<QString, 2> &answers, double min, double max);

// The bottom axis's limits from the "Minimum ... to Display" answer: on a lap axis a number in
// the locale's format, on a time axis (values in days) a time text. lockScale tells what
// "Lock Scale" becomes. None when an answer does not read.
struct BottomAxisLimits
{
    AxisLimits limits;
    bool lockScale = false;
};
AxisLimitPrompt BottomAxisMinimumPrompt(bool lapAxis, double min, double max);
AxisLimitPrompt BottomAxisMaximumPrompt(bool lapAxis, double newMin, double max);
std::optional<double> ReadBottomAxisAnswer(bool lapAxis, const QString &answer);
BottomAxisLimits ApplyBottomAxisLimits(double newMin, double newMax, double axisMax);

// Shift + wheel over the value axis: y the mouse's pixel, start the axis's top pixel, length
// its height in pixels, delta the wheel's turn (forward > 0). Returns the axis's new ends.
std::pair<double, double> WheelZoomAxis(
    double y, double start, double length, double min, double max, int delta);

// A series-value label of the bottom axis: the text's width centred on the value's pixel, 10
// pixels high; it is emptied when it meets any of the axis's own labels.
QRectF AxisLabelRect(double centre, double textWidth, double top);
bool AxisLabelHidden(const QRectF &label, std::span<const QRectF> axisLabels);

// A label a series gives one value of the bottom axis.
struct PointLabel
{
    double x = 0;
    QString text;
};

// The labels the series give their points, one per x in x order (the first series that labels
// an x names it): the bottom axis shows these where the points carry names, such as timing
// lines or sections, instead of bare numbers.
std::vector<PointLabel> BottomPointLabels(const std::vector<GraphSeries> &series);

// Which of the labels (centre pixels and text widths, left to right) the axis shows: each in
// turn is left out when it meets one already shown, so close values do not print over each
// other.
std::vector<size_t> ShownPointLabels(
    std::span<const double> centres, std::span<const double> widths);

} // namespace vantrel
