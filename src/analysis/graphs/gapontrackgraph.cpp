/*
 * Draws three race graphs with one pass class: the gap on track, the gap to the leader and the gap
 * to the class leader. Each draw function builds a pass for a single call, and run() sends every
 * lap of every listed car to the point builder that fits the kind of graph. The on-track gaps are
 * read as recorded, per lap or per timing line, while the leader gaps are worked out from two
 * elapsed times. Leaders by lap and line labels are looked up once and shared by all cars of the
 * pass.
 */
#include "analysis/graphs/gapontrackgraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

enum class GapGraphKind { OnTrack, Leader, ClassLeader };

// "h:mm:ss" of a time in time units, the part of the day the time axis shows.
QString gapGraphClockText(int64_t time, double timeUnit)
{
    const auto seconds = int64_t(std::floor(double(time) / 1000.0 / timeUnit));
    // The second modulo brings negative times into the day as well: -1 s becomes 86399 and reads
    // 23:59:59. A time of 90061 s becomes 3661 and reads 1:01:01.
    const int64_t inDay = ((seconds % 86400) + 86400) % 86400;
    return QString::number(inDay / 3600) + u':' + TwoDigitText((inDay / 60) % 60) + u':'
        + TwoDigitText(inDay % 60);
}

// Keeps references into the context and the chart and caches that match this model state, so an
// object must not be kept beyond the draw call.
class GapGraphPass
{
public:
    GapGraphPass(const GraphBuildContext &context, GraphChart &chart, GapGraphKind kind)
        : m_model(context.model)
        , m_o(context.options)
        , m_cars(context.cars)
        , m_chart(chart)
        , m_kind(kind)
        , m_timeUnit(std::max(context.model.LiveSessionInfo.TimeUnit, 1))
    { }

    void run(int32_t &SeriesUsed)
    {
        GraphAxes &a = m_chart.axes;
        // Outside a race only the title changes; the series and SeriesUsed are left alone.
        if (m_model.LiveSessionInfo.RunType != u"R"_s) {
            a.chartTitle = m_kind == GapGraphKind::OnTrack
                ? u"Gap On Track Analysis - Not available for non-Race sessions"_s
                : m_kind == GapGraphKind::ClassLeader
                ? u"Gap To Class Leader Analysis - Not available for non-Race sessions"_s
                : u"Gap To Leader Analysis - Not available for non-Race sessions"_s;
            return;
        }
        titles();
        KeepSeriesOfKind(m_chart, GraphSeriesKind::Line, SeriesUsed);
        const int64_t lines = m_model.TrackData.TimeLines.length();
        // With fewer than four timing lines the graph falls back to one point per lap. The limit
        // also keeps the divisor lines - 1 in addLinePoints() above zero.
        const bool perLine = m_kind == GapGraphKind::OnTrack && m_o.GapAtEachLine && lines >= 4;
        const GraphSeriesDefaults defaults = GraphDefaultsOf(m_o);
        int64_t highestLap = 0;
        for (const TCompetitorInfo &car : GraphListedCars(m_model, m_cars)) {
            GraphSeries &series
                = UseCarSeries(m_chart, SeriesUsed, GraphSeriesKind::Line, m_model, car, defaults);
            series.title = CarSeriesTitle(car, m_o);
            series.lineVisible = true;
            series.dateTimeX = timeAxis();
            const TLapTimesArray &laps = car.LapList;
            // Bounded by both the completed laps and the stored ones; an empty list gives -1,
            // which the reserve below has to raise to 0 before the conversion to size_t.
            const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
            highestLap = std::max(highestLap, last);
            series.points.reserve(size_t(std::max<int64_t>(last, 0) * (perLine ? lines : 1)));
            for (int64_t n = 1; n <= last; ++n) {
                const TLapTimes &lap = laps[n];
                // The colour is chosen once per lap, so all timing-line points of a lap share it.
                const TColor color = LapMarkColor(lap, m_o, series);
                if (perLine)
                    addLinePoints(series, lap, color, lines);
                else if (m_kind == GapGraphKind::OnTrack)
                    addLapPoint(series, lap, color);
                else
                    addLeaderPoint(series, lap, color);
            }
            // Advanced even for a car without points, so that its series is not reused for the
            // next car.
            ++SeriesUsed;
        }
        // The right end of a limited lap axis: the highest lap of the listed cars for the on-track
        // gaps, the session leader's current lap for the other two.
        const int64_t M = m_kind == GapGraphKind::OnTrack
            ? highestLap
            : int64_t(m_model.ViewSessionInfo.LeaderCurrentLap);
        // Laps bound a lap axis only: on a time axis they would hide every point.
        if (m_o.MaxLaps && !timeAxis()) {
            // At lap 60 with a limit of 20 the axis runs from 40 to 60. A negative limit counts as
            // 0, and the left end stops at lap 0.
            a.bottomMin = {GraphAxisEnd::Mode::Fixed,
                double(std::max<int64_t>(M - std::max<int64_t>(m_o.MaxLapsToGraph, 0), 0))};
            a.bottomMax = {GraphAxisEnd::Mode::Fixed, double(M)};
        } else if (!m_o.LockScale) {
            // With the scale locked and no lap limit in force, both ends keep the values they had.
            a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
        }
    }

private:
    bool timeAxis() const
    {
        return m_o.xAxis == GraphXAxis::TimeOfDay || m_o.xAxis == GraphXAxis::ElapsedTime;
    }

    void titles()
    {
        GraphAxes &a = m_chart.axes;
        switch (m_kind) {
        case GapGraphKind::OnTrack:
            a.leftTitle = u"Gap On Track (s)"_s;
            a.chartTitle = u"Gap On Track Analysis"_s;
            break;
        case GapGraphKind::Leader:
            a.leftTitle = u"Gap To Leader (s)"_s;
            a.chartTitle = u"Gap To Leader Analysis"_s;
            break;
        case GapGraphKind::ClassLeader:
            a.leftTitle = u"Gap To Leader (s)"_s;
            a.chartTitle = u"Gap To Class Leader Analysis"_s;
            break;
        }
        if (timeAxis()) {
            a.bottomTitle
                = m_o.xAxis == GraphXAxis::TimeOfDay ? u"Time Of Day"_s : u"Elapsed Time"_s;
            a.bottomDateTime = true;
            a.bottomLabelAngle = 45;
            a.bottomIncrement = 1.0 / 1440;
        } else {
            a.bottomTitle = u"Lap"_s;
            a.bottomDateTime = false;
            a.bottomLabelAngle = m_o.GapAtEachLine ? 45 : 0;
            // Points at each line fall between whole laps and carry longer labels, so the labels
            // are slanted and the fixed step of one lap is dropped.
            a.bottomIncrement = m_o.GapAtEachLine ? 0 : 1;
        }
    }

    double seconds(double time) const { return time / 1000.0 / m_timeUnit; }

    // x and label on a time axis from a lap's or a crossing's times; false on the lap axis.
    // The times are read only here: on the lap axis a crossing's other cache lines stay cold.
    template<typename Timed> bool placeInTime(GraphPoint &point, const Timed &at) const
    {
        // On false the point is untouched, and the caller must set x and label from the lap
        // itself.
        if (!timeAxis())
            return false;
        const int64_t time = m_o.xAxis == GraphXAxis::TimeOfDay ? at.TOD : at.ElapsedTime;
        // A time of 21600000 at unit 1 is a quarter of a day: x is 0.25 and the label 6:00:00.
        point.x = double(time) / MillisecondsPerDay / m_timeUnit;
        point.label = gapGraphClockText(time, m_timeUnit);
        return true;
    }

    void addLapPoint(GraphSeries &series, const TLapTimes &lap, TColor color) const
    {
        if (lap.LapTime <= 0)
            return;
        GraphPoint point;
        point.y = seconds(double(lap.GapOnTrack));
        point.color = color;
        if (!placeInTime(point, lap)) {
            // x is the lap the leader was on, not the car's own lap count, so lapped cars line up
            // with the leader at the same stage of the race.
            point.x = double(lap.LeaderLap);
            point.label = QString::number(lap.LeaderLap);
        }
        series.points.push_back(point);
    }

    // Every line the lap holds a crossing of, whatever its lap time: a lap cut short by the pit
    // or the flag still shows the gaps it had.
    void addLinePoints(GraphSeries &series, const TLapTimes &lap, TColor color, int64_t lines)
    {
        // A lap may hold fewer crossings than there are lines, and the minimum also keeps k a
        // valid index into the line names.
        const int64_t held = std::min(lines, lap.Crossings.length());
        for (int64_t k = 0; k < held; ++k) {
            const TCrossingInfo &crossing = lap.Crossings[k];
            // A crossing with a zero or negative gap gets no point.
            if (crossing.GapOnTrack <= 0)
                continue;
            GraphPoint point;
            point.y = seconds(double(crossing.GapOnTrack));
            point.color = color;
            if (!placeInTime(point, crossing)) {
                // With five lines on leader lap 12, the third crossing (k = 2) lands at 12.5 and
                // the last at 13, the same x as the first line of lap 13.
                point.x = double(lap.LeaderLap) + double(k) / double(lines - 1);
                point.label = lineLabel(lap.LeaderLap, k, lines);
            }
            series.points.push_back(std::move(point));
        }
    }

    // "<leader lap>-<line name>", built once per pass and shared by every car's point there.
    const QString &lineLabel(int32_t leaderLap, int64_t k, int64_t lines)
    {
        // A negative lap cannot be an index, and a very large one would blow up the cache. Such
        // labels share one spare string, so the returned reference holds only until the next call.
        if (leaderLap < 0 || leaderLap > MaxCachedLabelLap) {
            m_spareLabel = QString::number(leaderLap) + u'-' + m_model.TrackData.TimeLines[k].Name;
            return m_spareLabel;
        }
        const size_t at = size_t(leaderLap) * size_t(lines) + size_t(k);
        if (at >= m_lineLabels.size())
            m_lineLabels.resize(at + 1);
        QString &label = m_lineLabels[at];
        // A null string marks an entry not built yet; a built label holds at least the dash and is
        // therefore not null.
        if (label.isNull())
            label = QString::number(leaderLap) + u'-' + m_model.TrackData.TimeLines[k].Name;
        return label;
    }

    // The car that led the order of lap L, or the first car of the team car's class in it; -1
    // when the chart has no such lap, nobody in it, or the car is not in the field.
    int64_t leaderOf(int32_t L)
    {
        if (L < 0 || L >= m_model.LapChartPositions.length())
            return -1;
        // A stored -1 is an answer too, so a lap without a usable leader is not searched again for
        // the next car.
        if (size_t(L) < m_leaders.size() && m_leaders[size_t(L)] != Unknown)
            return m_leaders[size_t(L)];
        const DynArray<TLapInfo> &order = m_model.LapChartPositions[L];
        int64_t leader = -1;
        if (m_kind == GapGraphKind::Leader) {
            if (order.length() > 1 && !order[1].CarNumber.isEmpty())
                leader = FindGraphCar(m_model, order[1].CarNumber);
        } else {
            // Places count from 1 and the first blank number ends the order. The first car found
            // in the team car's class leads that class on this lap.
            for (int64_t p = 1; p < order.length() && !order[p].CarNumber.isEmpty(); ++p) {
                const int64_t index = FindGraphCar(m_model, order[p].CarNumber);
                // The index must be tested first, because classIndexOf() uses it to read the
                // arrays.
                if (index >= 0 && classIndexOf(index) == m_model.TeamCarInfo.ClassIndex) {
                    leader = index;
                    break;
                }
            }
        }
        // Laps skipped while growing are filled with Unknown, so they are still looked up when
        // their turn comes.
        if (size_t(L) >= m_leaders.size())
            m_leaders.resize(size_t(L) + 1, Unknown);
        m_leaders[size_t(L)] = leader;
        return leader;
    }

    // The class of a displayed car is the live field's at the same position.
    int32_t classIndexOf(int64_t index) const
    {
        if (index < m_model.LiveCompetitors.length())
            return m_model.LiveCompetitors[index].ClassIndex;
        // A position past the end of the live field falls back to the class stored with the
        // displayed car.
        return m_model.ViewCompetitors[index].ClassIndex;
    }

    void addLeaderPoint(GraphSeries &series, const TLapTimes &lap, TColor color)
    {
        const int32_t L = m_kind == GapGraphKind::ClassLeader ? lap.ClassLeaderLap : lap.LeaderLap;
        const int64_t leaderIndex = leaderOf(L);
        if (leaderIndex < 0 || lap.LapTime <= 0)
            return;
        const TCompetitorInfo &leader = m_model.ViewCompetitors[leaderIndex];
        // The leader must have completed lap L and still have it stored; otherwise there is no
        // time to measure from.
        if (L < 1 || L > std::min<int64_t>(leader.Laps, leader.LapList.length() - 1))
            return;
        GraphPoint point;
        // If a car ends its lap 48 at 2000000 with the leader on lap 50, and the leader ended lap
        // 50 at 1990000, the gap at unit 1 is 10 s. The laps it is down are not part of that
        // figure.
        point.y = seconds(double(lap.ElapsedTime - leader.LapList[L].ElapsedTime));
        point.color = color;
        if (!placeInTime(point, lap)) {
            point.x = double(L);
            point.label = QString::number(L);
        }
        series.points.push_back(point);
    }

    // Has to differ from -1, which means that the lap was searched and no leader was found.
    static constexpr int64_t Unknown = -2;
    // Labels of leader laps beyond a race's length are built each time instead of cached.
    static constexpr int32_t MaxCachedLabelLap = 10000;

    const SessionModel &m_model;
    const GraphOptions &m_o;
    const QStringList &m_cars;
    GraphChart &m_chart;
    GapGraphKind m_kind;
    // Held as a double so that the conversions to seconds and days divide without truncating.
    double m_timeUnit;
    std::vector<int64_t> m_leaders; // leader index by lap, found once per pass
    std::vector<QString> m_lineLabels; // by leader lap x line
    QString m_spareLabel;
};

} // namespace

void DrawGapOnTrack(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    GapGraphPass(context, chart, GapGraphKind::OnTrack).run(SeriesUsed);
}

void DrawGapToLeader(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    // Any graph type other than the class-leader one is drawn as the gap to the overall leader.
    const GapGraphKind kind = context.options.type == GraphType::GapToClassLeader
        ? GapGraphKind::ClassLeader
        : GapGraphKind::Leader;
    GapGraphPass(context, chart, kind).run(SeriesUsed);
}

} // namespace vantrel
