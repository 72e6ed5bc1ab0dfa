#include "store/daynumber.h"

#include <QDate>
#include <QDateTime>

namespace vantrel {

double toDayNumber(const QDateTime &dt)
{
    // An empty date-time is day 0; its date's day number lies outside any arithmetic.
    if (!dt.isValid())
        return 0.0;
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(dt.date().toJulianDay() - epoch) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace vantrel
