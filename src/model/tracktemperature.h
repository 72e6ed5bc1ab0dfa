#pragma once

#include <optional>

namespace vantrel {

struct TSessionInfo;
struct TTrackData;

// The track's temperature from the sensors at its timing lines (TTimeLine's SensorValue, degrees
// Celsius, and SensorTime). The feed's weather record brings every line's reading at once, the
// bridge one reading an object; both keep the readings on the lines and the session's track
// temperature from them by these routines, under InputLock.

// The mean of the readings of the lines that have one (a reading time set); none without.
std::optional<double> MeanLineTemperature(const TTrackData &track);

// Sets the session's track temperature from the mean of the lines' readings in degrees Celsius:
// in degrees Fahrenheit unless the session shows metric units.
void SetSessionTrackTemperature(TSessionInfo &session, double meanCelsius);

} // namespace vantrel
