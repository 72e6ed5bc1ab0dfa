#pragma once

class QDateTime;

namespace vantrel {

// Day number and fraction of the day since 1899-12-30 on the local wall clock, the way the
// session tables hold date-times. An invalid date-time is day 0.
double toDayNumber(const QDateTime &dt);

// The local wall clock now as such a day number, to the millisecond. Read at every crossing and
// lap, so it asks the C library, which reads the time-zone rules once;
// QDateTime::currentDateTime() looks at the zone file again at every call.
double localDayNumberNow();

} // namespace vantrel
