/*
 * Draws, for a race, a line for each listed car that is in the field, with its gap at the end of
 * each timed lap to a reference car or to an even pace. A pass object does one redraw: run()
 * settles the reference, sets up the bottom axis, draws the cars, then the virtual cars, and fixes
 * the x range last. The order matters, because drawCar() leaves behind the gap extremes, the
 * greatest lap span and the highest lap that the later steps read. Gaps stay integers in time
 * units until yOf() turns them into seconds; a positive gap means behind the reference.
 */
#include "analysis/graphs/gapanalysisgraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/gapanalysispass.h"
#include "analysis/graphs/graphlapmarks.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "platform/checked.h"
#include "platform/tcolor.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The leader of lap n on the lap chart: its displayed index; -1 when lap n lists no car or
// names one not in the field.
int64_t gapLapLeader(const SessionModel &model, int64_t n)
{
    // Rows are indexed by lap and places within a row from 1, so a row needs two entries before it
    // names a leader.
    const TLapChartPositions &chart = model.LapChartPositions;
    if (!ValidIndex(n, chart.length()) || chart[n].length() < 2)
        return -1;
    return FindGraphCar(model, chart[n][1].CarNumber);
}

QString gapSecondsText(int64_t time, int32_t unit, int32_t precision, int32_t decimals)
{
    // A second holds 1000 x unit time units: with unit 10, a time of 900000 reads as 90 s.
    return FixedSecondsText(double(time) / 1000.0 / unit, precision, decimals);
}

} // namespace

// Works in three steps: average the lap leaders' green laps, total the time lost under caution lap
// by lap, then take the reference car's elapsed time less that total and spread it over its laps.
// The allowance must be known before the second step, which measures each loss against it.
AverageLapReference ComputeAverageLapReference(
    const SessionModel &model, const GraphOptions &options, int64_t referenceCar)
{
    AverageLapReference r;
    const int32_t unit = std::max(model.LiveSessionInfo.TimeUnit, 1);
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    const ArrayOfCompetitors &view = model.ViewCompetitors;
    const int64_t rows = model.LapChartPositions.length();

    for (int64_t n = 1; n < rows; ++n) {
        const int64_t leader = gapLapLeader(model, n);
        if (leader < 0)
            continue;
        const TLapTimesArray &laps = view[leader].LapList;
        if (n >= laps.length() || laps[n].LapTime <= 0)
            continue;
        // The lap before must be free of yellow too, so the first lap after a caution stays out of
        // the average. Starting at lap 1 keeps n - 1 a valid entry.
        if (laps[n].TrackStatus == u"Y"_s || laps[n - 1].TrackStatus == u"Y"_s
            || laps[n].LapStatus != u"T"_s)
            continue;
        r.greenLapSum = checkedAdd(r.greenLapSum, laps[n].LapTime);
        ++r.greenLapCount;
    }
    if (r.greenLapCount > 0)
        r.greenLapAverage = roundTo<int64_t>(double(r.greenLapSum) / double(r.greenLapCount));
    r.cautionAllowance
        = options.AverageLaptimeOverride > 0 ? options.AverageLaptimeOverride : r.greenLapAverage;

    // The table is filled with zeros even when caution offsets are switched off. pace() then adds
    // nothing, while cautionOffset() still finds an entry and the average reference stays in use.
    if (rows >= 2)
        r.cautionOffset.assign(size_t(rows + std::max(options.ExtrapolateLaps, 0)), 0);
    if (options.CautionOffset) {
        for (int64_t n = 1; n < int64_t(r.cautionOffset.size()); ++n) {
            int64_t &entry = r.cautionOffset[size_t(n)];
            // The total so far is carried over first, so every continue below leaves the lap with
            // the sum up to the lap before. Extrapolated laps, which have no leader, keep the last
            // total in the same way.
            entry = r.cautionOffset[size_t(n - 1)];
            const int64_t leader = n < rows ? gapLapLeader(model, n) : -1;
            if (leader < 0)
                continue;
            const TCompetitorInfo &car = view[leader];
            const TLapTimesArray &laps = car.LapList;
            if (n >= laps.length() || laps[n].LapTime <= 0)
                continue;
            if (laps[n].TrackStatus != u"Y"_s && laps[n - 1].TrackStatus != u"Y"_s)
                continue;
            const int64_t lapTime = laps[n].LapTime;
            // A yellow lap counts as lost time only when it is more than a quarter slower than the
            // car's rolling average: at 40000, a lap of 50000 adds nothing and one of 50001 does.
            if (!(double(lapTime) > 1.25 * double(car.RollingAverage)))
                continue;
            // A lap over twice the usual took in a stop or a red: the clock between the two
            // crossings is what was lost.
            const int64_t lost = n >= 2 && lapTime > 2 * int64_t(car.RollingAverage)
                ? checkedSub(
                    checkedSub(laps[n].ElapsedTime, laps[n - 1].ElapsedTime), r.cautionAllowance)
                : checkedSub(lapTime, r.cautionAllowance);
            // With an allowance of 40000 and a rolling average of 40000, a caution lap of 60000
            // adds 20000 to the total.
            entry = checkedAdd(entry, lost);
        }
    }

    const int64_t lastOffset = r.cautionOffset.empty() ? 0 : r.cautionOffset.back();
    const bool reference = ValidIndex(referenceCar, view.length()) && view[referenceCar].Laps > 0;
    // Without a green lap or a reference car that has completed a lap, and with no lap time set by
    // the user, the pace is 0 and a gap is then the elapsed time less the caution offset.
    if (options.AverageLaptimeOverride > 0 || r.greenLapCount == 0 || !reference) {
        r.referenceAverageLap = std::max<int64_t>(options.AverageLaptimeOverride, 0);
        r.titleLine
            = u"(User:"_s + gapSecondsText(r.referenceAverageLap, unit, 6, decimals) + u" s)"_s;
        return r;
    }
    const TCompetitorInfo &car = view[referenceCar];
    // For 4200000 elapsed, 200000 lost and 100 laps the pace is 40000. Adding the loss back in
    // pace() gives 100 x 40000 + 200000 = 4200000, so the reference car itself ends at a gap of
    // about zero; the division drops any remainder.
    r.referenceAverageLap = checkedSub(car.ElapsedTime, lastOffset) / car.Laps;
    // The green average is divided out again here because greenLapAverage is already rounded to
    // whole time units and the title shows finer digits.
    r.titleLine = u"(Car "_s + car.DisplayNumber + u':'
        + gapSecondsText(r.referenceAverageLap, unit, 6, decimals) + u" s, Green Lap Average="_s
        + FixedSecondsText(
            double(r.greenLapSum) / double(r.greenLapCount) / 1000.0 / unit, 7, decimals)
        + u" s)"_s;
    return r;
}

// The pass keeps references to the context, its options and model, and the chart, so all of them
// must outlive it. The time unit is raised to at least 1 because it is used as a divisor.
GapAnalysisPass::GapAnalysisPass(const GraphBuildContext &context, GraphChart &chart)
    : m_c(context)
    , m_o(context.options)
    , m_model(context.model)
    , m_chart(chart)
    , m_defaults {m_o.GraphLineWidth, m_o.GraphPointSize, m_o.UseCarNumberImages}
    , m_timeUnit(std::max(context.model.LiveSessionInfo.TimeUnit, 1))
{ }

// For any run other than a race only the title is set: the series and SeriesUsed stay as they
// were.
void GapAnalysisPass::run(int32_t &SeriesUsed)
{
    GraphAxes &a = m_chart.axes;
    if (m_model.LiveSessionInfo.RunType != u"R"_s) {
        a.chartTitle = u"Gap Analysis - Not available for non-Race sessions"_s;
        return;
    }
    a.leftTitle = u"Gap"_s;
    const TArrayOfScoreboard &order = m_model.ViewScoreboard;
    // Scoreboard places count from 1. The reference index is stored unchecked, since carAt() and
    // ComputeAverageLapReference() test it before use, whereas m_leader is used directly as an
    // index and so is set only when valid.
    m_referenceCar = order.length() > 1 ? order[1].CompetitorIndex : 0;
    if (order.length() > 1
        && ValidIndex(order[1].CompetitorIndex, m_model.ViewCompetitors.length()))
        m_leader = order[1].CompetitorIndex;
    m_gapMax = 0;
    m_gapMin = 0;
    // Must follow the choice of the current leader above, which is the car the average pace is
    // computed from unless another reference is picked.
    chooseReference();

    // Only line series stay: another kind at a position is replaced when reused.
    KeepSeriesOfKind(m_chart, GraphSeriesKind::Line, SeriesUsed);
    bottomAxis();
    for (const QString &number : m_c.cars) {
        const int64_t index = findCar(number);
        if (index >= 0)
            drawCar(m_model.ViewCompetitors[index], SeriesUsed);
    }
    // Comes after the listed cars because lineCount() sizes its lines from the gap extremes and
    // lap span that drawCar() has gathered.
    if (!m_o.VirtualCarList.isEmpty() && m_leader >= 0
        && m_model.ViewCompetitors[m_leader].Laps > 0)
        drawVirtualCars(SeriesUsed);
    xRange();
}

// The car references return early and leave m_average false. None and AverageLap break out of the
// switch to share the pace computation at the end.
void GapAnalysisPass::chooseReference()
{
    QString &title = m_chart.axes.chartTitle;
    switch (m_o.gapReference) {
    case GapReference::LapLeader:
        title = u"Gap Analysis vs. Lap Leader"_s;
        return;
    case GapReference::CurrentLeader:
        title = u"Gap Analysis vs. Current Leader"_s;
        return;
    case GapReference::SpecificCar:
        // A comparison car that is not in the field leaves m_referenceCar at the current leader,
        // and the title says so.
        if (const int64_t car = findCar(m_o.CompareCar); car >= 0) {
            m_referenceCar = car;
            title = u"Gap Analysis vs. #"_s + m_o.CompareCar;
        } else {
            title = u"Gap Analysis vs. Current Leader"_s;
        }
        return;
    case GapReference::None:
        m_chart.checkedByPass.append(u"mnuvsAverageLap"_s);
        break;
    case GapReference::AverageLap:
        break;
    }
    m_average = true;
    m_pace = ComputeAverageLapReference(m_model, m_o, m_referenceCar);
    title = u"Gap Analysis vs. Average Lap\n"_s + m_pace.titleLine;
}

// On a time axis x is in days, so the increment of 1/1440 is one minute. The lap counters are
// reset here, before the first car is drawn.
void GapAnalysisPass::bottomAxis()
{
    GraphAxes &a = m_chart.axes;
    if (timeAxis()) {
        a.bottomTitle = m_o.xAxis == GraphXAxis::TimeOfDay ? u"Time Of Day"_s : u"Elapsed Time"_s;
        a.bottomDateTime = true;
        a.bottomLabelAngle = 45;
        a.bottomIncrement = 1.0 / 1440;
    } else {
        a.bottomTitle = u"Lap"_s;
        a.bottomDateTime = false;
        a.bottomLabelAngle = 0;
        a.bottomIncrement = 1;
    }
    m_highestLap = 0;
    m_greatestLapSpan = 0;
}

void GapAnalysisPass::drawCar(const TCompetitorInfo &car, int32_t &SeriesUsed)
{
    QString title = car.Number;
    if (m_o.DriverName)
        title += u"-"_s + car.LastName;
    if (m_o.Make)
        title += u"-"_s + car.Engine;
    GraphSeries &series
        = UseCarSeries(m_chart, SeriesUsed, GraphSeriesKind::Line, m_model, car, m_defaults);
    series.title = title;
    series.lineVisible = true;
    series.dateTimeX = timeAxis();

    const TLapTimesArray &laps = car.LapList;
    // The completed lap count may run past the stored laps, so the smaller one bounds the loop. An
    // empty list gives -1 and nothing is drawn.
    const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
    int64_t first = 1;
    // Both ends are included: with 50 laps and a limit of 10 the line runs from lap 40 to lap 50,
    // which is eleven laps.
    if (m_o.MaxLaps && m_o.MaxLapsToGraph > 0)
        first = std::max<int64_t>(last - m_o.MaxLapsToGraph, 1);
    for (int64_t i = first; i <= last; ++i) {
        const TLapTimes &lap = laps[i];
        if (lap.LapTime <= 0)
            continue;
        // A car ending its lap 40 with the leader on lap 43 gives a span of 4. lineCount() uses
        // the greatest span as its lower bound.
        m_greatestLapSpan = std::max<int64_t>(m_greatestLapSpan, int64_t(lap.LeaderLap) - i + 1);
        // Later choices win: a pit stop replaces the yellow of a caution lap, and tyre colouring
        // replaces both.
        TColor color = series.color;
        if (m_o.YellowLaps && lap.TrackStatus == u"Y"_s)
            color = Colors::Yellow;
        if (m_o.PitStops && lap.LapStatus == u"P"_s)
            color = Colors::Red;
        if (m_o.TireType) {
            series.colorEachPoint = false;
            color = lap.TireType.contains(u'A') ? m_o.AlternateTireColor
                : lap.TireType.contains(u'W')   ? Colors::Aqua
                                                : Colors::Black;
        }
        // A missing chart row keeps the reference used before. A leader who is not in the field
        // sets -1 instead, and gapToReference() then gives no gap for this lap.
        if (m_o.gapReference == GapReference::LapLeader) {
            if (const std::optional<int64_t> leader = lapLeader(i))
                m_referenceCar = *leader;
        }
        std::optional<int64_t> gap;
        if (const std::optional<int64_t> own = cautionOffset(i); m_average && own) {
            // A lapped car is measured where the leader was: its caution losses are the
            // leader's up to the lap the leader was on.
            int64_t offsetLap = i;
            if (lap.LeaderLap > i && cautionOffset(lap.LeaderLap))
                offsetLap = lap.LeaderLap;
            // At an average of 40000, a car on lap 50 with the leader on lap 52 and 30000 lost by
            // then has a pace of 50 x 40000 + 30000 = 2030000; an elapsed time of 2110000 is a gap
            // of 80000.
            gap = checkedSub(lap.ElapsedTime, pace(i, offsetLap));
        } else {
            gap = gapToReference(lap.ElapsedTime, i);
        }
        if (gap) {
            addGapPoint(series, *gap, color, i, lap.TOD, lap.ElapsedTime);
        }
        // Counted even when the lap gave no gap, so the x range follows the laps timed rather than
        // the points drawn.
        m_highestLap = std::max(m_highestLap, i);
    }

    // Only a running car with a timed last lap is run on. The index test is the same one
    // extrapolatedTime() makes, which is what allows its result to be dereferenced below without a
    // check.
    const int64_t n = car.Laps;
    if (m_o.ExtrapolateLaps > 0 && car.LapTime > 0 && car.Status == u"Active"_s
        && ValidIndex(n, laps.length())) {
        const TColor lighter = LightenColorFlat(series.color, 50);
        for (int64_t j = n + 1; j <= n + m_o.ExtrapolateLaps; ++j) {
            if (m_o.gapReference == GapReference::LapLeader) {
                // A lapped car's next laps may already have a leader in the chart. Beyond the
                // chart the session's leader stands in; findCar() returns -1 for an unknown
                // number, so the optional holds a value either way.
                std::optional<int64_t> leader = lapLeader(j);
                if (!leader)
                    leader = findCar(m_model.LiveSessionInfo.LeaderNumber);
                m_referenceCar = *leader;
            }
            const int64_t elapsed = *extrapolatedTime(car, j, false);
            const std::optional<int64_t> gap = extrapolatedGap(elapsed, j, car);
            if (!gap)
                continue;
            addGapPoint(series, *gap, lighter, j, *extrapolatedTime(car, j, true), elapsed);
        }
    }

    // Both extremes start at 0, so the maximum is never negative and the minimum never positive,
    // whichever way round the gaps are plotted.
    for (const GraphPoint &point : series.points) {
        m_gapMax = std::max(m_gapMax, point.y);
        m_gapMin = std::min(m_gapMin, point.y);
    }
    // The position is used up even if the car got no points, so the next series does not take it
    // over.
    ++SeriesUsed;
}

void GapAnalysisPass::xRange()
{
    GraphAxes &a = m_chart.axes;
    const bool rangeSet = m_o.TimeRangeMin > 0 || m_o.TimeRangeMax > 0;
    // The first argument is the user's setting and decides whether this end is fixed; the second
    // is the position in seconds, converted to days. An end that is not set scales itself while
    // the other stays fixed.
    const auto end = [](double seconds, double value) {
        return seconds > 0 ? GraphAxisEnd {GraphAxisEnd::Mode::Fixed, value / SecondsPerDay}
                           : GraphAxisEnd {GraphAxisEnd::Mode::Auto, 0};
    };
    if (m_o.MaxLaps && m_o.xAxis == GraphXAxis::Lap) {
        // m_highestLap covers measured laps only, so extrapolated ones are added to the upper end
        // alone: lap 50 with 5 extrapolated and a limit of 10 gives 40 to 55.
        double highest = double(m_highestLap);
        if (m_o.ExtrapolateLapsChecked)
            highest += m_o.ExtrapolateLaps;
        a.bottomMax = {GraphAxisEnd::Mode::Fixed, highest};
        a.bottomMin
            = {GraphAxisEnd::Mode::Fixed, std::max(double(m_highestLap) - m_o.MaxLapsToGraph, 0.0)};
    } else if (m_o.xAxis == GraphXAxis::TimeOfDay && rangeSet) {
        a.bottomMin = end(m_o.TimeRangeMin, m_o.TimeRangeMin);
        a.bottomMax = end(m_o.TimeRangeMax, m_o.TimeRangeMax);
    } else if (m_o.xAxis == GraphXAxis::ElapsedTime && rangeSet) {
        // The range is compared with the session start to get elapsed seconds: a start at 46800 s
        // and a minimum of 48600 s put the left end at 1800 s.
        const double start = double(m_model.LiveSessionInfo.StartTime) / 1000.0 / m_timeUnit;
        a.bottomMin = end(m_o.TimeRangeMin, m_o.TimeRangeMin - start);
        a.bottomMax = end(m_o.TimeRangeMax, m_o.TimeRangeMax - start);
    } else if (!m_o.LockScale) {
        // The chart scales itself to the points, as it did before the pass.
        a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
        a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
    } else {
        a.bottomMin = {};
        a.bottomMax = {};
    }
}

int64_t GapAnalysisPass::findCar(const QString &number) const
{
    return FindGraphCar(m_model, number);
}

// Accepts the -1 of findCar() and lapLeader() and turns it into a null pointer, so callers test
// the pointer instead of the index.
const TCompetitorInfo *GapAnalysisPass::carAt(int64_t index) const
{
    return ValidIndex(index, m_model.ViewCompetitors.length()) ? &m_model.ViewCompetitors[index]
                                                               : nullptr;
}

std::optional<int64_t> GapAnalysisPass::lapLeader(int64_t lap) const
{
    const TLapChartPositions &chart = m_model.LapChartPositions;
    if (!ValidIndex(lap, chart.length()) || chart[lap].length() < 2
        || chart[lap][1].CarNumber.isEmpty())
        return std::nullopt;
    return findCar(chart[lap][1].CarNumber);
}

bool GapAnalysisPass::timeAxis() const
{
    return m_o.xAxis == GraphXAxis::TimeOfDay || m_o.xAxis == GraphXAxis::ElapsedTime;
}

std::optional<int64_t> GapAnalysisPass::cautionOffset(int64_t lap) const
{
    if (!ValidIndex(lap, int64_t(m_pace.cautionOffset.size())))
        return std::nullopt;
    return m_pace.cautionOffset[size_t(lap)];
}

int64_t GapAnalysisPass::pace(int64_t n, int64_t offsetLap) const
{
    // Lap count and offset lap are separate because a lapped car uses its own laps but the
    // leader's losses. An offset lap outside the table adds nothing.
    return checkedAdd(
        checkedMul(n, m_pace.referenceAverageLap), cautionOffset(offsetLap).value_or(0));
}

std::optional<int64_t> GapAnalysisPass::extrapolatedTime(
    const TCompetitorInfo &car, int64_t lap, bool timeOfDay)
{
    const int64_t last = car.Laps;
    if (!ValidIndex(last, car.LapList.length()))
        return std::nullopt;
    const TLapTimes &at = car.LapList[last];
    // From lap 20 at 800000 with a rolling average of 41000, lap 23 comes out at 923000. A lap
    // before the last one gives a negative multiple and so runs the time back.
    return checkedAdd(
        timeOfDay ? at.TOD : at.ElapsedTime, checkedMul(lap - last, int64_t(car.RollingAverage)));
}

std::optional<int64_t> GapAnalysisPass::gapToReference(int64_t time, int64_t lap) const
{
    const TCompetitorInfo *reference = carAt(m_referenceCar);
    if (!reference || !ValidIndex(lap, reference->LapList.length())
        || reference->LapList[lap].ElapsedTime <= 0)
        return std::nullopt;
    return checkedSub(time, reference->LapList[lap].ElapsedTime);
}

std::optional<int64_t> GapAnalysisPass::gapToReferenceExtrapolated(
    int64_t time, int64_t lap, const TCompetitorInfo &car) const
{
    const TCompetitorInfo *reference = carAt(m_referenceCar);
    if (!reference || !ValidIndex(car.Laps, car.LapList.length()))
        return std::nullopt;
    if (!ValidIndex(reference->Laps, reference->LapList.length())
        || reference->LapList[reference->Laps].ElapsedTime <= 0)
        return std::nullopt;
    // The index test just above guarantees a value here. A reference car already past this lap is
    // run back at its rolling average; its measured time is not read.
    return checkedSub(time, *extrapolatedTime(*reference, lap, false));
}

std::optional<int64_t> GapAnalysisPass::extrapolatedGap(
    int64_t time, int64_t lap, const TCompetitorInfo &car) const
{
    // The table has entries for the extrapolated laps as well, so the average pace still applies
    // there; a lap past its end is measured against the reference car.
    if (m_average && cautionOffset(lap))
        return checkedSub(time, pace(lap, lap));
    return gapToReferenceExtrapolated(time, lap, car);
}

void GapAnalysisPass::addGapPoint(GraphSeries &series, int64_t gap, TColor color, int64_t lap,
    int64_t timeOfDay, int64_t elapsed) const
{
    GraphPoint point;
    point.y = yOf(gap);
    point.color = color;
    place(point, lap, timeOfDay, elapsed);
    series.points.push_back(point);
}

double GapAnalysisPass::yOf(int64_t gap) const
{
    const double seconds = double(gap) / 1000.0 / m_timeUnit;
    return m_o.LeaderOnTop ? -seconds : seconds;
}

void GapAnalysisPass::place(
    GraphPoint &point, int64_t lap, int64_t timeOfDay, int64_t elapsed) const
{
    if (!timeAxis()) {
        point.x = double(lap);
        point.label = QString::number(lap);
        return;
    }
    // The time axis plots days, so a time of noon lands at 0.5, while the label shows the same
    // time as text.
    const int64_t time = m_o.xAxis == GraphXAxis::TimeOfDay ? timeOfDay : elapsed;
    const double seconds = double(time) / 1000.0 / m_timeUnit;
    point.x = seconds / SecondsPerDay;
    point.label = SecondsToTimeText(seconds, true, 0);
}

// SeriesUsed is passed by value: the caller has to advance it once the line is finished. The
// colour is set after UseCarSeries() so that it replaces the car's own.
GraphSeries &GapAnalysisPass::extraSeries(
    int32_t SeriesUsed, const TCompetitorInfo &car, TColor color, const QString &title)
{
    GraphSeries &series
        = UseCarSeries(m_chart, SeriesUsed, GraphSeriesKind::Line, m_model, car, m_defaults);
    series.color = color;
    series.title = title;
    series.lineVisible = true;
    series.dateTimeX = timeAxis();
    return series;
}

TColor GapAnalysisPass::unlistedColor() const
{
    return m_o.blackChart ? Colors::Silver : Colors::Black;
}

// With 4000000 elapsed over 100 laps the average is 40000. A largest gap of 130 s at unit 1 is
// 130000, which holds 3 whole laps; a lap span of 4 raises that to 4 lines, subject to the cap.
int64_t GapAnalysisPass::lineCount(int64_t elapsed, int64_t laps, int64_t cap) const
{
    if (laps <= 0)
        return 0;
    const int64_t average = roundTo<int64_t>(double(elapsed) / double(laps));
    if (average == 0)
        return 0; // no pace to count gaps in
    // The extremes are plotted values, which change sign with the leader on top, so the larger of
    // the two magnitudes is taken.
    const double largest = std::max(m_gapMax, -m_gapMin);
    const int64_t gap = roundTo<int64_t>(largest * 1000.0 * m_timeUnit);
    const int64_t count = std::max(gap / average, m_greatestLapSpan);
    return std::clamp<int64_t>(count, 0, std::max<int64_t>(cap, 0));
}

void DrawGapAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    GapAnalysisPass pass(context, chart);
    pass.run(SeriesUsed);
}

} // namespace vantrel
