#pragma once

#include "analysis/graphs/graphrefresh.h"

#include <optional>
#include <vector>

namespace vantrel {

struct TSessionInfo;

// The weather curves laid over a graph against the time of day: ambient and track temperature
// on the left axis, barometric pressure, wind speed and humidity (in per cent) on the right,
// one line each from the weather database's readings of the current session. Under InputLock
// on the main thread; reads only.

struct WeatherReading
{
    double TOD = 0; // date-time, days
    double AmbientTemp = 0;
    double TrackTemp = 0;
    double Pressure = 0;
    double Humidity = 0; // a fraction
    double WindSpeed = 0;
};

// The readings of one refresh, in time order; none without a weather table.
using WeatherReadings = std::optional<std::vector<WeatherReading>>;

// The Weather table collects every session: a reading belongs to this one when it lies from
// the session's start date-time to its latest heartbeat (every reading while the start is not
// known). No table (database closed or not yet made): nullopt. A failed query throws.
WeatherReadings ReadSessionWeather(
    const QSqlDatabase &weatherDatabase, const TSessionInfo &session);

// The members of the family, each filling the series at SeriesUsed when there are readings.
void DrawAmbientTemp(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed);
void DrawTrackTemp(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed);
void DrawPressure(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed);
void DrawHumidity(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed);
void DrawWindSpeed(const GraphBuildContext &context, const WeatherReadings &readings,
    GraphChart &chart, int32_t &SeriesUsed);

// The checked curves in the redraw's order (ambient, track, pressure, wind speed, humidity),
// the readings read once for all of them. "Wind Direction" has no curve.
void DrawWeatherCurves(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

} // namespace vantrel
