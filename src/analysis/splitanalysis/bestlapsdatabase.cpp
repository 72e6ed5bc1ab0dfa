/*
 * Looks up a car's fastest stored lap and the section times of a lap in the session database. Each
 * lookup assembles its SQL with placeholders, binds the values in the order the placeholders
 * appear, runs the query and copies the result into plain values. The session code and lap number
 * of a StoredBestLap, with the car number, are the key that sectionTimes needs.
 */
#include "analysis/splitanalysis/bestlapsdatabase.h"

#include "analysis/splitanalysis/splitsdatabase.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// QVariant turns Null into 0.0, so the null test keeps a missing reading apart from a real 0
// degrees.
std::optional<double> optionalDouble(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

} // namespace

StoredBestLapReader::StoredBestLapReader(const QSqlDatabase &db)
    : m_db(db)
{ }

std::optional<StoredBestLap> StoredBestLapReader::bestLap(const QString &number,
    const std::optional<QString> &driver, std::optional<int64_t> towThreshold)
{
    QString sql = u"SELECT \"Number\", \"Driver\", \"SessionCode\", \"LapTime\", \"Laps\", "
                  "\"MinGapOnStraights\", \"ElapsedTime\", \"TOD\", \"TrackTemp\", \"AmbTemp\", "
                  "\"Humidity\", \"Pressure\", \"WindSpeed\", \"WindDirection\" "
                  "FROM \"SessionLog\" WHERE \"Number\" = ?"_s;
    // IS compares Null like a value, whereas = would never match a row whose driver is Null.
    if (driver)
        sql += u" AND \"Driver\" IS ?"_s;
    // A Null FastTime makes the last comparison Null, which drops the row.
    sql += u" AND \"LapTime\" > 0 AND \"Laps\" IS NOT NULL AND \"LapTime\" >= \"FastTime\""_s;
    if (towThreshold)
        sql += u" AND \"MinGapOnStraights\" > ?"_s;
    sql += u" ORDER BY \"LapTime\", \"IDX\" LIMIT 1"_s;
    QSqlQuery query = PrepareSplitQuery(m_db, sql);
    // The order of binding must follow the optional clauses above: number, then driver, then
    // threshold.
    query.addBindValue(number);
    if (driver)
        query.addBindValue(*driver);
    if (towThreshold)
        query.addBindValue(qlonglong(*towThreshold));
    ExecSplitQuery(query);
    if (!query.next())
        return std::nullopt;
    StoredBestLap lap;
    // The indexes follow the column order of the SELECT; a column inserted there shifts those
    // after it.
    lap.Number = query.value(0).toString();
    lap.Driver = query.value(1).toString();
    lap.SessionCode = query.value(2).toString();
    lap.LapTime = query.value(3).toLongLong();
    lap.Laps = OptionalInt(query.value(4));
    lap.MinGapOnStraights = OptionalInt(query.value(5));
    lap.ElapsedTime = OptionalInt(query.value(6));
    lap.TOD = OptionalInt(query.value(7));
    lap.TrackTemp = optionalDouble(query.value(8));
    lap.AmbTemp = optionalDouble(query.value(9));
    lap.Humidity = optionalDouble(query.value(10));
    lap.Pressure = optionalDouble(query.value(11));
    lap.WindSpeed = optionalDouble(query.value(12));
    if (!query.value(13).isNull())
        lap.WindDirection = query.value(13).toString();
    return lap;
}

QHash<QString, int64_t> StoredBestLapReader::sectionTimes(
    const QString &sessionCode, const QString &number, int64_t lap)
{
    QSqlQuery query = PrepareSplitQuery(m_db,
        u"SELECT \"Section\", \"SectionTime\" FROM \"SectionLog\" WHERE \"SessionCode\" = ? "
        "AND \"Number\" = ? AND \"Lap\" = ? ORDER BY \"IDX\""_s);
    query.addBindValue(sessionCode);
    query.addBindValue(number);
    query.addBindValue(qlonglong(lap));
    ExecSplitQuery(query);
    QHash<QString, int64_t> times;
    while (query.next()) {
        const QString section = query.value(0).toString();
        // Rows arrive in IDX order, so skipping a known section keeps its earliest row.
        if (!times.contains(section))
            times.insert(section, query.value(1).toLongLong());
    }
    return times;
}

} // namespace vantrel
