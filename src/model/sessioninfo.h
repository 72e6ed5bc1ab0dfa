#pragma once

#include "model/feedrecords.h"
#include "platform/dynarray.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>

namespace vantrel {

// A name/value pair of the session header's Values list (32 bytes packed). The
// value cannot be streamed, so the list is emptied before the header is.
struct TValuePair
{
    QString Name;
    QVariant Value;
};

// The session header (1161 bytes packed). Read and written under the model
// lock (InputLock). Times are integers in time units (ms x TimeUnit).
struct TSessionInfo
{
    QString Title;
    int32_t LapsToGo = 0;
    QString SessionCode;
    QString TimeToGoText;
    QString TimeOfDayText;
    QString ElapsedText;
    QString TrackStatus;
    QString PrevTrackStatus;
    QString Reserved60;
    QString EventName;
    QString EventShortName;
    QString Title2;
    QString Series;
    QString RunName;
    QString RunType; // "R", "Q", "P", "T"
    QString StateText;
    int32_t RunNr = 0;
    int32_t LeaderCurrentLap = 0;
    int32_t RaceLaps = 0;
    int32_t NumYellows = 0;
    int32_t Int140 = 0;
    int32_t Int144 = 0;
    int32_t LeadChanges = 0;
    std::array<uint8_t, 4> Reserved152 {};
    int32_t RunID = 0;
    double ElapsedSeconds = 0;
    double TimeToGoSeconds = 0;
    double ScheduledDuration = 0;
    double TrackLength = 0; // miles
    double AverageSpeed = 0;
    int32_t QRunLaps = 0;
    int32_t StartDate = 0;
    int32_t StartTime = 0;
    double StartDateTime = 0;
    double TimeOfDay = 0;
    int32_t TODOffset = 0;
    std::array<uint8_t, 1> Reserved232 {};
    double GreenTime = 0;
    double YellowTime = 0;
    double RedTime = 0;
    int32_t GreenLaps = 0;
    int32_t YellowLaps = 0;
    int32_t RedLaps = 0;
    double FlagStartTime = 0;
    int32_t QLaps = 0;
    int32_t Int281 = 0;
    QString LeaderNumber;
    uint16_t PitLaneStatus = 0;
    int32_t Int295 = 0;
    int32_t Int299 = 0;
    int32_t Int303 = 0;
    std::array<uint8_t, 4> Reserved307 {};
    int32_t TimeUnit = 0; // 1 = ms, 10 = 0.1 ms
    int32_t Decimals = 0;
    int32_t PaceLaps = 0;
    int64_t FeedTOD = 0;
    int32_t TimeZoneHours = 0;
    int32_t Int335 = 0;
    int32_t LeaderLapsToGo = 0;
    int32_t Int343 = 0;
    double AmbTemp = 0;
    double TrackTemp = 0;
    double Humidity = 0;
    double Pressure = 0;
    double WindSpeed = 0;
    QString WindDirection;
    double WindChill = 0;
    double RainToday = 0;
    std::array<uint8_t, 16> Reserved411 {};
    double DewPoint = 0;
    double HeatIndex = 0;
    double WeatherTime = 0;
    int32_t BestValidLapCar = 0;
    int32_t BestValidLapTime = 0;
    bool Metric = false;
    double ProjectedFinishTime = 0;
    std::array<uint8_t, 4> Reserved468 {};
    TLapTimes LapRecord472;
    TLapTimes LapRecord790;
    uint8_t Byte1108 = 0;
    int32_t Int1109 = 0;
    DynArray<TValuePair> Values;
    int32_t Int1121 = 0;
    std::array<uint8_t, 8> Reserved1125 {};
    int32_t Int1133 = 0;
    int32_t WarningTheshold = 0;
    int32_t AlertTheshold = 0;
    int32_t Int1145 = 0;
    int32_t Int1149 = 0;
    std::array<uint8_t, 8> Reserved1153 {};
};

} // namespace vantrel
