#pragma once

#include "model/sessioninfo.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The two text rules the results columns share, and the one-hour limit of
// their time columns. Pure functions; any thread.

// What a time or speed text needs besides the session copy the formatter got.
struct ResultsTextSettings
{
    int32_t ResultsDigits = 4;
    bool ShowMinutes = true; // the model's ShowMinutes
    // TimeUnit of the live session record: the one-hour limit uses it even
    // while the replay view is on.
    int32_t LiveTimeUnit = 1;
};

// A time in session time units as seconds / 1000 / TimeUnit of `session`,
// with min(Decimals, ResultsDigits) decimals: compact time text when
// ShowMinutes is on, else fixed-point seconds (precision 7). Throws for a
// TimeUnit of 0 and for times beyond the text's range.
QString ResultsTimeText(int64_t value, const TSessionInfo &session, const ResultsTextSettings &s);

// The same text for a time that need not be a whole number of units (an
// average of laps).
QString ResultsFractionalTimeText(
    double units, const TSessionInfo &session, const ResultsTextSettings &s);

// Miles over a time in session units as mph (km/h with Metric), fixed-point
// with min(ResultsDigits, 3) decimals. Throws for a time of 0.
QString ResultsSpeedText(
    double miles, int64_t time, const TSessionInfo &session, const ResultsTextSettings &s);

// A speed already in mph, shown the same way.
QString ResultsStoredSpeedText(
    double mph, const TSessionInfo &session, const ResultsTextSettings &s);

// A time counts as shown only while it is below one hour less one second,
// in the live record's units.
bool BelowOneHour(int64_t value, const ResultsTextSettings &s);

// Session time units to seconds; throws std::domain_error for a TimeUnit of 0
// (the cell's formatter fails, as a division by zero would).
double UnitsToSeconds(int64_t value, int32_t timeUnit);

} // namespace vantrel
