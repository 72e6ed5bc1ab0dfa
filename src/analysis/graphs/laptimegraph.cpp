/*
 * Turns the timed laps of the listed cars into line series of lap times or lap speeds, with
 * matching titles and a bottom axis in laps, clock time or rank. A pass object reads its scale
 * factors once, sets the titles, and then takes the cars one by one, either from the lap list in
 * memory or, by driver, from the session log. Either way a series is started, filled with the
 * points that pass the filters, and finished, and only then does SeriesUsed advance. Finishing
 * comes last because sorting replaces the x values and the axis ends depend on the options.
 */
#include "analysis/graphs/laptimegraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Factors read once from the session, so that all points of a pass are scaled alike.
struct LapTimeScale
{
    // Held as a double and used as a divisor: with 10 units per millisecond, a lap time of 605000
    // is 605000 / 1000 / 10 = 60.5 seconds.
    double timeUnit = 1; // time units per millisecond, at least 1
    double trackLength = 0;
    bool metric = false;
    bool speed = false; // "Graph Speed" and a track length
    // StartTime / 1000. finish() subtracts it from the ends of the time range to place them on the
    // elapsed time axis.
    double startSeconds = 0;
};

// Holds references to the context, its options and the chart, so it must not outlive the call that
// creates it.
class LapTimePass
{
public:
    LapTimePass(const GraphBuildContext &context, GraphChart &chart)
        : m_c(context)
        , m_o(context.options)
        , m_chart(chart)
    {
        const TSessionInfo &info = context.model.LiveSessionInfo;
        // A unit of zero or less becomes 1, because later steps divide by it.
        m_s.timeUnit = std::max(info.TimeUnit, 1);
        m_s.trackLength = info.TrackLength;
        m_s.metric = info.Metric;
        // Without a track length no speed can be worked out, so the values then stay times in
        // seconds.
        m_s.speed = m_o.GraphSpeed && info.TrackLength > 0;
        m_s.startSeconds = info.StartTime / 1000.0;
        m_defaults = {m_o.GraphLineWidth, m_o.GraphPointSize, m_o.UseCarNumberImages};
    }

    void titles()
    {
        GraphAxes &a = m_chart.axes;
        if (!m_o.GraphSpeed) {
            a.chartTitle = u"Lap Times (s)"_s;
            a.leftTitle = u"Lap Time (s)"_s;
        } else {
            a.chartTitle = m_s.metric ? u"Lap Speed (Kph)"_s : u"Lap Speed (mph)"_s;
            a.leftTitle = a.chartTitle;
        }
        if (timeAxis()) {
            a.bottomTitle
                = m_o.xAxis == GraphXAxis::TimeOfDay ? u"Time Of Day"_s : u"Elapsed Time"_s;
            a.bottomDateTime = true;
            a.bottomLabelAngle = 45;
            // Date-time axes count in days, so 1/288 of a day is a step of five minutes.
            a.bottomIncrement = 1.0 / 288;
        } else {
            a.bottomTitle = u"Lap"_s;
            a.bottomDateTime = false;
            a.bottomLabelAngle = 0;
            a.bottomIncrement = 1;
        }
        // Runs after the axis choice above and overrides it: sorted points stand at their rank,
        // which must not be shown as a clock time.
        if (m_o.SortByTimes) {
            a.chartTitle += u" (Sorted)"_s;
            a.bottomDateTime = false;
            a.bottomLabelAngle = 0;
        }
    }

    bool timeAxis() const
    {
        return m_o.xAxis == GraphXAxis::TimeOfDay || m_o.xAxis == GraphXAxis::ElapsedTime;
    }

    // Takes the position by value and does not advance it; the caller raises SeriesUsed once the
    // series is finished.
    GraphSeries &startSeries(int32_t SeriesUsed, const TCompetitorInfo &car, const QString &title)
    {
        GraphSeries &series
            = UseCarSeries(m_chart, SeriesUsed, GraphSeriesKind::Line, m_c.model, car, m_defaults);
        series.title = title;
        series.lineVisible = true;
        return series;
    }

    // The result is in the unit of the left axis, so inRange() can compare it directly with the
    // axis limits.
    double yOf(double lapTime) const
    {
        if (m_s.speed)
            return LapSpeed(m_s.trackLength, lapTime, int32_t(m_s.timeUnit), m_s.metric);
        return lapTime / 1000.0 / m_s.timeUnit;
    }

    // Both limits belong to the range. They count only when the left axis is fixed and values
    // outside it are not asked for.
    bool inRange(double y) const
    {
        return m_o.IncludeOutOfRange || m_o.leftAxisAutomatic
            || (m_o.leftAxisMin <= y && y <= m_o.leftAxisMax);
    }

    // A time on the time axis and its label.
    void timePoint(GraphPoint &point, double time, bool speedLabel) const
    {
        // A fraction of a day: with one unit per millisecond, 43200000 gives 0.5, which is noon on
        // the time of day axis.
        point.x = time / MillisecondsPerDay / m_s.timeUnit;
        const double seconds = time / 1000.0 / m_s.timeUnit;
        // Speeds in mph get the long label with three decimals, while times and metric speeds get
        // the compact one without decimals.
        const bool mph = speedLabel && !m_s.metric;
        point.label = SecondsToTimeText(seconds, !mph, mph ? 3 : 0);
    }

    // Call it once per series, after its last point. The bottom axis is shared by all series, so
    // withRange lets a caller with several series leave the fixed time range to the last one.
    void finish(GraphSeries &series, bool withRange)
    {
        GraphAxes &a = m_chart.axes;
        if (!m_o.SortByTimes) {
            // A time range counts as set when either end is above zero. Only without one, and with
            // the scale unlocked, do both ends go back to automatic.
            if (!m_o.LockScale && m_o.TimeRangeMin <= 0 && m_o.TimeRangeMax <= 0) {
                a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
                a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
            }
            series.dateTimeX = timeAxis();
            const bool rangeSet = m_o.TimeRangeMin > 0 || m_o.TimeRangeMax > 0;
            // A set range is applied even when the scale is locked. On the time of day axis an end
            // that is not set becomes automatic.
            if (withRange && rangeSet && m_o.xAxis == GraphXAxis::TimeOfDay) {
                a.bottomMin = end(m_o.TimeRangeMin, m_o.TimeRangeMin / SecondsPerDay);
                a.bottomMax = end(m_o.TimeRangeMax, m_o.TimeRangeMax / SecondsPerDay);
            } else if (withRange && rangeSet && m_o.xAxis == GraphXAxis::ElapsedTime) {
                // Here an end that is not set keeps its present state. The range is given in clock
                // seconds, so the session start comes off: with a start at 36000 and a minimum at
                // 39600 the axis begins at 3600 / 86400 of a day, one hour into the session.
                if (m_o.TimeRangeMin > 0)
                    a.bottomMin = {GraphAxisEnd::Mode::Fixed,
                        std::abs(m_o.TimeRangeMin - m_s.startSeconds) / SecondsPerDay};
                if (m_o.TimeRangeMax > 0)
                    a.bottomMax = {GraphAxisEnd::Mode::Fixed,
                        std::abs(m_o.TimeRangeMax - m_s.startSeconds) / SecondsPerDay};
            }
            return;
        }
        series.dateTimeX = false;
        // The best lap comes first in both modes: the highest speed or the shortest time.
        const bool descending = m_s.speed;
        // A stable sort keeps equal laps in the order in which they were added.
        std::stable_sort(series.points.begin(), series.points.end(),
            [descending](const GraphPoint &l, const GraphPoint &r) {
                return descending ? l.y > r.y : l.y < r.y;
            });
        // The rank, counted from 0, replaces the lap or time as x. The label keeps the original
        // lap or time, so a sorted point can still be identified.
        for (size_t i = 0; i < series.points.size(); ++i)
            series.points[i].x = double(i);
        // The axis gets the full width of the lap limit even if fewer points were charted.
        if (m_o.MaxLaps) {
            a.bottomMin = {GraphAxisEnd::Mode::Fixed, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Fixed, double(m_o.MaxLapsToGraph)};
        } else if (!m_o.LockScale) {
            a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
        }
    }

    // Picks the mode by the seconds but stores the days, so zero or a negative value means an
    // automatic end.
    static GraphAxisEnd end(double seconds, double days)
    {
        return seconds > 0 ? GraphAxisEnd {GraphAxisEnd::Mode::Fixed, days}
                           : GraphAxisEnd {GraphAxisEnd::Mode::Auto, 0};
    }

    // Walks the lap list from the newest lap back, so that a lap limit keeps the latest laps. A
    // car without usable laps still takes up a series, which stays empty.
    void drawCar(const TCompetitorInfo &car, int32_t &SeriesUsed)
    {
        QString title = car.Number;
        if (m_o.DriverName)
            title += u"-"_s + car.LastName;
        if (m_o.Make)
            title += u"-"_s + car.Make;
        GraphSeries &series = startSeries(SeriesUsed, car, title);
        const TLapTimesArray &laps = car.LapList;
        // Laps may be larger than what the list holds, so the smaller bound wins. An empty list
        // gives -1 and the loop does not run.
        const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
        int32_t visited = 0;
        // Lap 0 is not charted, but it must exist as the predecessor of lap 1 for the push-to-pass
        // comparison below.
        for (int64_t n = last; n >= 1; --n) {
            // A limit of 0 means no limit, and a negative one charts no laps.
            if (m_o.MaxLapsToGraph < 0 || (m_o.MaxLapsToGraph > 0 && visited >= m_o.MaxLapsToGraph))
                break;
            const TLapTimes &lap = laps[n];
            if (lap.LapTime <= 0)
                continue;
            // Counted before the tow and range filters, so the limit applies to timed laps and not
            // to points: with a limit of 3 and one towed lap among the latest three, two points
            // appear.
            ++visited;
            TColor color = series.color;
            if (m_o.YellowLaps && lap.TrackStatus.startsWith(u'Y'))
                color = Colors::Yellow;
            // The later test wins, so a pit lap under yellow is red.
            if (m_o.PitStops && lap.LapStatus == u"P"_s)
                color = Colors::Red;
            if (m_o.P2PLaps) {
                // A fall of the remaining push-to-pass from 60 to 52 marks the lap, over yellow
                // and red. A rise or no change leaves the color as it was.
                if (laps[n - 1].PushToPass - lap.PushToPass >= 1)
                    color = Colors::Lime;
            } else if (m_o.TireType) {
                series.colorEachPoint = false;
                // Replaces any yellow or red mark. A type holding both letters counts as "A",
                // because that is tested first.
                color = lap.TireType.contains(u'A') ? m_o.AlternateTireColor
                    : lap.TireType.contains(u'W')   ? Colors::Aqua
                                                    : Colors::Black;
            }
            if (m_o.ExcludeTow && lap.GapOnTrack <= m_c.model.TowThreshold)
                continue;
            const double y = yOf(double(lap.LapTime));
            if (!inRange(y))
                continue;
            GraphPoint point;
            point.y = y;
            point.color = color;
            if (m_o.xAxis == GraphXAxis::TimeOfDay)
                timePoint(point, double(lap.TOD), m_s.speed);
            else if (m_o.xAxis == GraphXAxis::ElapsedTime)
                timePoint(point, double(lap.ElapsedTime), m_s.speed);
            else {
                point.x = double(n);
                point.label = QString::number(n);
            }
            series.points.push_back(point);
        }
        finish(series, true);
        ++SeriesUsed;
    }

    // Needs an open database; without one the car gets no series and SeriesUsed stays as it is.
    // The rows arrive grouped by driver with the newest lap first, so one loop can build the
    // series one after the other.
    void drawByDriver(const TCompetitorInfo &car, int32_t &SeriesUsed)
    {
        if (!m_c.database.isValid() || !m_c.database.isOpen())
            return;
        QSqlQuery query(m_c.database);
        // The car number is bound: a crafted number reads no other car's rows.
        query.prepare(u"SELECT * FROM \"SessionLog\" WHERE (\"Number\" = ?) AND (\"Driver\" <> ?) "
                      "AND (\"LapTime\" > 0) ORDER BY \"Number\", \"Driver\", \"Laps\" DESC"_s);
        query.addBindValue(car.Number);
        query.addBindValue(u""_s); // an empty text, not NULL: "<> NULL" would match no row
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        // The statement selects all columns, so their positions are looked up by name, once for
        // all rows.
        const QSqlRecord record = query.record();
        const int fDriver = record.indexOf(u"Driver"_s);
        const int fLaps = record.indexOf(u"Laps"_s);
        const int fLapTime = record.indexOf(u"LapTime"_s);
        const int fElapsed = record.indexOf(u"ElapsedTime"_s);
        const int fTod = record.indexOf(u"TOD"_s);
        const int fTrack = record.indexOf(u"TrackStatus"_s);
        const int fStatus = record.indexOf(u"LapStatus"_s);
        const int fGap = record.indexOf(u"GapOnTrack"_s);
        GraphSeries *series = nullptr;
        QString driver;
        int32_t counted = 0;
        while (query.next()) {
            const QString rowDriver = query.value(fDriver).toString();
            // A new name ends the group. The finished series is counted before the next one is
            // started, since SeriesUsed is the position the next one takes.
            if (!series || rowDriver != driver) {
                if (series) {
                    finish(*series, false);
                    ++SeriesUsed;
                }
                driver = rowDriver;
                // The lap limit applies to each driver separately.
                counted = 0;
                QString title = car.Number + u"-"_s + driver;
                if (m_o.Make)
                    title += u"-"_s + car.Make;
                series = &startSeries(SeriesUsed, car, title);
            }
            const QVariant lapTimeValue = query.value(fLapTime);
            // Skips and does not break, because the rows of the next driver may still follow. Zero
            // and negative limits restrict nothing here.
            if (m_o.MaxLapsToGraph > 0 && counted >= m_o.MaxLapsToGraph)
                continue;
            if (lapTimeValue.isNull() || lapTimeValue.toString().isEmpty())
                continue;
            const double lapTime = lapTimeValue.toDouble();
            // Checked again after the conversion, because text that is not a number converts to 0.
            if (lapTime <= 0)
                continue;
            ++counted;
            if (m_o.ExcludeTow && query.value(fGap).toLongLong() <= m_c.model.TowThreshold)
                continue;
            GraphPoint point;
            point.color = series->color;
            if (m_o.YellowLaps && query.value(fTrack).toString() == u"Y"_s)
                point.color = Colors::Yellow;
            if (m_o.PitStops && query.value(fStatus).toString() == u"P"_s)
                point.color = Colors::Red;
            point.y = yOf(lapTime);
            if (!inRange(point.y))
                continue;
            const QString tod = query.value(fTod).toString();
            const QString elapsed = query.value(fElapsed).toString();
            const bool useTod = m_o.xAxis == GraphXAxis::TimeOfDay && (m_s.speed || !tod.isEmpty());
            const bool useElapsed
                = m_o.xAxis == GraphXAxis::ElapsedTime && (m_s.speed || !elapsed.isEmpty());
            if (useTod)
                timePoint(point, tod.toDouble(), m_s.speed);
            else if (useElapsed)
                timePoint(point, elapsed.toDouble(), m_s.speed);
            else {
                const int64_t laps = query.value(fLaps).toLongLong();
                point.x = double(laps);
                point.label = QString::number(laps);
            }
            series->points.push_back(point);
        }
        if (series) {
            // The last series applies the time range for the whole chart; the earlier ones were
            // finished without it.
            finish(*series, true);
            ++SeriesUsed;
        }
    }

    // The titles come first because they set up the axes that finish() later adjusts for each
    // series.
    void run(int32_t &SeriesUsed)
    {
        titles();
        // Only line series stay: another kind at a position is replaced when reused.
        KeepSeriesOfKind(m_chart, GraphSeriesKind::Line, SeriesUsed);
        for (const TCompetitorInfo &car : GraphListedCars(m_c.model, m_c.cars)) {
            if (m_o.ByDriver)
                drawByDriver(car, SeriesUsed);
            else
                drawCar(car, SeriesUsed);
        }
    }

private:
    const GraphBuildContext &m_c;
    const GraphOptions &m_o;
    GraphChart &m_chart;
    LapTimeScale m_s;
    GraphSeriesDefaults m_defaults;
};

} // namespace

// Multiplying by the time unit undoes the scale of lapTime: 2.5 miles in 60000 units at one unit
// per millisecond is 2.5 / 60000 * 3600000 = 150 mph. The same holds for a part of the track when
// its own length and time are passed.
double LapSpeed(double trackLengthMiles, double lapTime, int32_t timeUnit, bool metric)
{
    // Avoids a division by zero; a lap without a time has speed 0.
    if (lapTime <= 0)
        return 0;
    const double length = metric ? trackLengthMiles * KmPerMile : trackLengthMiles;
    return length / lapTime * MsPerHour * std::max(timeUnit, 1);
}

void DrawLapTimeAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    LapTimePass pass(context, chart);
    pass.run(SeriesUsed);
}

} // namespace vantrel
