#pragma once

class QDateTime;

namespace vantrel {

// Day number and fraction of the day since 1899-12-30 on the local wall clock, the way the
// session tables hold date-times. An invalid date-time is day 0.
double toDayNumber(const QDateTime &dt);

} // namespace vantrel
