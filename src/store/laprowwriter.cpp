#include "store/laprowwriter.h"

#include "store/databasetransaction.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A text as a column of the table stores it: cut to the column's width, never
// keeping half of a surrogate pair.
QString storedText(const TableCursor &table, const QString &field, const QString &text)
{
    for (const FieldDef &def : table.definition().fields) {
        if (def.name.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        if (def.type != FieldType::String || def.size <= 0 || text.size() <= def.size)
            return text;
        qsizetype cut = def.size;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        return text.left(cut);
    }
    return text;
}

// The columns both tables take in the same place of the order, from Rank to LapsLed.
void setStanding(TableCursor &table, const CompletedLapRow &row)
{
    table.setValue(u"Laps"_s, row.Laps);
    table.setValue(u"ElapsedTime"_s, qint64(row.ElapsedTime));
    table.setValue(u"TOD"_s, qint64(row.TOD));
    table.setValue(u"LapTime"_s, qint64(row.LapTime));
    table.setValue(u"LapStatus"_s, row.LapStatus);
    table.setValue(u"FastTime"_s, qint64(row.FastTime));
    table.setValue(u"FastLap"_s, row.FastLap);
    table.setValue(u"TimeBLeader"_s, row.TimeBLeader);
    table.setValue(u"LapsBLeader"_s, row.LapsBLeader);
    table.setValue(u"TimeBPrec"_s, row.TimeBPrec);
    table.setValue(u"LapsBPrec"_s, row.LapsBPrec);
    table.setValue(u"OverallRank"_s, row.OverallRank);
    table.setValue(u"OverallBestTime"_s, qint64(row.OverallBestTime));
    table.setValue(u"Status"_s, row.Status);
    table.setValue(u"TrackStatus"_s, row.TrackStatus);
    table.setValue(u"PitStops"_s, qint64(row.PitStops));
    table.setValue(u"LastPitLap"_s, qint64(row.LastPitLap));
    table.setValue(u"StartPosition"_s, qint64(row.StartPosition));
    table.setValue(u"LapsLed"_s, qint64(row.LapsLed));
}

void setWeather(TableCursor &table, const LapWeatherValues &weather)
{
    table.setValue(u"TrackTemp"_s, weather.TrackTemp);
    table.setValue(u"AmbTemp"_s, weather.AmbTemp);
    table.setValue(u"Humidity"_s, weather.Humidity);
    table.setValue(u"Pressure"_s, weather.Pressure);
    table.setValue(u"WindSpeed"_s, weather.WindSpeed);
    table.setValue(u"WindDirection"_s, weather.WindDirection);
    table.setValue(u"WindChill"_s, weather.WindChill);
    table.setValue(u"DewPoint"_s, weather.DewPoint);
    table.setValue(u"HeatIndex"_s, weather.HeatIndex);
}

} // namespace

LapRowWriter::LapRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool LapRowWriter::sessionTableExists()
{
    return m_database.isOpen();
}

bool LapRowWriter::sessionLogTableExists()
{
    return m_database.isOpen();
}

void LapRowWriter::writeSessionRow(const CompletedLapRow &row)
{
    // A cursor per row: the connection is the calling thread's and is reopened
    // when the program switches session files, which would strand a kept one.
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"Session"_s);
    const QString code = storedText(table, u"SessionCode"_s, row.SessionCode);
    const QString number = storedText(table, u"Number"_s, row.Number);
    if (table.locate(u"SessionCode;Number;TransponderID"_s, {code, number, row.TransponderID}))
        table.edit();
    else
        table.insert();
    table.setValue(u"SessionCode"_s, code);
    table.setValue(u"Number"_s, number);
    table.setValue(u"TransponderID"_s, row.TransponderID);
    table.setValue(u"Rank"_s, row.Rank);
    table.setValue(u"Class"_s, row.Class);
    setStanding(table, row);
    table.setValue(u"TimeStamp"_s, row.TimeStamp);
    table.setValue(u"GreenFlagStops"_s, row.GreenFlagStops);
    table.setValue(u"PushToPass"_s, row.PushToPass);
    table.setValue(u"TireType"_s, row.TireType);
    if (row.Weather)
        setWeather(table, *row.Weather);
    if (row.LeaderLap)
        table.setValue(u"LeaderLap"_s, *row.LeaderLap);
    table.post();
    transaction.commit();
}

void LapRowWriter::appendSessionLogRow(const CompletedLapRow &row)
{
    const QSqlDatabase db = m_database.connection();
    DatabaseTransaction transaction(db);
    TableCursor table(db, u"SessionLog"_s);
    table.insert();
    table.setValue(u"SessionCode"_s, row.SessionCode);
    table.setValue(u"Number"_s, row.Number);
    table.setValue(u"TransponderID"_s, row.TransponderID);
    table.setValue(u"Driver"_s, row.Driver);
    table.setValue(u"Class"_s, row.Class);
    table.setValue(u"Rank"_s, row.Rank);
    setStanding(table, row);
    table.setValue(u"LeaderLap"_s, row.LeaderLap ? QVariant(*row.LeaderLap) : QVariant());
    table.setValue(u"GreenFlagStops"_s, row.GreenFlagStops);
    table.setValue(u"PushToPass"_s, row.PushToPass);
    table.setValue(u"DP2P"_s, row.DP2P ? QVariant(*row.DP2P) : QVariant());
    table.setValue(u"TireType"_s, row.TireType);
    table.setValue(u"GapOnTrack"_s, row.GapOnTrack);
    table.setValue(u"PriorCar"_s, row.PriorCar);
    table.setValue(u"MinimumGap"_s, row.MinimumGap);
    table.setValue(u"MinGapOnStraights"_s, row.MinGapOnStraights);
    table.setValue(u"TimeStamp"_s, row.TimeStamp);
    if (row.Weather)
        setWeather(table, *row.Weather);
    table.post();
    transaction.commit();
}

} // namespace vantrel
