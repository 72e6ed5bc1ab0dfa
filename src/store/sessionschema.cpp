/*
 * Declares the columns, indexes and text widths of the session tables and of Weather as constant
 * data. Small helpers each build one field or index, one function per table assembles them, and
 * sessionTableDefs and weatherTableDef build the definitions on first use and hand out references.
 * findTableDef searches those definitions, and TextColumnWidth reads a width from the one it
 * finds. The name that closes a table definition is that of one of the table's own indexes, so
 * renaming an index means checking it too.
 */
#include "store/sessionschema.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

FieldDef autoInc(const QString &name)
{
    return {name, FieldType::AutoInc, 0};
}
FieldDef str(const QString &name, int size)
{
    // This size is what TextColumnWidth reports; the other field helpers put 0 there because their
    // kinds have no width.
    return {name, FieldType::String, size};
}
FieldDef integer(const QString &name)
{
    return {name, FieldType::Integer, 0};
}
// Columns of one name can differ in kind: TOD is a largeint in the Session and log tables but a
// dateTime in FlagTimes and Weather.
FieldDef largeint(const QString &name)
{
    return {name, FieldType::Largeint, 0};
}
FieldDef flt(const QString &name)
{
    return {name, FieldType::Float, 0};
}
FieldDef dateTime(const QString &name)
{
    return {name, FieldType::DateTime, 0};
}
FieldDef boolean(const QString &name)
{
    return {name, FieldType::Boolean, 0};
}

// Passes true as the last value where index passes false. Competitors is the one table here that
// does not list it.
IndexDef primary()
{
    return {u"Primary"_s, {u"IDX"_s}, {}, true};
}
// desc repeats those names from fields that are to run descending: RRank passes Laps and
// ElapsedTime as fields and ElapsedTime again in desc. Left out, no field is marked.
IndexDef index(const QString &name, const QStringList &fields, const QStringList &desc = {})
{
    return {name, fields, desc, false};
}

TableDef competitors()
{
    // WriteSessionTables puts the class name into Class, or the class index as text when there is
    // no name, while ClassNr holds the index itself. The closing name picks the Number index.
    return {u"Competitors"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4),
            integer(u"TransponderID"_s), str(u"ShortName"_s, 80), integer(u"StartPosition"_s),
            str(u"Class"_s, 20), integer(u"ClassNr"_s), str(u"HomeTown"_s, 40), str(u"Nation"_s, 3),
            str(u"Sponsor"_s, 80), str(u"Chassis"_s, 20), str(u"Engine"_s, 20), str(u"Tires"_s, 20),
            integer(u"Points"_s), str(u"Group"_s, 10), integer(u"PrevBestTime"_s),
            str(u"FullName"_s, 80), str(u"FirstName"_s, 80), str(u"LastName"_s, 80),
            str(u"TeamName"_s, 80), str(u"AbreviatedName"_s, 4), integer(u"QualifyingPosition"_s),
            flt(u"FuelEconomy_G"_s), flt(u"FuelEconomy_Y"_s)},
        {index(u"Number"_s, {u"Number"_s})}, u"Number"_s};
}

// The weather columns that close the Session table.
QList<FieldDef> sessionWeather()
{
    return {flt(u"TrackTemp"_s), flt(u"AmbTemp"_s), flt(u"Humidity"_s), flt(u"Pressure"_s),
        flt(u"WindSpeed"_s), str(u"WindDirection"_s, 10), flt(u"DewPoint"_s), flt(u"HeatIndex"_s),
        flt(u"WindChill"_s), flt(u"RainToday"_s), flt(u"RainYesterday"_s)};
}

TableDef session()
{
    // TrackStatus is one character wide here against 10 in FlagTimes, so a writer must cut the
    // flag to suit the table.
    QList<FieldDef> fields = {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4),
        integer(u"TransponderID"_s), str(u"Class"_s, 20), integer(u"Rank"_s),
        integer(u"ClassRank"_s), integer(u"Laps"_s), integer(u"ElapsedTime"_s), largeint(u"TOD"_s),
        integer(u"LapTime"_s), str(u"LapStatus"_s, 1), integer(u"FastTime"_s),
        integer(u"FastLap"_s), integer(u"TimeBLeader"_s), integer(u"LapsBLeader"_s),
        integer(u"TimeBPrec"_s), integer(u"LapsBPrec"_s), integer(u"OverallRank"_s),
        integer(u"OverallBestTime"_s), str(u"Status"_s, 20), str(u"TrackStatus"_s, 1),
        integer(u"PitStops"_s), integer(u"LastPitLap"_s), integer(u"StartPosition"_s),
        integer(u"LapsLed"_s), integer(u"GreenFlagStops"_s), integer(u"PushToPass"_s),
        str(u"TireType"_s, 3), integer(u"LeaderLap"_s), dateTime(u"TimeStamp"_s),
        integer(u"QRank"_s), integer(u"WUTime"_s), integer(u"L1Time"_s), integer(u"L2Time"_s),
        integer(u"L3Time"_s), integer(u"L4Time"_s), integer(u"QTime"_s), integer(u"QStatus"_s),
        integer(u"QLaps"_s)};
    fields.append(sessionWeather());
    // RRank read from its end gives race order: cars with 10 laps in 900, 10 laps in 950 and 9
    // laps in 880 are kept as 9/880, 10/950, 10/900, so backwards the most laps come first and, at
    // equal laps, the shortest time.
    return {u"Session"_s, fields,
        {primary(), index(u"Rank"_s, {u"Rank"_s}), index(u"CRank"_s, {u"OverallRank"_s}),
            index(u"Number"_s, {u"Number"_s}), index(u"Laps"_s, {u"Laps"_s}),
            index(u"RRank"_s, {u"Laps"_s, u"ElapsedTime"_s}, {u"ElapsedTime"_s})},
        u"Rank"_s};
}

TableDef sessionLog()
{
    // The eleven weather columns are those of sessionWeather, but WindChill comes ahead of
    // DewPoint here, so calling that helper instead would change the column order.
    return {u"SessionLog"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4),
            integer(u"TransponderID"_s), str(u"Class"_s, 20), str(u"Driver"_s, 50),
            integer(u"Rank"_s), integer(u"ClassRank"_s), integer(u"Laps"_s),
            integer(u"ElapsedTime"_s), largeint(u"TOD"_s), integer(u"LapTime"_s),
            str(u"LapStatus"_s, 1), integer(u"FastTime"_s), integer(u"FastLap"_s),
            integer(u"TimeBLeader"_s), integer(u"LapsBLeader"_s), integer(u"TimeBPrec"_s),
            integer(u"LapsBPrec"_s), integer(u"OverallRank"_s), integer(u"OverallBestTime"_s),
            str(u"Status"_s, 20), str(u"TrackStatus"_s, 1), integer(u"PitStops"_s),
            integer(u"LastPitLap"_s), integer(u"StartPosition"_s), integer(u"LapsLed"_s),
            integer(u"GapOnTrack"_s), str(u"PriorCar"_s, 4), integer(u"MinimumGap"_s),
            integer(u"MinGapOnStraights"_s), integer(u"LeaderLap"_s), integer(u"ClassLeaderLap"_s),
            dateTime(u"TimeStamp"_s), str(u"TireType"_s, 3), integer(u"GreenFlagStops"_s),
            integer(u"PushToPass"_s), integer(u"DP2P"_s), str(u"TireSensors"_s, 100),
            flt(u"TrackTemp"_s), flt(u"AmbTemp"_s), flt(u"Humidity"_s), flt(u"Pressure"_s),
            flt(u"WindSpeed"_s), str(u"WindDirection"_s, 10), flt(u"WindChill"_s),
            flt(u"DewPoint"_s), flt(u"HeatIndex"_s), flt(u"RainToday"_s), flt(u"RainYesterday"_s)},
        {primary(), index(u"Rank"_s, {u"Rank"_s}), index(u"CRank"_s, {u"OverallRank"_s}),
            index(u"RRank"_s, {u"Laps"_s, u"ElapsedTime"_s}, {u"ElapsedTime"_s}),
            // One car's laps by driver and lap, as the graphs read them per car: without it
            // every car's read walks the whole session's log.
            index(u"CarDriver"_s, {u"Number"_s, u"Driver"_s, u"Laps"_s}),
            // A section passage's lap, as the sector times log joins it.
            index(u"CarLaps"_s, {u"Number"_s, u"Laps"_s})},
        u"Rank"_s};
}

TableDef sessionInfo()
{
    // SessionCode has no index, so lookups by code in SessionRowWriter scan the table; they add a
    // row only for a code not yet there. As writeSessionInfo fills them, QLaps is the qualifying
    // run length and PitLaps the pit-lap count.
    return {u"SessionInfo"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"EventName"_s, 80),
            str(u"EventShortName"_s, 20), str(u"RunName"_s, 80), str(u"Series"_s, 50),
            str(u"RunType"_s, 1), integer(u"RunNr"_s), largeint(u"StartDate"_s),
            largeint(u"StartTime"_s), dateTime(u"StartDateTime"_s), integer(u"QLaps"_s),
            integer(u"PitLaps"_s), str(u"TrackName"_s, 80), str(u"Venue"_s, 20),
            flt(u"TrackLength"_s), integer(u"Sections"_s)},
        {primary()}, u"Primary"_s};
}

TableDef sectionInfo()
{
    // Name is 4 wide while Section in SectionLog is 5, so the two widths are not interchangeable.
    return {u"SectionInfo"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), integer(u"ID"_s), str(u"Name"_s, 4),
            integer(u"Length"_s), str(u"Start"_s, 6), str(u"End"_s, 6)},
        {primary(), index(u"ID"_s, {u"ID"_s})}, u"Primary"_s};
}

TableDef sectionLog()
{
    // In the wider indexes the columns a reader fixes come first and the one to sort by comes
    // last: with Number, Section and TrackStatus given, CarSection yields SectionTime already
    // ascending. Moving SectionTime forward would lose that order.
    return {u"SectionLog"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4), str(u"Driver"_s, 50),
            integer(u"TransponderID"_s), str(u"Section"_s, 5), integer(u"ElapsedTime"_s),
            largeint(u"TOD"_s), integer(u"SectionTime"_s), integer(u"Lap"_s),
            str(u"TrackStatus"_s, 1), str(u"Status"_s, 10), integer(u"GapOnTrack"_s),
            str(u"PriorCar"_s, 4), str(u"LapStatus"_s, 1), str(u"TireType"_s, 3),
            boolean(u"OT_Status"_s)},
        {primary(), index(u"Number"_s, {u"Number"_s}),
            index(u"LastSection"_s, {u"ElapsedTime"_s}, {u"ElapsedTime"_s}),
            index(u"FastSection"_s, {u"SectionTime"_s}), index(u"Lap"_s, {u"Lap"_s}),
            index(u"Section"_s, {u"Section"_s}),
            // A car's row of one section and lap, found again when its time is resent: the
            // single-column indexes above each hold a share of the whole session.
            index(u"CarLap"_s, {u"Number"_s, u"Lap"_s, u"Section"_s}),
            // A section's passages fastest first (the sector times log), and one car's green
            // times in a section fastest first (the sector averages).
            index(u"SectionTimes"_s, {u"Section"_s, u"SectionTime"_s}),
            index(
                u"CarSection"_s, {u"Number"_s, u"Section"_s, u"TrackStatus"_s, u"SectionTime"_s})},
        u"Primary"_s};
}

TableDef lineCrossingLog()
{
    // ElapsedTime is indexed both ways, descending as LastLine and ascending under its own name.
    // LineRank is ordered by QTimeToLine only within one TimeLine, Lap and TrackStatus, so a query
    // has to fix all three to use that order.
    return {u"LineCrossingLog"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4),
            integer(u"TransponderID"_s), str(u"TimeLine"_s, 6), str(u"Source"_s, 1),
            integer(u"ElapsedTime"_s), largeint(u"TOD"_s), str(u"TrackStatus"_s, 1),
            str(u"CrossingStatus"_s, 1), str(u"Driver"_s, 50), integer(u"Lap"_s),
            integer(u"LeaderLap"_s), integer(u"GapOnTrack"_s), str(u"PriorCar"_s, 4),
            dateTime(u"TimeStamp"_s), integer(u"TimeToLine"_s), integer(u"OT_Event"_s),
            integer(u"OT_Remain"_s), integer(u"QTimeToLine"_s)},
        {primary(), index(u"Number"_s, {u"Number"_s}),
            index(u"LastLine"_s, {u"ElapsedTime"_s}, {u"ElapsedTime"_s}),
            index(u"ElapsedTime"_s, {u"ElapsedTime"_s}), index(u"TimeLine"_s, {u"TimeLine"_s}),
            // The crossings of one line and lap under one flag in the order of their time to
            // the line: a car's rank at the line reads a few dozen rows, not the line's
            // whole session.
            index(u"LineRank"_s, {u"TimeLine"_s, u"Lap"_s, u"TrackStatus"_s, u"QTimeToLine"_s})},
        u"Primary"_s};
}

TableDef stints()
{
    // The Car index keeps one car's stints in order of StartTime, so reading them needs no sort.
    // StartTime and EndTime are integers, unlike the date-times StartTOD and EndTOD.
    return {u"Stints"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"Number"_s, 4), str(u"Class"_s, 20),
            integer(u"TransponderID"_s), str(u"DriverName"_s, 50), integer(u"StartTime"_s),
            integer(u"EndTime"_s), integer(u"StartLap"_s), integer(u"EndLap"_s),
            str(u"Status"_s, 10), dateTime(u"StartTOD"_s), dateTime(u"EndTOD"_s),
            integer(u"StartRank"_s), integer(u"EndRank"_s)},
        {primary(), index(u"Number"_s, {u"Number"_s}),
            index(u"Car"_s, {u"Number"_s, u"StartTime"_s, u"EndTime"_s})},
        u"Primary"_s};
}

TableDef flagTimes()
{
    // The TOD index serves writeFlagPeriodRow, which finds a period by its exact start.
    // updateLastFlagTimesRow counts rows in IDX order instead, so it relies on periods being
    // inserted in sequence.
    return {u"FlagTimes"_s,
        {autoInc(u"IDX"_s), str(u"SessionCode"_s, 4), str(u"TrackStatus"_s, 10), dateTime(u"TOD"_s),
            flt(u"ElapsedTime"_s), str(u"Leader"_s, 4), integer(u"LeaderLap"_s),
            integer(u"GreenTime"_s), integer(u"GreenLaps"_s), integer(u"YellowTime"_s),
            integer(u"YellowLaps"_s), integer(u"RedTime"_s), integer(u"NumYellows"_s),
            integer(u"LeadChanges"_s), flt(u"AverageSpeed"_s), flt(u"Duration"_s),
            str(u"Comment"_s, 80)},
        {primary(), index(u"Flag"_s, {u"TrackStatus"_s}), index(u"TOD"_s, {u"TOD"_s})}, u"TOD"_s};
}

TableDef weather()
{
    // Not interchangeable with the weather columns of the session tables: AmbientTemp is AmbTemp
    // there, WindSpeed is an integer here and a float there, and WindDirection is 3 wide instead
    // of 10.
    return {u"Weather"_s,
        {autoInc(u"IDX"_s), str(u"TrackStatus"_s, 10), dateTime(u"TOD"_s),
            integer(u"ElapsedTime"_s), flt(u"TrackTemp"_s), flt(u"AmbientTemp"_s),
            flt(u"Pressure"_s), flt(u"Humidity"_s), flt(u"DewPoint"_s), flt(u"HeatIndex"_s),
            integer(u"WindSpeed"_s), str(u"WindDirection"_s, 3)},
        {primary(), index(u"TOD"_s, {u"TOD"_s})}, u"TOD"_s};
}

} // namespace

const QList<TableDef> &sessionTableDefs()
{
    // The language runs this initialization once, even when threads make the first call together.
    // The list lives until the program ends, so references and pointers into it stay valid.
    static const QList<TableDef> defs = {competitors(), session(), sessionLog(), sessionInfo(),
        sectionInfo(), sectionLog(), lineCrossingLog(), stints(), flagTimes()};
    return defs;
}

const TableDef &weatherTableDef()
{
    static const TableDef def = weather();
    return def;
}

const TableDef *findTableDef(const QString &tableName)
{
    // The result points into the static definitions, so callers must not delete it. Weather is not
    // in this list and needs its own check after the loop.
    for (const TableDef &def : sessionTableDefs()) {
        if (def.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &def;
    }
    if (weatherTableDef().name.compare(tableName, Qt::CaseInsensitive) == 0)
        return &weatherTableDef();
    return nullptr;
}

int TextColumnWidth(const QString &tableName, const QString &column)
{
    if (const TableDef *def = findTableDef(tableName)) {
        for (const FieldDef &field : def->fields) {
            // The kind must match as well as the name: flagtimes with leader gives 4 and Session
            // with TrackStatus gives 1, but Session with Laps gives 0 because Laps is an integer.
            // An unknown name gives 0 too, so callers cannot tell the two cases apart and must not
            // cut a text to 0.
            if (field.type == FieldType::String
                && field.name.compare(column, Qt::CaseInsensitive) == 0)
                return field.size;
        }
    }
    return 0;
}

} // namespace vantrel
