/*
 * Plots running averages of lap times or lap speeds as line series on a chart. One pass object
 * fixes the time unit, track length and titles once, then takes one of two paths. Without the
 * by-driver option, the shared car drawing routine calls back for each car's points, read from the
 * session model. With it, each listed car's rows come from the session log through one reused
 * query and are cut into a series wherever the driver changes. Both paths keep a count and a sum
 * of the laps accepted so far and derive each point from those two, and both advance the caller's
 * count of used series.
 */
#include "analysis/graphs/averagegraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A lap of an hour or more (in time units) is no lap to average.
constexpr int64_t AverageLapLimit = 3599999;

// Lives for one build. It keeps references to the context, its options and the chart, so all of
// them must outlive it, and the options must not change between cars because the prepared
// statement depends on them.
class AveragePass
{
public:
    AveragePass(const GraphBuildContext &context, GraphChart &chart)
        : m_c(context)
        , m_o(context.options)
        , m_chart(chart)
    {
        const TSessionInfo &info = context.model.LiveSessionInfo;
        m_unit = GraphTimeUnit(context.model);
        m_length = info.TrackLength;
        m_metric = info.Metric;
        // Speed needs a distance: with a track length of zero or less the points are computed as
        // average times instead.
        m_speed = m_o.GraphSpeed && info.TrackLength > 0;
        if (m_o.GraphSpeed) {
            m_chartTitle = m_metric ? u"Average Lap Speed (Kph)"_s : u"Average Lap Speed (mph)"_s;
            m_leftTitle = m_chartTitle;
        } else {
            m_chartTitle = u"Average Lap Times (s)"_s;
            m_leftTitle = u"Average Lap Time (s)"_s;
        }
        if (m_o.SortByTimes)
            m_chartTitle += u" (Sorted)"_s;
    }

    void run(int32_t &SeriesUsed)
    {
        if (!m_o.ByDriver) {
            const CarGraphFrame frame {GraphSeriesKind::Line, m_chartTitle, m_leftTitle,
                m_o.SortByTimes ? u"Laps Averaged"_s : u"Lap"_s};
            DrawCarGraph(m_c, m_chart, SeriesUsed, frame,
                [this](
                    const TCompetitorInfo &car, GraphSeries &series) { carPoints(car, series); });
            // Applied only after the cars are drawn, and only if at least one series is in use;
            // otherwise the bottom axis is left alone.
            if (m_o.MaxLaps && SeriesUsed > 0)
                fixBottomToMaxLaps();
            return;
        }
        // The bottom title stays as the graph before left it.
        GraphAxes &axes = m_chart.axes;
        axes.chartTitle = m_chartTitle;
        axes.leftTitle = m_leftTitle;
        axes.bottomDateTime = false;
        KeepSeriesOfKind(m_chart, GraphSeriesKind::Line, SeriesUsed);
        for (const TCompetitorInfo &car : GraphListedCars(m_c.model, m_c.cars))
            drawByDriver(car, SeriesUsed);
    }

private:
    // The per-car path: seconds summed, laps from the model.
    void carPoints(const TCompetitorInfo &car, GraphSeries &series)
    {
        const TLapTimesArray &laps = m_o.SortByTimes ? car.SortedLaps : car.LapList;
        // Bounds the loop by both the list and the car's lap count. With 21 elements and 30 laps,
        // last is 20, so the lap list is read from 1 to 20 and the sorted list from 0 to 19. An
        // empty list gives -1 and no points.
        const int64_t last = std::min<int64_t>(laps.length() - 1, car.Laps);
        // The sorted list starts with the fastest lap at element 0, the lap list with lap 0.
        const int64_t from = m_o.SortByTimes ? 0 : 1;
        const int64_t to = m_o.SortByTimes ? last - 1 : last;
        int32_t n = 0;
        double sum = 0;
        for (int64_t i = from; i <= to; ++i) {
            const TLapTimes &lap = laps[i];
            // A skipped lap enters neither the count nor the sum. In lap order it leaves a gap in
            // x; in sorted order the numbering stays consecutive.
            if (lap.LapTime <= 0 || lap.LapTime >= AverageLapLimit)
                continue;
            if (m_o.ExcludeTow && lap.GapOnTrack <= m_c.model.TowThreshold)
                continue;
            // Each stint is averaged on its own: the two laps after a pit lap start again.
            if (!m_o.SortByTimes && i > 1
                && (laps[i - 1].LapStatus == u"P"_s || laps[i - 2].LapStatus == u"P"_s)) {
                n = 0;
                sum = 0;
            }
            ++n;
            sum += double(lap.LapTime) / 1000.0 / m_unit;
            // Speed is total distance over total time, not the mean of the lap speeds. On a 2.5
            // mile track with a unit of 1, laps of 40 s and 50 s give 2.5 * 2 / 90 * 3600 = 200,
            // where the mean of 225 and 180 would be 202.5. As a time the same laps give 45.
            const double y = m_speed ? speedLength() * n / sum * 3600.0 : sum / n;
            // Checked after the sum is updated, so a point outside the range is hidden but its lap
            // still weighs on later averages.
            if (!GraphValueInRange(m_o, y))
                continue;
            GraphPoint point;
            point.x = m_o.SortByTimes ? double(n) : double(i);
            point.y = y;
            point.label = m_o.SortByTimes ? QString::number(n) : QString::number(i);
            point.color = series.color;
            series.points.push_back(point);
        }
        series.dateTimeX = false;
    }

    // The stored length is taken as miles and converted only for metric sessions, so the same
    // speed formula yields either mph or kph.
    double speedLength() const { return m_metric ? m_length * KmPerMile : m_length; }

    void fixBottomToMaxLaps()
    {
        m_chart.axes.bottomMin = {GraphAxisEnd::Mode::Fixed, 0};
        m_chart.axes.bottomMax = {GraphAxisEnd::Mode::Fixed, double(m_o.MaxLapsToGraph)};
    }

    // Completes one driver's series once all its rows are read. Sorted series are ordered by their
    // average and renumbered from 0, replacing whatever x the rows gave them, so x is no longer a
    // time. The point labels keep their earlier text.
    void finishDriver(GraphSeries &series)
    {
        if (m_o.SortByTimes) {
            series.dateTimeX = false;
            const bool descending = m_o.GraphSpeed;
            // Puts the best average first: highest for speed, lowest for time. Equal averages keep
            // the order in which the rows were read.
            std::stable_sort(series.points.begin(), series.points.end(),
                [descending](const GraphPoint &l, const GraphPoint &r) {
                    return descending ? l.y > r.y : l.y < r.y;
                });
            for (size_t i = 0; i < series.points.size(); ++i)
                series.points[i].x = double(i);
            if (m_o.MaxLaps)
                fixBottomToMaxLaps();
            else
                FinishCarSeries(m_o, m_chart);
            return;
        }
        series.dateTimeX = GraphXIsTime(m_o);
        FinishCarSeries(m_o, m_chart);
    }

    // A time of the session log on the time axis, or n when the row has none.
    void driverPointX(GraphPoint &point, const QVariant &time, int32_t n) const
    {
        const QString text = time.toString();
        if (text.isEmpty()) {
            point.x = n;
            point.label = QString::number(n);
            return;
        }
        const double value = time.toDouble();
        // Turns milliseconds into a fraction of a day, the scale of a date-time axis: with a unit
        // of 1, 43200000 becomes 0.5, which is noon.
        point.x = value / MillisecondsPerDay / m_unit;
        const bool mph = m_speed && !m_metric;
        point.label = SecondsToTimeText(value / 1000.0 / m_unit, !mph, mph ? 3 : 0);
    }

    // The by-driver path: lap times summed in time units, laps from the session log.
    void drawByDriver(const TCompetitorInfo &car, int32_t &SeriesUsed)
    {
        // Without an open database the car simply gets no series; a statement that fails to
        // prepare or run throws instead.
        if (!m_c.database.isValid() || !m_c.database.isOpen())
            return;
        // One statement for the whole build, prepared with the first car that needs it.
        if (!m_query) {
            m_query.emplace(m_c.database);
            // Rows are only ever stepped through with next(), so the driver need not cache the
            // result.
            m_query->setForwardOnly(true);
            // The car number is bound: a crafted number reads no other car's rows.
            if (!m_query->prepare(
                    u"SELECT \"Driver\", \"LapTime\", \"ElapsedTime\", \"TOD\", "
                    "\"TrackStatus\", \"LapStatus\", \"GapOnTrack\" "
                    "FROM \"SessionLog\" WHERE (\"Number\" = ?) AND (\"Driver\" <> ?) "
                    "AND (\"LapTime\" > 0) ORDER BY \"Number\", \"Driver\", "_s
                    + (m_o.SortByTimes ? u"\"LapTime\""_s : u"\"Laps\""_s)))
                throw std::runtime_error(m_query->lastError().text().toStdString());
        }
        QSqlQuery &query = *m_query;
        query.bindValue(0, car.Number);
        query.bindValue(1, u""_s); // an empty text, not NULL: "<> NULL" would match no row
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        // These positions follow the column order of the SELECT above and must change together
        // with it.
        constexpr int fDriver = 0;
        constexpr int fLapTime = 1;
        constexpr int fElapsed = 2;
        constexpr int fTod = 3;
        constexpr int fTrack = 4;
        constexpr int fStatus = 5;
        constexpr int fGap = 6;
        const GraphSeriesDefaults defaults = GraphDefaultsOf(m_o);
        GraphSeries *series = nullptr;
        QString driver;
        int32_t n = 0;
        double sum = 0;
        while (query.next()) {
            const QString rowDriver = query.value(fDriver).toString();
            // The query sorts by driver before lap, so a driver's rows arrive together and a
            // change of name ends the series. Without that order one driver would be split over
            // several lines. The finished series is completed and counted before the next is
            // requested, since the request passes the updated count.
            if (!series || rowDriver != driver) {
                if (series) {
                    finishDriver(*series);
                    ++SeriesUsed;
                }
                n = 0;
                sum = 0;
                driver = rowDriver;
                series = &UseCarSeries(
                    m_chart, SeriesUsed, GraphSeriesKind::Line, m_c.model, car, defaults);
                series->title = car.Number + u"-"_s + driver;
                if (m_o.Make)
                    series->title += u"-"_s + car.Make;
                series->lineVisible = true;
            }
            const double lapTime = query.value(fLapTime).toDouble();
            // A value that does not convert to a number reads as 0 and is passed over here.
            if (lapTime <= 0)
                continue;
            GraphPoint point;
            point.color = series->color;
            const QString trackStatus = query.value(fTrack).toString();
            if (m_o.YellowLaps && trackStatus == u"Y"_s)
                point.color = Colors::Yellow;
            if (m_o.PitStops && query.value(fStatus).toString() == u"P"_s)
                point.color = Colors::Red; // a pit lap under yellow is a pit lap
            if (m_o.ExcludeTow && query.value(fGap).toLongLong() <= m_c.model.TowThreshold)
                continue;
            // Counts the driver's accepted laps, so on the lap axis x is this count and not the
            // session's lap number. Unlike the per-car path, the average runs on across pit stops.
            ++n;
            sum += lapTime;
            // The sum is still in milliseconds here, hence the factor 3600000 and the division by
            // 1000. Laps of 40000 and 50000 on 2.5 miles give 200 as speed or 45 as time, matching
            // the per-car path.
            point.y = m_speed ? speedLength() * n / sum * 3600000.0 * m_unit
                              : sum / n / 1000.0 / m_unit;
            // A lap the range leaves out still counts in the average.
            if (!GraphValueInRange(m_o, point.y))
                continue;
            if (m_o.xAxis == GraphXAxis::TimeOfDay)
                driverPointX(point, query.value(fTod), n);
            else if (m_o.xAxis == GraphXAxis::ElapsedTime)
                driverPointX(point, query.value(fElapsed), n);
            else {
                point.x = n;
                point.label = QString::number(n);
            }
            series->points.push_back(point);
        }
        // The loop closes a series only when another driver follows, so the last one is closed
        // here. A car with no rows adds nothing.
        if (series) {
            finishDriver(*series);
            ++SeriesUsed;
        }
        // Releases the result set while keeping the statement prepared, ready for the next car's
        // number to be bound.
        query.finish();
    }

    const GraphBuildContext &m_c;
    const GraphOptions &m_o;
    GraphChart &m_chart;
    double m_unit = 1;
    double m_length = 0;
    bool m_metric = false;
    bool m_speed = false;
    QString m_chartTitle;
    QString m_leftTitle;
    // Empty until the by-driver path first needs it, so the per-car path never creates a query.
    std::optional<QSqlQuery> m_query;
};

} // namespace

void DrawAverageLaptimes(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    AveragePass pass(context, chart);
    pass.run(SeriesUsed);
}

} // namespace vantrel
