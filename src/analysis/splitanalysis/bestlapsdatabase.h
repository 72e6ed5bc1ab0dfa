#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The session-database reads of the best-lap window's database mode: a car's best completed lap
// over every session the database holds, and the section times of one lap. Values are bound,
// never written into the statement text. Runs on the thread that owns the connection; every call
// throws DatabaseError when a read fails.

// One lap of the session log; weather values are absent where the row holds Null.
struct StoredBestLap
{
    QString Number;
    QString Driver;
    QString SessionCode;
    int64_t LapTime = 0;
    std::optional<int64_t> Laps;
    std::optional<int64_t> MinGapOnStraights;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
    std::optional<double> TrackTemp;
    std::optional<double> AmbTemp;
    std::optional<double> Humidity;
    std::optional<double> Pressure;
    std::optional<double> WindSpeed;
    std::optional<QString> WindDirection;
};

class StoredBestLapReader
{
public:
    explicit StoredBestLapReader(const QSqlDatabase &db);

    // The fastest lap of the car (and driver, when given) with a time, a lap number and a time
    // not below the car's fast time then; with towThreshold only laps whose minimum gap on the
    // straights is above it. Equal times: the one stored first.
    std::optional<StoredBestLap> bestLap(const QString &number,
        const std::optional<QString> &driver, std::optional<int64_t> towThreshold);

    // The section times of one lap by the section name as the section log stores it
    // (GreenSectionTimesReader::sectionKey); the first stored row of a section counts.
    QHash<QString, int64_t> sectionTimes(
        const QString &sessionCode, const QString &number, int64_t lap);

private:
    QSqlDatabase m_db;
};

} // namespace vantrel
