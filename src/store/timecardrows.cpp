/*
 * Defines the lap columns of a time card table and fills them from one recorded lap. The two field
 * lists give names, kinds and widths, and SetTimeCardLapColumns() writes to the same names through
 * a TableCursor, which throws for an unknown column, so a rename must be made in both places.
 * TimeCardUnits stands between them: built from the session, it converts raw times, speeds and
 * weather readings to the units shown. Team and Engine are not filled here.
 */
#include "store/timecardrows.h"

#include "model/sessioninfo.h"
#include "platform/checked.h"
#include "store/tablecursor.h"

using namespace Qt::StringLiterals;

namespace vantrel {

// Team and Engine go in before Flag, which is therefore the eleventh column without them and the
// thirteenth with them.
QList<FieldDef> TimeCardLeadingFields(bool withTeamAndEngine)
{
    QList<FieldDef> fields = {{u"P"_s, FieldType::String, 3}, {u"Car"_s, FieldType::String, 6},
        {u"Driver"_s, FieldType::String, 16}, {u"Lap"_s, FieldType::Integer, 0},
        {u"LapTime"_s, FieldType::Float, 0}, {u"Diff"_s, FieldType::String, 16},
        {u"Gap"_s, FieldType::String, 16}, {u"Status"_s, FieldType::String, 1},
        {u"Speed"_s, FieldType::Float, 0}, {u"LSP"_s, FieldType::Integer, 0}};
    if (withTeamAndEngine)
        fields.append({{u"Team"_s, FieldType::String, 40}, {u"Engine"_s, FieldType::String, 40}});
    fields.append({u"Flag"_s, FieldType::String, 1});
    return fields;
}

// Built once on first use; the returned reference stays valid between calls.
const QList<FieldDef> &TimeCardTrailingFields()
{
    static const QList<FieldDef> fields
        = {{u"ElapsedTime"_s, FieldType::Float, 0}, {u"GapOnTrack"_s, FieldType::Float, 0},
            {u"LeaderLap"_s, FieldType::Integer, 0}, {u"TOD"_s, FieldType::Float, 0},
            {u"MinimumGap"_s, FieldType::Float, 0}, {u"MinGapOnStraight"_s, FieldType::Float, 0},
            {u"Tire"_s, FieldType::String, 2}, {u"OT_Remain"_s, FieldType::Integer, 0},
            {u"OT_Used"_s, FieldType::Integer, 0}, {u"Track"_s, FieldType::Integer, 0},
            {u"Ambient"_s, FieldType::Integer, 0}, {u"Humidity"_s, FieldType::Integer, 0},
            {u"Pressure"_s, FieldType::Float, 0}, {u"WindSpeed"_s, FieldType::Float, 0},
            {u"WindDirection"_s, FieldType::String, 10}, {u"WindChill"_s, FieldType::Float, 0}};
    return fields;
}

namespace {

constexpr double KilometresPerMile = 1.609344;
constexpr double KilopascalsPerInchOfMercury = 3.386389;

} // namespace

TimeCardUnits TimeCardUnits::of(const TSessionInfo &session)
{
    TimeCardUnits units;
    // Falls back to 1 because a zero unit would turn every speed into 0 and make sectionValue()
    // refuse every section.
    units.timeUnit = session.TimeUnit > 0 ? session.TimeUnit : 1;
    units.metric = session.Metric;
    return units;
}

// Times count timeUnit ticks to the millisecond, and 3600000 is the milliseconds in an hour. With
// timeUnit 1, 2.5 miles in 45000 is 200 mph, or 321.8688 km/h when metric. A missing length or
// time gives 0 rather than a division by zero.
double TimeCardUnits::speed(double lengthMiles, int64_t time) const
{
    if (lengthMiles <= 0 || time <= 0)
        return 0;
    const double mph = lengthMiles / double(time) * 3600000.0 * timeUnit;
    return metric ? mph * KilometresPerMile : mph;
}

int32_t TimeCardUnits::temperature(double fahrenheit) const
{
    // Whole degrees, as the Track and Ambient columns are Integer: 77 °F is stored as 25 when
    // metric.
    return roundTo<int32_t>(metric ? (fahrenheit - 32.0) * 5.0 / 9.0 : fahrenheit);
}

int32_t TimeCardUnits::humidity(double fraction)
{
    // The reading is a fraction, so 0.45 is stored as 45, whatever the unit system.
    return roundTo<int32_t>(fraction * 100.0);
}

double TimeCardUnits::pressure(double inchesOfMercury) const
{
    return metric ? inchesOfMercury * KilopascalsPerInchOfMercury : inchesOfMercury;
}

double TimeCardUnits::windSpeed(double mph) const
{
    return metric ? mph * KilometresPerMile : mph;
}

std::optional<double> TimeCardUnits::sectionValue(
    double lengthMiles, int64_t sectionTime, bool asSpeed) const
{
    // A section time of an hour or more is no time.
    const double limit = timeUnit * 3600000.0 - 1;
    // With timeUnit 1 the limit is 3599999, and a time equal to it is already refused.
    if (sectionTime <= 0 || double(sectionTime) >= limit)
        return std::nullopt;
    // Without a positive length no speed can be worked out, so even a request for speed gets
    // seconds.
    if (asSpeed && lengthMiles > 0)
        return speed(lengthMiles, sectionTime);
    return seconds(sectionTime);
}

// The cursor must already be inserting or editing, otherwise setValue() throws; posting the row is
// left to the caller. index must be a valid position in laps, as it is used unchecked here.
void SetTimeCardLapColumns(TableCursor &card, const TCompetitorInfo &car,
    const TLapTimesArray &laps, int64_t index, int64_t lapsSincePit, double trackLength,
    const TimeCardUnits &units)
{
    const TLapTimes &lap = laps[index];
    // P is a text column of width 3, so the rank goes in as digits.
    card.setValue(u"P"_s, QString::number(lap.Rank));
    card.setValue(u"Car"_s, car.Number);
    // The driver recorded with the lap wins, since it can differ from the car's entry. trimmed()
    // removes the stray space when the first or last name is empty.
    card.setValue(u"Driver"_s,
        lap.Driver.isEmpty() ? (car.FirstName + u' ' + car.LastName).trimmed() : lap.Driver);
    // The lap number is simply the position in the array.
    card.setValue(u"Lap"_s, qint64(index));
    card.setValue(u"LapTime"_s, units.seconds(lap.LapTime));
    card.setValue(u"Diff"_s, lap.Diff);
    card.setValue(u"Gap"_s, lap.Gap);
    card.setValue(u"Speed"_s, units.speed(trackLength, lap.LapTime));
    card.setValue(u"Status"_s, lap.LapStatus);
    card.setValue(u"Flag"_s, lap.TrackStatus);
    card.setValue(u"ElapsedTime"_s, units.seconds(lap.ElapsedTime));
    card.setValue(u"GapOnTrack"_s, units.seconds(lap.GapOnTrack));
    card.setValue(u"LSP"_s, qint64(lapsSincePit));
    card.setValue(u"LeaderLap"_s, lap.LeaderLap);
    card.setValue(u"TOD"_s, units.seconds(lap.TOD));
    card.setValue(u"MinimumGap"_s, units.seconds(lap.MinimumGap));
    card.setValue(u"MinGapOnStraight"_s, units.seconds(lap.MinGapOnStraights));
    card.setValue(u"Tire"_s, lap.TireType);
    card.setValue(u"OT_Remain"_s, lap.PushToPass);
    // Use during a lap is the drop in what remains: 200 after the previous lap and 185 after this
    // one give 15. Entry 0 has no predecessor, so its column is left untouched, which means null
    // in a newly inserted row.
    if (index > 0)
        card.setValue(u"OT_Used"_s, checkedSub(laps[index - 1].PushToPass, lap.PushToPass));
    card.setValue(u"Track"_s, units.temperature(lap.TrackTemp));
    card.setValue(u"Ambient"_s, units.temperature(lap.AmbTemp));
    card.setValue(u"Humidity"_s, TimeCardUnits::humidity(lap.Humidity));
    card.setValue(u"Pressure"_s, units.pressure(lap.Pressure));
    card.setValue(u"WindSpeed"_s, units.windSpeed(lap.WindSpeed));
    card.setValue(u"WindDirection"_s, lap.WindDirection);
    card.setValue(u"WindChill"_s, lap.WindChill);
}

} // namespace vantrel
