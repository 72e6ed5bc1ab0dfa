/*
 * Expresses a date-time as one number, with whole days counted by Julian day difference from a
 * shared epoch and the time of day added as a fraction.
 */
#include "common/daynumber.h"

#include "common/units.h"

#include <QDate>
#include <QDateTime>

#include <ctime>

namespace vantrel {

namespace {

const qint64 EpochJulianDay = QDate(1899, 12, 30).toJulianDay();

} // namespace

double toDayNumber(const QDateTime &dt)
{
    // An empty date-time is day 0; its date's day number lies outside any arithmetic.
    if (!dt.isValid())
        return 0.0;
    // 1899-12-31 06:00 lies one day and a quarter after the epoch, giving 1.25.
    return double(dt.date().toJulianDay() - EpochJulianDay)
        + dt.time().msecsSinceStartOfDay() / MillisecondsPerDay;
}

double localDayNumberNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local {};
    if (!localtime_r(&seconds, &local))
        return 0;
    // tm counts years from 1900 and months from 0, while QDate takes calendar numbers.
    const qint64 day = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).toJulianDay()
        - EpochJulianDay;
    const int64_t msecs = (int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000
        + now.tv_nsec / 1000000;
    return double(day) + double(msecs) / MillisecondsPerDay;
}

} // namespace vantrel
