#pragma once

#include "model/competitor.h"
#include "model/feedrecords.h"
#include "store/tabledefinition.h"

#include <cstdint>
#include <optional>

namespace vantrel {

class TableCursor;
struct TSessionInfo;

// The display units of time-card rows, shared by every table that shows a
// car's laps the way a time card does: times in seconds, speeds in mph or
// km/h, temperatures in degrees F or C, pressure in inHg or kPa. Stateless
// values; any thread.
struct TimeCardUnits
{
    double timeUnit = 1;
    bool metric = false;

    // The session's time unit (1 when it has none yet) and unit system.
    static TimeCardUnits of(const TSessionInfo &session);

    double seconds(int64_t time) const { return double(time) / 1000.0 / timeUnit; }
    // Miles per hour, or kilometres per hour in metric mode; 0 without a
    // positive length and time.
    double speed(double lengthMiles, int64_t time) const;
    int32_t temperature(double fahrenheit) const;
    static int32_t humidity(double fraction);
    double pressure(double inchesOfMercury) const;
    double windSpeed(double mph) const;
    // A section cell: the section's speed or its time in seconds; no value
    // for a time of 0 or less, or of an hour or more (no time at all).
    std::optional<double> sectionValue(double lengthMiles, int64_t sectionTime, bool asSpeed) const;
};

// The columns of a time-card table before its section columns, in their
// fixed order; the session's TimeCard table has no Team and Engine columns.
QList<FieldDef> TimeCardLeadingFields(bool withTeamAndEngine);
// The columns after the section columns, in their fixed order.
const QList<FieldDef> &TimeCardTrailingFields();

// Sets the columns of a lap row that come from the lap itself (position,
// car, driver, lap number, times, gaps, status, speed over trackLength, laps
// since the pit stop, push-to-pass and weather) on the row the cursor is
// inserting. The lap is laps[index]; a lap without a driver shows the car's
// name. Throws DatabaseError for a column the table lacks.
void SetTimeCardLapColumns(TableCursor &card, const TCompetitorInfo &car,
    const TLapTimesArray &laps, int64_t index, int64_t lapsSincePit, double trackLength,
    const TimeCardUnits &units);

} // namespace vantrel
