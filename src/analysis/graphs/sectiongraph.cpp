/*
 * Charts one chosen track section over the laps of the listed cars, as section times or as average
 * speeds through the section. The constructor resolves the selected text to a section index and
 * length, on which all later steps depend. The run then sets the titles and builds series from the
 * lap list in memory or, by driver, from the section log through one prepared statement. Each
 * series is started, filled and finished before SeriesUsed moves on, because sorting and the axis
 * ends need the complete set of points.
 */
#include "analysis/graphs/sectiongraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "analysis/graphs/laptimegraph.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/tcolor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Keeps references to the context and the chart, and is meant for a single run: the section found
// and the prepared statement belong to that pass.
class SectionGraphPass
{
public:
    SectionGraphPass(const GraphBuildContext &context, GraphChart &chart)
        : m_c(context)
        , m_o(context.options)
        , m_chart(chart)
        , m_alias(context.options.SelectedSection)
    {
        const TSessionInfo &info = context.model.LiveSessionInfo;
        m_timeUnit = std::max(info.TimeUnit, 1);
        m_metric = info.Metric;
        m_speed = m_o.GraphSpeed && info.TrackLength > 0;
        m_section = FindSectionIndexByAlias(context.model, m_alias);
        // The menu names a section without an alias by its name.
        const DynArray<TSectionData> &sections = context.model.TrackData.SectionList;
        // Runs only if the alias lookup found nothing, and stops at the first match, because the
        // condition tests m_section. Sections that have an alias are not matched by their name
        // here.
        for (int32_t i = 0; m_section < 0 && !m_alias.isEmpty() && i < sections.length(); ++i) {
            if (sections[i].Alias.isEmpty() && sections[i].Name == m_alias)
                m_section = i;
        }
        // If no section matched, the index stays -1 and the length 0, and the drawing methods test
        // the index before using it.
        if (m_section >= 0)
            m_sectionLength = context.model.TrackData.SectionList[m_section].Length;
    }

    // With no section selected it resets SeriesUsed to 0. A selection that matches no section
    // still gets titles, but no points.
    void run(int32_t &SeriesUsed)
    {
        if (m_alias.isEmpty()) {
            // Nothing is drawn until a section is chosen: the titles of the graph before go too.
            m_chart.axes.chartTitle = u"Section Analysis - please select section"_s;
            m_chart.axes.subTitle.clear();
            m_chart.axes.leftTitle.clear();
            m_chart.axes.bottomTitle.clear();
            SeriesUsed = 0;
            return;
        }
        titles();
        KeepSeriesOfKind(m_chart, GraphSeriesKind::Line, SeriesUsed);
        for (const TCompetitorInfo &car : GraphListedCars(m_c.model, m_c.cars)) {
            if (m_o.ByDriver)
                drawByDriver(car, SeriesUsed);
            else
                drawCar(car, SeriesUsed);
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
        if (!m_o.GraphSpeed) {
            a.chartTitle = m_alias + u" Section Times (s)"_s;
            a.leftTitle = u"Section Time (s)"_s;
        } else if (!m_metric) {
            a.chartTitle = m_alias + u" Section Speed (mph)"_s;
            a.leftTitle = u"Section Average Speed (mph)"_s;
        } else {
            a.chartTitle = m_alias + u" Section Speed (Kph)"_s;
            a.leftTitle = u"Section Average Speed (Kph)"_s;
        }
        a.bottomTitle = m_o.xAxis == GraphXAxis::TimeOfDay ? u"TOD"_s
            : m_o.xAxis == GraphXAxis::ElapsedTime         ? u"ElapsedTime"_s
                                                           : u"Lap"_s;
        // Sorted points stand at their rank, so the bottom axis must not format them as clock
        // times even if a time axis is chosen.
        const bool dateTime = timeAxis() && !m_o.SortByTimes;
        a.bottomDateTime = dateTime;
        a.bottomLabelAngle = dateTime ? 45 : 0;
        a.bottomIncrement = 1;
        if (m_o.SortByTimes)
            a.chartTitle += u" (Sorted)"_s;
    }

    // LapSpeed works for a section too when given the section's length: half a mile in 12000 ms is
    // 150 mph.
    double yOf(double sectionTime) const
    {
        if (m_speed)
            return LapSpeed(m_sectionLength, sectionTime, m_timeUnit, m_metric);
        return sectionTime / 1000.0 / m_timeUnit;
    }

    // Both limits are included. They are ignored when the left axis scales itself or when values
    // outside it are wanted.
    bool inRange(double y) const
    {
        return m_o.IncludeOutOfRange || m_o.leftAxisAutomatic
            || (m_o.leftAxisMin <= y && y <= m_o.leftAxisMax);
    }

    // The x value is a fraction of a day: 21600000 at one unit per millisecond gives 0.25, or six
    // hours. The caller chooses the label format, which differs between the two sources.
    void timePoint(GraphPoint &point, double time, bool compact, int32_t decimals) const
    {
        point.x = time / MillisecondsPerDay / m_timeUnit;
        point.label = SecondsToTimeText(time / 1000.0 / m_timeUnit, compact, decimals);
    }

    // The series is taken at position SeriesUsed, which the caller advances after finish().
    GraphSeries &startSeries(int32_t SeriesUsed, const TCompetitorInfo &car, const QString &title)
    {
        const GraphSeriesDefaults defaults = GraphDefaultsOf(m_o);
        GraphSeries &series
            = UseCarSeries(m_chart, SeriesUsed, GraphSeriesKind::Line, m_c.model, car, defaults);
        series.title = title;
        series.lineVisible = true;
        return series;
    }

    // Must follow the last point of the series, since sorting replaces the x values of all its
    // points.
    void finish(GraphSeries &series)
    {
        GraphAxes &a = m_chart.axes;
        if (!m_o.SortByTimes) {
            // Elapsed times are times of the clock as much as times of day are.
            series.dateTimeX = timeAxis();
            if (!m_o.LockScale) {
                a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
                a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
            }
            return;
        }
        series.dateTimeX = false;
        // Puts the best value first, which is the highest speed or the shortest time; the stable
        // sort keeps ties in the order they were added.
        const bool descending = m_speed;
        std::stable_sort(series.points.begin(), series.points.end(),
            [descending](const GraphPoint &l, const GraphPoint &r) {
                return descending ? l.y > r.y : l.y < r.y;
            });
        // Ranks count from 0. The labels are left alone and still name the lap or time of each
        // point.
        for (size_t i = 0; i < series.points.size(); ++i)
            series.points[i].x = double(i);
        // MaxLapsToGraph sets only the width of the sorted axis here; it does not limit how many
        // laps are added.
        if (m_o.MaxLaps) {
            a.bottomMin = {GraphAxisEnd::Mode::Fixed, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Fixed, double(m_o.MaxLapsToGraph)};
        } else if (!m_o.LockScale) {
            a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
        }
    }

    // Goes from the oldest lap to the newest. A car without any usable lap still takes a series,
    // left empty.
    void drawCar(const TCompetitorInfo &car, int32_t &SeriesUsed)
    {
        GraphSeries &series = startSeries(SeriesUsed, car, CarSeriesTitle(car, m_o));
        const TLapTimesArray &laps = car.LapList;
        const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
        // The test of m_section keeps an unresolved section from being used as an index. The last
        // lap is bounded by the list too, and an empty list gives -1.
        for (int64_t n = 1; m_section >= 0 && n <= last; ++n) {
            const TLapTimes &lap = laps[n];
            // A lap without a lap time is left out even if it has a time for this section.
            if (lap.LapTime <= 0)
                continue;
            if (m_o.ExcludeTow && lap.GapOnTrack <= m_c.model.TowThreshold)
                continue;
            // A lap can hold fewer section times than the track has sections, so the index is
            // checked for each lap.
            if (m_section >= lap.SectionTimes.length())
                continue;
            const int32_t sectionTime = lap.SectionTimes[m_section].SectionTime;
            if (sectionTime <= 0)
                continue;
            GraphPoint point;
            point.color = LapMarkColor(lap, m_o, series);
            point.y = yOf(double(sectionTime));
            if (!inRange(point.y))
                continue;
            if (m_o.xAxis == GraphXAxis::TimeOfDay)
                timePoint(point, double(lap.TOD), false, 3);
            else if (m_o.xAxis == GraphXAxis::ElapsedTime)
                timePoint(point, double(lap.ElapsedTime), false, 3);
            else {
                point.x = double(n);
                point.label = QString::number(n);
            }
            series.points.push_back(point);
        }
        finish(series);
        ++SeriesUsed;
    }

    // The statement is built on the first call and returned again for later cars, which only bind
    // new values. A failed preparation throws.
    QSqlQuery &prepareQuery()
    {
        if (m_query)
            return *m_query;
        m_query.emplace(m_c.database);
        // The car number and the alias are bound: nothing read from the feed or the track can
        // change what the statement selects.
        if (!m_query->prepare(u"SELECT * FROM \"SectionLog\" WHERE (\"Number\" = ?) AND "
                              "(\"Driver\" <> ?) AND (\"Section\" = ?) AND (\"SectionTime\" > 0) "
                              "ORDER BY \"Number\", \"Driver\", \"Lap\""_s))
            throw std::runtime_error(m_query->lastError().text().toStdString());
        return *m_query;
    }

    // Returns without using a series if the section is unknown or the database is not open. The
    // rows come sorted by driver and lap, so a change of name marks the start of the next series.
    void drawByDriver(const TCompetitorInfo &car, int32_t &SeriesUsed)
    {
        if (m_section < 0 || !m_c.database.isValid() || !m_c.database.isOpen())
            return;
        QSqlQuery &query = prepareQuery();
        // The values are bound by position and must keep the order of the placeholders: number,
        // driver, section. After each execution the binding starts at the first placeholder again.
        query.addBindValue(car.Number);
        query.addBindValue(u""_s); // an empty text, not NULL: "<> NULL" would match no row
        query.addBindValue(m_alias);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        // Positions are looked up by name because the statement selects all columns and fixes no
        // order of its own.
        const QSqlRecord record = query.record();
        const int fDriver = record.indexOf(u"Driver"_s);
        const int fLap = record.indexOf(u"Lap"_s);
        const int fSectionTime = record.indexOf(u"SectionTime"_s);
        const int fElapsed = record.indexOf(u"ElapsedTime"_s);
        const int fTod = record.indexOf(u"TOD"_s);
        const int fTrack = record.indexOf(u"TrackStatus"_s);
        const int fStatus = record.indexOf(u"LapStatus"_s);
        const int fGap = record.indexOf(u"GapOnTrack"_s);
        GraphSeries *series = nullptr;
        QString driver;
        while (query.next()) {
            const QString rowDriver = query.value(fDriver).toString();
            // The finished series is counted before the next one is taken, or both would use the
            // same position.
            if (!series || rowDriver != driver) {
                if (series) {
                    finish(*series);
                    ++SeriesUsed;
                }
                driver = rowDriver;
                QString title = car.Number + u"-"_s + driver;
                if (m_o.Make)
                    title += u"-"_s + car.Make;
                series = &startSeries(SeriesUsed, car, title);
            }
            const QVariant timeValue = query.value(fSectionTime);
            if (timeValue.isNull() || timeValue.toString().isEmpty())
                continue;
            const double sectionTime = timeValue.toDouble();
            // Repeats the condition of the statement after the conversion, because text that is
            // not a number becomes 0.
            if (sectionTime <= 0)
                continue;
            if (m_o.ExcludeTow && query.value(fGap).toLongLong() <= m_c.model.TowThreshold)
                continue;
            GraphPoint point;
            point.color = series->color;
            if (m_o.YellowLaps && query.value(fTrack).toString() == u"Y"_s)
                point.color = Colors::Yellow;
            // Tested after the yellow flag, so a pit lap under yellow is red.
            if (m_o.PitStops && query.value(fStatus).toString() == u"P"_s)
                point.color = Colors::Red;
            point.y = yOf(sectionTime);
            if (!inRange(point.y))
                continue;
            const QString tod = query.value(fTod).toString();
            const QString elapsed = query.value(fElapsed).toString();
            // Only speeds in mph get the long label with three decimals; times and metric speeds
            // get the compact one.
            const bool mph = m_speed && !m_metric;
            const bool useTod = m_o.xAxis == GraphXAxis::TimeOfDay && (m_speed || !tod.isEmpty());
            const bool useElapsed
                = m_o.xAxis == GraphXAxis::ElapsedTime && (m_speed || !elapsed.isEmpty());
            if (useTod)
                timePoint(point, tod.toDouble(), !mph, mph ? 3 : 0);
            else if (useElapsed)
                timePoint(point, elapsed.toDouble(), !mph, mph ? 3 : 0);
            else {
                const int64_t lap = query.value(fLap).toLongLong();
                point.x = double(lap);
                point.label = QString::number(lap);
            }
            series->points.push_back(point);
        }
        // Releases the result set, so the shared statement is ready to run for the next car.
        query.finish();
        // The loop finishes a series only when another driver follows, so the last one is finished
        // here. Without any rows there is none.
        if (series) {
            finish(*series);
            ++SeriesUsed;
        }
    }

    const GraphBuildContext &m_c;
    const GraphOptions &m_o;
    GraphChart &m_chart;
    // The selected text, which is an alias or the name of a section without one. It starts the
    // chart title and is the value matched in the log.
    QString m_alias;
    // Time units per millisecond, at least 1 because it is used as a divisor.
    int32_t m_timeUnit = 1;
    bool m_metric = false;
    bool m_speed = false; // "Graph Speed" and a track length
    // Index into the track's section list and also into the section times of a lap; -1 if the
    // selection matches no section.
    int32_t m_section = -1;
    double m_sectionLength = 0; // miles
    std::optional<QSqlQuery> m_query; // one statement for the whole pass, prepared on first use
};

} // namespace

// A new pass for each call looks the section up again, so a changed track or selection takes
// effect with the next drawing.
void DrawSectionAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    SectionGraphPass pass(context, chart);
    pass.run(SeriesUsed);
}

} // namespace vantrel
