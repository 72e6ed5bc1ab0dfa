/*
 * Reads weather readings from a database and lays the checked values over a chart as lines against
 * the time of day. DrawWeatherCurves fetches the readings once through ReadSessionWeather and
 * hands them to one small function per curve, which pairs them with a constant WeatherMember and
 * calls drawWeatherMember. SeriesUsed runs through these calls as the next free place in
 * chart.series and moves on with each curve drawn. Only when the curves are in place does a last
 * loop give them one common colour.
 */
#include "analysis/graphs/weathergraph.h"

#include "feed/sessionrecords.h"
#include "model/sessionmodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// What sets one curve apart from another, so that a single routine can draw them all: value points
// at the field of WeatherReading to plot, and factor scales it for display.
struct WeatherMember
{
    bool right;
    const char16_t *mark;
    const char16_t *title;
    double WeatherReading::*value;
    double factor;
};

constexpr WeatherMember WeatherAmbient {
    false, u"(Ambient Temperature)", u"Ambient Temp", &WeatherReading::AmbientTemp, 1};
constexpr WeatherMember WeatherTrack {
    false, u"(Track Temperature)", u"Track Temp", &WeatherReading::TrackTemp, 1};
constexpr WeatherMember WeatherPressure {
    true, u"(Atmospheric Pressure)", u"Barometric Pressure", &WeatherReading::Pressure, 1};
// The stored fraction times 100 gives per cent, so 0.45 is drawn at 45.
constexpr WeatherMember WeatherHumidity {
    true, u"(Humidity %)", u"Humidity", &WeatherReading::Humidity, 100};
constexpr WeatherMember WeatherWind {
    true, u"(Wind Speed)", u"Wind Speed", &WeatherReading::WindSpeed, 1};

// Every mark once, however often the redraw runs; marks of several members add up.
void weatherMarkAxis(QString &title, const QString &mark)
{
    // A title "Time (Humidity %)" stays as it is on the next redraw, since the mark is found in
    // it. An empty title becomes the mark alone, trimmed of the leading blank.
    if (!title.contains(mark))
        title = (title + u' ' + mark).trimmed();
}

void drawWeatherMember(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed, const WeatherMember &member)
{
    GraphAxes &axes = chart.axes;
    const QString mark = QString::fromUtf16(member.mark);
    weatherMarkAxis(member.right ? axes.rightTitle : axes.leftTitle, mark);
    if (member.value == &WeatherReading::TrackTemp)
        axes.rightTitle = u"Weather"_s;
    if (!readings)
        return; // no table: no series, the redraw trims what was there
    const GraphOptions &o = context.options;
    const size_t at = size_t(std::max(SeriesUsed, 0));
    // Fills a list that is too short with empty series up to the place, so that the index below is
    // valid.
    if (at > chart.series.size())
        chart.series.resize(at);
    // A line series at the place is reused; anything else gives way to a new one.
    if (at == chart.series.size() || chart.series[at].kind != GraphSeriesKind::Line) {
        GraphSeries fresh;
        fresh.id = chart.nextId++;
        if (at == chart.series.size())
            chart.series.push_back(std::move(fresh));
        else
            chart.series[at] = std::move(fresh);
    }
    GraphSeries &series = chart.series[at];
    // A reused series still carries the looks of whatever it showed before, so they are set again
    // and the old points are cleared.
    series.kind = GraphSeriesKind::Line;
    series.number.clear();
    series.pointer = PointerStyleFor(SeriesUsed);
    series.pointSize = o.GraphPointSize;
    series.pointsVisible = false;
    series.rightAxis = member.right;
    series.colorEachPoint = false;
    series.penWidth = o.GraphLineWidth;
    series.transparent = o.GraphLineWidth <= 0;
    const DynArray<int32_t> &palette = context.model.CarColorPalette;
    // With 8 colours, place 10 takes entry 10 % 8 = 2. An empty palette leaves the colour as it is
    // and must not reach the modulo, which would divide by zero.
    if (palette.length() > 0)
        series.color = palette[int64_t(std::max(SeriesUsed, 0)) % palette.length()];
    series.title = QString::fromUtf16(member.title);
    series.lineVisible = true;
    series.points.clear();
    series.points.reserve(readings->size());
    for (const WeatherReading &reading : *readings) {
        GraphPoint point;
        // Its time of day, beside the laps, not its date tens of thousands of days away.
        point.x = reading.TOD - std::floor(reading.TOD);
        point.y = reading.*member.value * member.factor;
        point.label = LongTimeText(reading.TOD);
        point.color = series.color;
        series.points.push_back(point);
    }
    series.dateTimeX = true;
    ++SeriesUsed;
}

} // namespace

WeatherReadings ReadSessionWeather(const QSqlDatabase &weatherDatabase, const TSessionInfo &session)
{
    // Tested before the query, so that a missing table is an ordinary case without weather and
    // does not end in the throw below.
    if (!weatherDatabase.isValid() || !weatherDatabase.isOpen()
        || !weatherDatabase.tables().contains(u"Weather"_s))
        return std::nullopt;
    QSqlQuery query(weatherDatabase);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT \"TOD\", \"AmbientTemp\", \"TrackTemp\", \"Pressure\", \"Humidity\", "
                    "\"WindSpeed\" FROM \"Weather\" ORDER BY \"TOD\""_s))
        throw std::runtime_error(query.lastError().text().toStdString());
    const double start = session.StartDateTime;
    // Before the first heartbeat of the session its end is not known yet.
    const double end = session.TimeOfDay >= start ? session.TimeOfDay : 0;
    std::vector<WeatherReading> readings;
    while (query.next()) {
        WeatherReading r;
        r.TOD = query.value(0).toDouble();
        // A start of 0 turns the filter off, and an end of 0 leaves it open upwards. With a start
        // of 45000.5 and a heartbeat at 45000.75, a reading at 45000.6 stays and one at 45000.8 is
        // dropped.
        if (start > 0 && (r.TOD < start || (end > 0 && r.TOD > end)))
            continue;
        r.AmbientTemp = query.value(1).toDouble();
        r.TrackTemp = query.value(2).toDouble();
        r.Pressure = query.value(3).toDouble();
        r.Humidity = query.value(4).toDouble();
        r.WindSpeed = query.value(5).toDouble();
        readings.push_back(r);
    }
    return readings;
}

void DrawAmbientTemp(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed)
{
    drawWeatherMember(context, readings, chart, SeriesUsed, WeatherAmbient);
}

void DrawTrackTemp(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed)
{
    drawWeatherMember(context, readings, chart, SeriesUsed, WeatherTrack);
}

void DrawPressure(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed)
{
    drawWeatherMember(context, readings, chart, SeriesUsed, WeatherPressure);
}

void DrawHumidity(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed)
{
    drawWeatherMember(context, readings, chart, SeriesUsed, WeatherHumidity);
}

void DrawWindSpeed(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed)
{
    drawWeatherMember(context, readings, chart, SeriesUsed, WeatherWind);
}

void DrawWeatherCurves(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const GraphOptions &o = context.options;
    if (!(o.AmbientTemp || o.TrackTemp || o.Pressure || o.WindSpeed || o.Humidity))
        return;
    // Reached only with a curve checked, so an unchecked menu costs no query. A failed query
    // throws from here, before the chart is changed.
    const WeatherReadings readings
        = ReadSessionWeather(context.weatherDatabase, context.model.LiveSessionInfo);
    const int32_t first = SeriesUsed;
    // SeriesUsed is captured by reference, so each curve drawn moves the next one a place further.
    const auto member = [&](bool on, auto draw) {
        if (on)
            draw(context, readings, chart, SeriesUsed);
    };
    member(o.AmbientTemp, &DrawAmbientTemp);
    member(o.TrackTemp, &DrawTrackTemp);
    member(o.Pressure, &DrawPressure);
    member(o.WindSpeed, &DrawWindSpeed);
    member(o.Humidity, &DrawHumidity);
    // One palette entry serves every curve of a redraw.
    const DynArray<int32_t> &palette = context.model.CarColorPalette;
    if (palette.length() == 0)
        return;
    const TColor color = palette[int64_t(first) % palette.length()];
    // Covers just the places this call filled: without readings SeriesUsed still equals first and
    // nothing is recoloured. The points carry their own copy of the colour and have to follow the
    // series.
    for (size_t i = size_t(first); i < size_t(SeriesUsed) && i < chart.series.size(); ++i) {
        chart.series[i].color = color;
        for (GraphPoint &point : chart.series[i].points)
            point.color = color;
    }
}

} // namespace vantrel
