#pragma once

#include "analysis/trackmap/maphittest.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// How the Track map and GPS Map tabs of the setup window read their number edits and step the
// GPS reference. Pure functions; texts in the default QLocale's format. Any thread.

// Refresh Interval as typed: the number rounded to whole milliseconds (halves to even); nothing
// for an empty text or one that is no number.
std::optional<int32_t> MapRefreshIntervalFromText(const QString &text);

// Which GPS edit has the focus when a Ctrl + arrow key steps the reference.
enum class GpsEdit : uint8_t { SFLongitude, SFLatitude, LongitudeScale, LatitudeScale,
    RotationAdjustment, MapRotation };

// Ctrl + an arrow key in a GPS edit (step 10 with Shift, else 1): rotation in hundredths of a
// radian, the scales in hundreds of metres per degree, the start/finish position in millionths
// of a degree. False when the key changes nothing there.
bool StepGpsReference(GpsReference &gps, GpsEdit edit, int key, bool shift);

// Latitude scale as the map uses it: 0 or less stands for the metres of one degree at the
// equator.
inline constexpr double DefaultLatitudeScale = 111320;

} // namespace vantrel
