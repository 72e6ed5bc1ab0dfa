/*
 * Resolves the checked base lap and compare lap into lap records and sets up the chart for a lap
 * analysis. StartLapAnalysis runs first: it writes the titles, takes the base lap from
 * ChooseBaseLap and the title text from CompareLapText, and returns nothing when the pass must end
 * with a message. With a base lap in hand, the drawing code calls StartLapAnalysisSeries and
 * ChooseCompareLap for each listed car. A lap that cannot be found travels as an empty TLapTimes,
 * so the users of a lap check the lengths of its lists before reading them.
 */
#include "analysis/graphs/lapcomparison.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The leader of an order when it holds a car: entry 0 is the placeholder.
int64_t lapComparisonLeader(const TArrayOfScoreboard &order)
{
    // -1 stands for no leader; the caller also checks the index against the field.
    return order.length() > 1 ? int64_t(order[1].CompetitorIndex) : -1;
}

// Lap number of a car's lap list, when it is an index of it.
TLapTimes lapComparisonLapOf(const TCompetitorInfo &car, int64_t number)
{
    // Laps sit in LapList at their own number, so the number is the index. Anything outside the
    // list yields the empty lap.
    if (number >= 0 && number < car.LapList.length())
        return car.LapList[number];
    return {};
}

} // namespace

// The lambdas return null when there is no such car, and choice.lap then stays empty while the
// prefix is still set. StartLapAnalysis can so name the choice first and report the lap as invalid
// afterwards.
GraphBaseLapChoice ChooseBaseLap(const SessionModel &model, const GraphOptions &o)
{
    GraphBaseLapChoice choice;
    const ArrayOfCompetitors &view = model.ViewCompetitors;
    const auto p1 = [&]() -> const TCompetitorInfo * {
        const bool race = model.LiveSessionInfo.RunType == u"R"_s;
        const TArrayOfScoreboard &order = race && model.BestTimeScoreboard.length() > 1
            ? model.BestTimeScoreboard
            : model.ViewScoreboard;
        // Both scoreboards hold indices into ViewCompetitors, so one range check serves either
        // order.
        const int64_t index = lapComparisonLeader(order);
        return index >= 0 && index < view.length() ? &view[index] : nullptr;
    };
    // The laps come from TeamCarInfo itself; the index only proves that the team car is in the
    // displayed field. An empty number also counts as no team car.
    const auto team = [&]() -> const TCompetitorInfo * {
        const TCompetitorInfo &info = model.TeamCarInfo;
        const bool inField = model.TeamCarIndex >= 0 && model.TeamCarIndex < view.length();
        return !info.Number.isEmpty() && inField ? &info : nullptr;
    };
    // True for any checked item, even if its lap is not found: this tells "not selected" apart
    // from "invalid" in StartLapAnalysis.
    choice.selected = o.BaseLap != GraphBaseLap::None;
    switch (o.BaseLap) {
    case GraphBaseLap::None:
        break;
    case GraphBaseLap::P1Best:
        choice.prefix = u"P1 Best Lap vs. "_s;
        if (const TCompetitorInfo *car = p1())
            choice.lap = car->BestLap;
        break;
    case GraphBaseLap::P1Optimal:
        choice.prefix = u"P1 Optimal Lap vs. "_s;
        if (const TCompetitorInfo *car = p1())
            choice.lap = car->OptimalLap;
        break;
    case GraphBaseLap::P1Rolling:
        choice.prefix = u"P1 Best Rolling Lap vs. "_s;
        if (const TCompetitorInfo *car = p1())
            choice.lap = car->BestRollingLap;
        break;
    case GraphBaseLap::Specific: {
        // Car 12 and lap 5 give "#12 Lap 5 vs. ".
        choice.prefix
            = u"#"_s + o.BaseLapCar + u" Lap "_s + QString::number(o.BaseLapNumber) + u" vs. "_s;
        const int64_t index = FindGraphCar(model, o.BaseLapCar);
        // The car must be found and the lap number above 0; the upper end is checked against the
        // car's lap list.
        if (index >= 0 && o.BaseLapNumber > 0)
            choice.lap = lapComparisonLapOf(view[index], o.BaseLapNumber);
        break;
    }
    case GraphBaseLap::TeamBest:
        choice.prefix = u"Team Best Lap vs. "_s;
        if (const TCompetitorInfo *car = team())
            choice.lap = car->BestLap;
        break;
    case GraphBaseLap::TeamOptimal:
        choice.prefix = u"Team Optimal Lap vs. "_s;
        if (const TCompetitorInfo *car = team())
            choice.lap = car->OptimalLap;
        break;
    case GraphBaseLap::TeamRolling:
        choice.prefix = u"Team Best Rolling Lap vs. "_s;
        if (const TCompetitorInfo *car = team())
            choice.lap = car->BestRollingLap;
        break;
    case GraphBaseLap::Zero:
        choice.zero = true;
        // The zero lap needs the track's lengths: without section times StartLapAnalysis would
        // reject it, and the number of crossings sets how many timing lines the accumulative graph
        // visits. On a track without sections it therefore ends as an invalid base lap.
        choice.lap.SectionTimes.setLength(model.TrackData.SectionList.length());
        choice.lap.Crossings.setLength(model.TrackData.TimeLines.length());
        break;
    }
    return choice;
}

// An empty optional is the signal on which StartLapAnalysis ends the pass, so a new compare item
// needs a text here as well as a lap in ChooseCompareLap.
std::optional<QString> CompareLapText(const GraphOptions &o)
{
    switch (o.CompareLap) {
    case GraphCompareLap::None:
        return std::nullopt;
    case GraphCompareLap::Best:
        return u" Best Lap"_s;
    case GraphCompareLap::Optimal:
        return u" Optimal Lap"_s;
    case GraphCompareLap::Rolling:
        return u" Best Rolling Lap"_s;
    case GraphCompareLap::Current:
        return u" Current Lap"_s;
    case GraphCompareLap::Specific:
        return u" Lap "_s + QString::number(o.CompareLapNumber);
    }
    return std::nullopt;
}

// Returns a copy, so the caller's lap does not depend on the car's record. The best, optimal and
// rolling laps are taken as stored, while the current and the specific lap go through the range
// check of the lap list.
TLapTimes ChooseCompareLap(const TCompetitorInfo &car, const GraphOptions &o)
{
    switch (o.CompareLap) {
    case GraphCompareLap::None:
        return {};
    case GraphCompareLap::Best:
        return car.BestLap;
    case GraphCompareLap::Optimal:
        return car.OptimalLap;
    case GraphCompareLap::Rolling:
        return car.BestRollingLap;
    case GraphCompareLap::Current:
        return lapComparisonLapOf(car, car.CurrentLap);
    case GraphCompareLap::Specific:
        return lapComparisonLapOf(car, o.CompareLapNumber);
    }
    return {};
}

// The order matters: the titles are set first, since the early ends append to the chart title or
// clear the axis titles. The reference to SeriesUsed is reset before the first possible end, so a
// pass that stops here counts no series.
std::optional<GraphBaseLapChoice> StartLapAnalysis(const GraphBuildContext &context,
    GraphChart &chart, int32_t &SeriesUsed, const QString &chartTitle, const QString &bottomTitle,
    const LapAnalysisAxisTitles &left)
{
    const GraphOptions &o = context.options;
    GraphAxes &a = chart.axes;
    a.chartTitle = chartTitle;
    a.leftTitle = u"Acculative Diff"_s;
    a.bottomTitle = bottomTitle;
    a.bottomIncrement = 0;
    a.bottomDateTime = false;
    GraphFitBottomAxis(chart, o);
    SeriesUsed = 0;
    GraphBaseLapChoice base = ChooseBaseLap(context.model, o);
    // Until both laps are chosen nothing is drawn, under no axis titles.
    if (!base.selected) {
        a.chartTitle += u"\nBase Lap not selected"_s;
        a.leftTitle.clear();
        a.bottomTitle.clear();
        return std::nullopt;
    }
    const std::optional<QString> compare = CompareLapText(o);
    if (!compare) {
        a.chartTitle += u"\nCompare Lap not selected."_s;
        a.leftTitle.clear();
        a.bottomTitle.clear();
        return std::nullopt;
    }
    QString line = base.prefix + *compare;
    const bool metric = context.model.LiveSessionInfo.Metric;
    // Six titles cover speed or time, zero base or delta, and mph or Kph; the time titles have no
    // metric variant.
    const char16_t *leftTitle = nullptr;
    if (o.GraphSpeed) {
        line += u" (speed)"_s;
        if (base.zero)
            leftTitle = metric ? left.speedZeroKph : left.speedZeroMph;
        else
            leftTitle = metric ? left.speedKph : left.speedMph;
    } else {
        leftTitle = base.zero ? left.timeZero : left.time;
    }
    a.leftTitle = QString::fromUtf16(leftTitle);
    a.chartTitle += u"\n"_s + line;
    // Here the whole chart title is replaced, not extended, and the axis titles stay. The lap is
    // tested only after both choices are known to be made, so a missing choice is reported first.
    if (base.lap.SectionTimes.length() == 0) {
        a.chartTitle = u"Lap Analysis - Base Lap invalid."_s;
        return std::nullopt;
    }
    // Only line series stay: another kind at a position is replaced when reused.
    std::erase_if(
        chart.series, [](const GraphSeries &s) { return s.kind != GraphSeriesKind::Line; });
    return base;
}

GraphSeries &StartLapAnalysisSeries(const GraphBuildContext &context, GraphChart &chart,
    int32_t SeriesUsed, const TCompetitorInfo &car)
{
    const GraphOptions &o = context.options;
    const GraphSeriesDefaults defaults = GraphDefaultsOf(o);
    GraphSeries &series
        = UseCarSeries(chart, SeriesUsed, GraphSeriesKind::Line, context.model, car, defaults);
    // UseCarSeries leaves the title alone, so a reused series would otherwise still carry that of
    // the car drawn there before.
    series.title = GraphCarTitle(car, o);
    series.lineVisible = true;
    series.dateTimeX = false;
    return series;
}

void GraphFitBottomAxis(GraphChart &chart, const GraphOptions &o)
{
    // With the scale locked both ends stay exactly as they are in the chart.
    if (o.LockScale)
        return;
    chart.axes.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
    chart.axes.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
}

// An empty last name or engine still adds its dash: car 12 without a last name becomes "12-" under
// DriverName.
QString GraphCarTitle(const TCompetitorInfo &car, const GraphOptions &o)
{
    QString title = car.Number;
    if (o.DriverName)
        title += u"-"_s + car.LastName;
    if (o.Make)
        title += u"-"_s + car.Engine;
    return title;
}

} // namespace vantrel
