#pragma once

#include "model/sessioninfo.h"
#include "model/trackdata.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class TTimeGear;

// The weather record ($W): the weather station's readings and the temperatures
// measured at timing lines. The handler stores them in the session header and
// the timing lines, derives the track temperature from the line readings and
// hands the readings to the weather log and the Weather table. Runs on the
// thread that decodes, under InputLock, against the decoder's (live) session.

// One row of the weather database's Weather table. TOD is a date-time (days
// since 1899-12-30), ElapsedTime whole session seconds.
struct WeatherRow
{
    QString TrackStatus;
    double TOD = 0;
    int32_t ElapsedTime = 0;
    double TrackTemp = 0;
    double AmbientTemp = 0;
    double Pressure = 0;
    double Humidity = 0;
    double DewPoint = 0;
    double HeatIndex = 0;
    double WindSpeed = 0;
    QString WindDirection;
};

// What the handler needs beyond the model and the decoder. Empty members skip
// their step.
struct WeatherHooks
{
    // Appends the readings as a line of the day's weather log; throws when the
    // log cannot be written (the record fails).
    std::function<void(const TSessionInfo &session, const TTrackData &track)> appendWeatherLog;
    // Appends the row to the Weather table. Returns false, writing nothing,
    // when the table is not open; throws when the row cannot be written.
    std::function<bool(const WeatherRow &row)> appendWeatherRow;
    // The local date-time now, in days since 1899-12-30. Empty: the system clock.
    std::function<double()> now;
};

// The compass point of a wind direction sent as 0 .. 255 for a full circle
// ("N", "NNE", ... "NNW"); empty for a value outside that range.
QString WindCompassPoint(int32_t direction);

// Decodes one $W record (the whole line) into the decoder's session. Throws to
// fail the record when the wind direction or a line temperature is not
// hexadecimal, when the record announces more line temperatures than a track
// has timing lines, or when the log or the table cannot be written; the values
// stored before stay.
void ProcessWeather(TTimeGear &gear, const QByteArray &record, const WeatherHooks &hooks);

// Registers the $W handler with the decoder, bound to its session. Call on the
// thread that owns the decoder while no decoding runs.
void registerWeather(TTimeGear &gear, WeatherHooks hooks);

} // namespace vantrel
