/*
 * Turns session times and distances into the text of results cells. Whole-number times pass
 * through the fractional formatter, so both share one conversion and one rounding. Speeds are
 * computed in mph and scaled to km/h last.
 */
#include "analysis/results/resultstext.h"

#include "common/timetext.h"
#include "common/units.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

namespace {

int32_t speedDecimals(const ResultsTextSettings &s)
{
    return std::min(s.ResultsDigits, 3);
}

} // namespace

double UnitsToSeconds(int64_t value, int32_t timeUnit)
{
    // Floating-point division by zero gives infinity or NaN instead of throwing, so the zero is
    // caught first.
    if (timeUnit == 0)
        throw std::domain_error("session time unit is 0");
    return double(value) / 1000.0 / double(timeUnit);
}

QString ResultsTimeText(int64_t value, const TSessionInfo &session, const ResultsTextSettings &s)
{
    return ResultsFractionalTimeText(double(value), session, s);
}

QString ResultsFractionalTimeText(
    double units, const TSessionInfo &session, const ResultsTextSettings &s)
{
    if (session.TimeUnit == 0)
        throw std::domain_error("session time unit is 0");
    const double seconds = units / 1000.0 / double(session.TimeUnit);
    // The coarser limit wins: session Decimals 3 with ResultsDigits 4 gives 3.
    const int32_t decimals = std::min(session.Decimals, s.ResultsDigits);
    if (s.ShowMinutes)
        return SecondsToTimeText(seconds, true, decimals);
    return FixedSecondsText(seconds, FixedPrecision, decimals);
}

QString ResultsSpeedText(
    double miles, int64_t time, const TSessionInfo &session, const ResultsTextSettings &s)
{
    if (time == 0)
        throw std::domain_error("speed over a time of 0");
    // With TimeUnit 1, 2.5 miles in 45,000 units is 2.5 * 3,600,000 / 45,000 = 200 mph.
    double speed = miles * 3600000.0 * double(session.TimeUnit) / double(time);
    if (session.Metric)
        speed *= KmPerMile;
    return FixedSecondsText(speed, FixedPrecision, speedDecimals(s));
}

QString ResultsStoredSpeedText(
    double mph, const TSessionInfo &session, const ResultsTextSettings &s)
{
    const double speed = session.Metric ? mph * KmPerMile : mph;
    return FixedSecondsText(speed, FixedPrecision, speedDecimals(s));
}

bool BelowOneHour(int64_t value, const ResultsTextSettings &s)
{
    // The limit itself fails: at LiveTimeUnit 10, 35,989,999 passes and 35,990,000 does not.
    return value < int64_t(3599000) * int64_t(s.LiveTimeUnit);
}

} // namespace vantrel
