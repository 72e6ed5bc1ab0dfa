/*
 * Holds the arithmetic and text rules behind clicks, prompts and wheel turns on a chart. A
 * highlight is not stored as a flag: it is a pen width in the series themselves, which
 * HighlightGraphSeries writes and GraphSeriesHighlighted recognises. For axis limits, one function
 * words the prompt and others read and apply the answer, an absent limit meaning automatic.
 * Bottom-axis labels are first collected by x, then thinned by the rectangles they would cover.
 */
#include "analysis/graphs/chartinteraction.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <QLocale>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Indexed by GraphCarStyleItem in ReadGraphCarStyle, so the order has to follow that enum.
constexpr int32_t InteractionTopStyle[] = {100, 15, 100}; // line width, shape, shape size

QString interactionNumberText(double value)
{
    // Fifteen significant digits keep binary rounding noise out of the prompts: 0.1 + 0.2 shows as
    // 0.3, not 0.30000000000000004.
    return QLocale().toString(value, 'g', 15);
}

std::optional<double> interactionReadNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // An infinity or NaN must not become an axis end.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The pen a reset gives a series: the car's own width, else double width for titles that
// carry a driver or make ("-"), but not the lap-down lines ("-Lap").
int32_t interactionResetWidth(
    const GraphSeries &series, const std::optional<GraphCarStyle> &car, int32_t GraphLineWidth)
{
    // An own width of 0 counts too; only a negative one hands over to the title rule. With a line
    // width of 2, "12-Alpha" then gets 4 and "1-Lap" gets 2.
    if (car && car->GraphWidth >= 0)
        return car->GraphWidth;
    const bool wide = series.title.contains(u'-') && !series.title.contains(u"-Lap"_s);
    return wide ? GraphLineWidth * 2 : GraphLineWidth;
}

int32_t interactionResetSize(const std::optional<GraphCarStyle> &car, int32_t GraphPointSize)
{
    return car && car->GraphSize >= 0 ? car->GraphSize : GraphPointSize;
}

} // namespace

QString GraphSeriesCar(const QString &title)
{
    // Blanks inside the car part survive: "12 A-B" gives "12 A", where GraphMenuCar gives "12".
    return title.section(u'-', 0, 0).trimmed();
}

QString GraphMenuCar(const QString &title)
{
    return title.section(u' ', 0, 0).section(u'-', 0, 0);
}

std::optional<GraphCarStyle> FindGraphCarStyle(const SessionModel &model, const QString &number)
{
    std::array<int32_t, 1> first {};
    // This first search only tells whether the car is there, so one slot is enough.
    if (FindCompetitorIndices(model, number, first, -1, -1, -1) <= 0)
        return std::nullopt;
    // Of several matches the last one counts, as when the car is found to be edited.
    std::vector<int32_t> all(size_t(model.LiveCompetitors.length()));
    const int32_t found = FindCompetitorIndices(model, number, all, -1, -1, -1);
    // The count is capped at the buffer's size before it serves as an index.
    const int32_t at = all[size_t(std::min<int64_t>(found, int64_t(all.size())) - 1)];
    const TCompetitorInfo &car = model.LiveCompetitors[at];
    return GraphCarStyle {car.GraphWidth, car.GraphSize};
}

bool GraphSeriesHighlighted(const GraphSeries &series, int32_t GraphLineWidth)
{
    return series.penWidth == 4 * GraphLineWidth;
}

GraphHighlight HighlightGraphSeries(const SessionModel &model, GraphChart &chart, int index,
    bool shift, GraphClickSource source, const GraphHighlight &before,
    const GraphSeriesDefaults &defaults, const QString &clickedPoint)
{
    if (index < 0 || size_t(index) >= chart.series.size())
        return before;
    // A plain click first clears the highlights already on the chart; with Shift they stay.
    if (!shift) {
        for (GraphSeries &series : chart.series) {
            const std::optional<GraphCarStyle> car
                = FindGraphCarStyle(model, GraphSeriesCar(series.title));
            // Pens of width 1 or less are left as they are.
            if (series.penWidth > 1)
                series.penWidth = interactionResetWidth(series, car, defaults.GraphLineWidth);
            if (series.kind == GraphSeriesKind::Line)
                series.pointSize = interactionResetSize(car, defaults.GraphPointSize);
        }
    }
    GraphSeries &clicked = chart.series[size_t(index)];
    // Shift on a highlighted series takes its highlight off and returns an empty title and hint.
    if (shift && GraphSeriesHighlighted(clicked, defaults.GraphLineWidth)) {
        clicked.penWidth = defaults.GraphLineWidth;
        if (clicked.kind == GraphSeriesKind::Line) {
            clicked.pointSize = interactionResetSize(
                FindGraphCarStyle(model, GraphSeriesCar(clicked.title)), defaults.GraphPointSize);
        }
        return {};
    }
    // With line width 2 and point size 3, a clicked line gets a pen of 8 and points of 6.
    clicked.penWidth = 4 * defaults.GraphLineWidth;
    if (clicked.kind == GraphSeriesKind::Line)
        clicked.pointSize = 2 * defaults.GraphPointSize;
    GraphHighlight after;
    after.HighlightedSeries = clicked.title;
    after.hint = u'#' + clicked.title;
    if (source == GraphClickSource::Series)
        after.hint += u" ("_s + clickedPoint + u')';
    return after;
}

std::optional<int32_t> ReadGraphCarStyle(GraphCarStyleItem item, const QString &answer)
{
    bool ok = false;
    // Blank text and numbers beyond the int range fail here. Of those that read, 16 is refused as
    // a shape but accepted as a line width.
    const int32_t value = answer.trimmed().toInt(&ok);
    if (!ok || value < -1 || value > InteractionTopStyle[int(item)])
        return std::nullopt;
    return value;
}

std::array<AxisLimitPrompt, 2> SetMinMaxPrompts(
    GraphType type, bool leaderOnTop, bool graphSpeed, double min, double max)
{
    const QString m = interactionNumberText(min);
    const QString M = interactionNumberText(max);
    const QString reset = u"), 0 to reset."_s;
    const auto prompt = [&](const QString &what, const QString &sign, const QString &bound,
                            const QString &value, bool setsMinimum) {
        const QString caption = what + u" to Display"_s;
        return AxisLimitPrompt {
            caption, caption + u" ("_s + sign + bound + reset, value, setsMinimum};
    };
    // This case has to come before the plain gap case below, which would otherwise catch it. On an
    // axis from -30 to 0 the first prompt reads "Maximum Gap to Display (<0), 0 to reset." and
    // offers -30.
    if (type == GraphType::GapAnalysis && leaderOnTop) {
        // The gap grows downwards: the "maximum" gap is the axis minimum.
        return {prompt(u"Maximum Gap"_s, u"<"_s, M, m, true),
            prompt(u"Minimum Gap"_s, u">"_s, m, M, false)};
    }
    if (type == GraphType::LapTime && graphSpeed) {
        return {prompt(u"Maximum Speed"_s, u">"_s, m, M, false),
            prompt(u"Minimum Speed"_s, u"<"_s, M, m, true)};
    }
    if (type == GraphType::GapAnalysis) {
        return {prompt(u"Maximum Gap"_s, u"<"_s, M, M, false),
            prompt(u"Minimum Gap"_s, u">"_s, m, m, true)};
    }
    return {prompt(u"Maximum LapTime"_s, u">"_s, m, M, false),
        prompt(u"Minimum LapTime"_s, u"<"_s, M, m, true)};
}

std::optional<AxisLimits> ApplySetMinMax(const std::array<AxisLimitPrompt, 2> &prompts,
    const std::array<QString, 2> &answers, double min, double max)
{
    double newMin = min;
    double newMax = max;
    for (size_t i = 0; i < 2; ++i) {
        const std::optional<double> value = interactionReadNumber(answers[i]);
        if (!value)
            return std::nullopt;
        (prompts[i].setsMinimum ? newMin : newMax) = *value;
    }
    AxisLimits limits;
    // An answer of 0, or one below the old minimum, leaves the maximum automatic.
    if (newMax != 0 && !(min > newMax))
        limits.max = newMax;
    // The minimum is checked against the maximum just accepted, so both ends can move up together:
    // from 20 to 40, a maximum of 60 and a minimum of 50 are both taken, although 50 is above the
    // old maximum.
    const double maxNow = limits.max.value_or(max);
    if (newMin != 0 && !(newMin > maxNow))
        limits.min = newMin;
    return limits;
}

AxisLimitPrompt BottomAxisMinimumPrompt(bool lapAxis, double min, double max)
{
    if (lapAxis) {
        return {u"Minimum Lap to Display"_s,
            u"Minimum Lap to Display (<"_s + interactionNumberText(max) + u')',
            interactionNumberText(min), true};
    }
    // The axis holds days and the text is made from seconds: 0.5 is shown as the time of 43200
    // seconds.
    return {u"Minimum Time to Display"_s,
        u"Minimum Time to Display (<"_s + SecondsToTimeText(max * SecondsPerDay, false, 3) + u')',
        SecondsToTimeText(min * SecondsPerDay, false, 3), true};
}

AxisLimitPrompt BottomAxisMaximumPrompt(bool lapAxis, double newMin, double max)
{
    // The bound shown is the new minimum, so the minimum's answer has to be read before this
    // prompt is made.
    if (lapAxis) {
        return {u"Maximum Lap to Display"_s,
            u"Maximum Lap to Display (>"_s + interactionNumberText(newMin) + u')',
            interactionNumberText(max), false};
    }
    return {u"Maximum Time to Display"_s,
        u"Maximum Time to Display (>"_s + SecondsToTimeText(newMin * SecondsPerDay, false, 3)
            + u')',
        SecondsToTimeText(max * SecondsPerDay, false, 3), false};
}

std::optional<double> ReadBottomAxisAnswer(bool lapAxis, const QString &answer)
{
    if (lapAxis)
        return interactionReadNumber(answer);
    const std::optional<double> seconds = ReadTimeText(answer);
    if (!seconds)
        return std::nullopt;
    // Back to the axis's days, the inverse of the prompts' conversion: 21600 seconds becomes 0.25.
    return *seconds / SecondsPerDay;
}

BottomAxisLimits ApplyBottomAxisLimits(double newMin, double newMax, double axisMax)
{
    BottomAxisLimits result;
    // On an axis ending at 50, answers of 10 and 40 set both ends and lock the scale. An answer of
    // 0 or above 50 leaves its end automatic.
    if (newMin != 0 && !(newMin > axisMax)) {
        result.limits.min = newMin;
        result.lockScale = true;
    }
    if (newMax != 0 && !(newMax > axisMax)) {
        result.limits.max = newMax;
        result.lockScale = true;
    } else {
        result.lockScale = false;
    }
    return result;
}

std::pair<double, double> WheelZoomAxis(
    double y, double start, double length, double min, double max, int delta)
{
    if (length <= 0 || delta == 0)
        return {min, max};
    const double d = y - start;
    const double e = length - d;
    // Taken before either end moves, so that both shifts use the same range.
    const double range = max - min;
    const double sign = delta > 0 ? 1.0 : -1.0;
    // A turn changes the range by a tenth, split so that the value under the pointer stays put. On
    // 0 to 100 over 200 pixels, a forward turn 50 pixels from the top gives 7.5 to 97.5, with 75
    // still under the mouse. When the pointer is within a tenth of the length from an end, that
    // end is held still instead.
    if (d > 0.1 * length)
        max -= sign * d / length * range / 10;
    if (e > 0.1 * length)
        min += sign * e / length * range / 10;
    return {min, max};
}

QRectF AxisLabelRect(double centre, double textWidth, double top)
{
    return QRectF(centre - textWidth / 2, top, textWidth, 10);
}

bool AxisLabelHidden(const QRectF &label, std::span<const QRectF> axisLabels)
{
    for (const QRectF &other : axisLabels) {
        // Rectangles that merely touch do not intersect, so labels may stand edge to edge.
        if (label.intersects(other))
            return true;
    }
    return false;
}

std::vector<PointLabel> BottomPointLabels(const std::vector<GraphSeries> &series)
{
    std::map<double, QString> labels;
    for (const GraphSeries &one : series) {
        for (const GraphPoint &point : one.points) {
            // The first text for an x is kept, and the finite check keeps NaN keys from upsetting
            // the map's order.
            if (!point.label.isEmpty() && std::isfinite(point.x))
                labels.try_emplace(point.x, point.label);
        }
    }
    std::vector<PointLabel> out;
    out.reserve(labels.size());
    for (auto &[x, text] : labels)
        out.push_back({x, text});
    return out;
}

std::vector<size_t> ShownPointLabels(
    std::span<const double> centres, std::span<const double> widths)
{
    std::vector<size_t> shown;
    std::vector<QRectF> placed;
    // The spans are read in parallel, so the shorter one sets the count.
    const size_t count = std::min(centres.size(), widths.size());
    for (size_t i = 0; i < count; ++i) {
        const QRectF label = AxisLabelRect(centres[i], widths[i], 0);
        // Only labels already shown can block one. With centres 0, 15 and 30 and widths of 20, the
        // second meets the first and is dropped, which leaves room for the third: the result is
        // the indices 0 and 2.
        if (AxisLabelHidden(label, placed))
            continue;
        placed.push_back(label);
        shown.push_back(i);
    }
    return shown;
}

} // namespace vantrel
