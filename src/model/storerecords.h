#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace vantrel {

// The session store's records that a competitor carries: its drivers and its
// stints. Plain values read and written under the model lock (InputLock); the
// packed stream layout is in model/recordfields.h.

// One driver of a car (92 bytes packed: strings at 8 to 64, the rest plain
// bytes). Only DisplayName's place is fixed by existing snapshots; the other
// named fields were given free slots of the same layout.
struct TTeamDriver
{
    int32_t DriverIndex = 0;
    std::array<uint8_t, 4> Reserved4 {};
    QString FirstName;
    QString LastName;
    QString String24;
    QString String32;
    QString DisplayName;
    QString Hometown;
    QString Nationality;
    QString Grade;
    int32_t BestTime = 0; // the driver's best lap time, time units
    int32_t BestLapNumber = 0;
    std::array<uint8_t, 12> Reserved80 {};
};

// One stint of one car (132 bytes packed). Open while EndTime is 0.
struct TStint
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = 0;
    QString DriverName;
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    double StartTOD = 0; // date-time (fraction of a day without a date)
    double EndTOD = 0;
    int32_t StartTime = 0; // session elapsed time, time units
    int32_t EndTime = 0;
    int32_t StopTime = 0;
    QString TireType;
    int32_t StartRank = 0;
    int32_t EndRank = 0;
    int32_t GreenLaps = 0;
    int32_t YellowLaps = 0;
    int32_t FastLap = 0;
    double AverageTime = 0; // seconds
    double GreenAverage = 0;
    double YellowAverage = 0;
    double FastTime = 0;
    QString Note;
};

} // namespace vantrel
