#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

struct TCompetitorInfo;
struct TSessionInfo;

// The weather at the end of a lap, as the lap record holds it.
struct LapWeatherValues
{
    double TrackTemp = 0;
    double AmbTemp = 0;
    double Humidity = 0;
    double Pressure = 0;
    double WindSpeed = 0;
    QString WindDirection;
    double WindChill = 0;
    double DewPoint = 0;
    double HeatIndex = 0;
};

// The values a completed-lap record writes into the session database: one
// Session row per car (its current standing) and, for a new lap, one SessionLog
// row. Members carry the column names. The Session row takes the columns the
// table has and skips the lap-only ones (Driver, DP2P, GapOnTrack, PriorCar,
// MinimumGap, MinGapOnStraights); an empty optional leaves its column out of
// a Session row and empty (null) in a SessionLog row.
struct CompletedLapRow
{
    QString SessionCode; // also the key the Session row is found by
    QString Number;
    int32_t TransponderID = -1;
    QString Driver;
    QString Class;
    int32_t Rank = 0;
    int32_t Laps = 0;
    int64_t ElapsedTime = 0;
    int64_t TOD = 0;
    int64_t LapTime = 0;
    QString LapStatus;
    int64_t FastTime = 0;
    int32_t FastLap = 0;
    int32_t TimeBLeader = 0;
    int32_t LapsBLeader = 0;
    int32_t TimeBPrec = 0;
    int32_t LapsBPrec = 0;
    int32_t OverallRank = 0;
    int64_t OverallBestTime = 0;
    QString Status; // as the record sent it, not the car's resulting status
    QString TrackStatus;
    int64_t PitStops = 0;
    int64_t LastPitLap = 0;
    int64_t StartPosition = 0;
    int64_t LapsLed = 0;
    QDateTime TimeStamp; // local time of writing
    int32_t GreenFlagStops = 0;
    int32_t PushToPass = 0;
    std::optional<int32_t> DP2P; // from the second lap on
    QString TireType;
    int32_t GapOnTrack = 0;
    QString PriorCar;
    int32_t MinimumGap = 0;
    int32_t MinGapOnStraights = 0;
    std::optional<int32_t> LeaderLap; // when the car's lap record exists
    std::optional<LapWeatherValues> Weather; // when the car's lap record exists
};

// A completed-lap row with what the car itself holds after its lap: every column but the
// session code, the car's number and transponder, the gaps to the leader and the car ahead and
// the status, which the caller fills from what it received. The time of day is the lap's.
CompletedLapRow CompletedLapRowOfCar(
    const TCompetitorInfo &car, const TSessionInfo &session, const QDateTime &stamp);

// Where the completed-lap record writes its rows. The feed declares it and the
// session store implements it on the session database; the program hands one
// to the handler's registration. Called on the thread that decodes, under
// InputLock; a write failure throws, which fails the record.
class LapRows
{
public:
    virtual ~LapRows() = default;

    // False while no session database is open: the record then writes nothing.
    virtual bool sessionTableExists() = 0;
    virtual bool sessionLogTableExists() = 0;

    // Edits the car's Session row (found by SessionCode, Number and
    // TransponderID as they will be stored) or inserts it when there is none.
    virtual void writeSessionRow(const CompletedLapRow &row) = 0;
    // Writes the lap's SessionLog row: one row per car and lap (found by SessionCode, Number
    // and Laps as they will be stored), holding the values last sent. A lap received again
    // with the same values (a race received again after a restart on the same session file)
    // changes nothing; a lap sent again with a corrected value rewrites its row. Returns
    // whether a row was added or changed.
    virtual bool addSessionLogRow(const CompletedLapRow &row) = 0;
    // The car's lap as its SessionLog row holds it (found as addSessionLogRow finds it), every
    // column but the time of writing; none when the lap has no row.
    virtual std::optional<CompletedLapRow> sessionLogRow(
        const QString &sessionCode, const QString &number, int32_t laps) = 0;
};

} // namespace vantrel
