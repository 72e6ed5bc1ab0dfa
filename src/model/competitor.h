#pragma once

#include "model/feedrecords.h"
#include "model/storerecords.h"
#include "platform/dynarray.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel {

// The car-number picture of a car as loaded from the car-numbers folder. The
// model keeps the file's bytes; windows decode them, since the model links no
// image library.
struct CarNumberImage
{
    QString fileName;
    QByteArray bytes;
};

// One car of the session (7018 bytes packed). Read and written under the model
// lock (InputLock). Copies share the DynArray buffers and the object slots of
// the source: a copy is not a snapshot and never releases anything; only
// ClearCompetitors and DeleteCompetitor release the owned objects of a car of
// the live field. Records read from a snapshot have empty object slots.
struct TCompetitorInfo
{
    QString Number; // the key, exactly as received
    QString DisplayNumber;
    int32_t TransponderID = 0;
    std::array<uint8_t, 4> Reserved20 {};
    QString LapFlagsText;
    QString FirstName;
    QString LastName;
    QString Reserved48;
    QString LapStatus;
    QString Make;
    QString Driver;
    DynArray<TTeamDriver> Drivers;
    int32_t ClassIndex = 0;
    int32_t Rank = 0;
    int32_t PrevRank = 0;
    int32_t Laps = 0;
    int32_t FastLap = 0;
    int32_t SecondBestLap = 0;
    int32_t RunningPosition = 0;
    int32_t GapOnTrack = 0;
    int32_t MinimumGap = 0;
    int32_t MinGapOnStraights = 0;
    int32_t TrackGapToTeamCar = 0;
    std::array<uint8_t, 8> Reserved132 {};
    int32_t LapsToGo = 0;
    int64_t ElapsedTime = 0;
    int64_t LapTime = 0;
    int64_t FastTime = 0;
    int64_t SecondBestTime = 0;
    int64_t LastCrossingTOD = 0;
    int64_t LapsLed = 0;
    int64_t StartPosition = 0;
    int64_t PitStops = 0;
    int64_t LastPitLap = 0;
    int32_t TireChangeLap = 0;
    int32_t NonTowFastTime = 0;
    int32_t NonTowFastLap = 0;
    int32_t NonTowRank = 0;
    int32_t AvgLapTime = 0;
    int32_t RollingAverage = 0;
    int32_t OverrideAverageLapTime = 0;
    QString Diff;
    QString Gap;
    QString Status;
    QString Reserved268;
    int32_t LapsDown = 0;
    int32_t GapLaps = 0;
    int64_t DiffTime = 0;
    int64_t GapTime = 0;
    QString Reserved300;
    QString GapOnTrackText;
    QString PriorCar;
    QString SectionPriorCar;
    double LastLapSpeed = 0;
    double BestLapSpeed = 0;
    double Double348 = 0;
    int32_t Int356 = 0;
    int32_t Int360 = 0;
    std::array<uint8_t, 17> Reserved364 {};
    uint8_t Byte381 = 0;
    QString TrackStatus;
    int32_t Points = 0;
    int32_t DriverPoints = 0;
    int32_t EntrantPoints = 0;
    int32_t ChassisPoints = 0;
    int32_t EnginePoints = 0;
    bool OffTrack = false;
    std::array<uint8_t, 8> Reserved411 {};
    QString Reserved419;
    QString HomeTown;
    QString Chassis;
    QString Aero;
    QString Engine;
    QString Tires;
    QString Nation;
    QString Sponsor;
    QString TeamName;
    QString ClassName;
    QString Reserved499;
    bool Rookie = false;
    std::array<uint8_t, 10> Reserved508 {};
    int64_t OverallBestTime = 0;
    std::array<uint8_t, 8> Reserved526 {};
    int64_t PracticeTime = 0;
    int64_t Reserved542 = 0;
    int32_t QualifyingPosition = 0;
    int32_t OverallRank = 0;
    int32_t Int558 = 0;
    int32_t QStartLap = 0;
    std::array<uint8_t, 4> Reserved566 {};
    QString ClassDiff;
    QString ClassGap;
    std::array<uint8_t, 28> Reserved586 {};
    DynArray<QString> DriverID;
    std::array<uint8_t, 32> Reserved622 {};
    double PitInTime = 0;
    std::array<uint8_t, 20> Reserved662 {};
    int32_t GreenFlagStops = 0;
    int32_t PushToPassRemaining = 0;
    int32_t Marker = 0;
    TLapTimesArray LapList; // element n = lap n; the last element is the lap in progress
    TLapTimesArray SortedLaps;
    DynArray<TSectionTimes> PitLanePassages;
    TLapTimes BestLap;
    TLapTimes BestLapDelta;
    TLapTimes OptimalLap;
    TLapTimes OptimalLapDelta;
    TLapTimes OptimalToSessionBest;
    TLapTimes BestRollingLap;
    TLapTimes BestRollingLapDelta;
    TLapTimes RollingLap;
    TLapTimes LapRecord3262;
    TLapTimes LapRecord3580;
    TLapTimes NonTowFastLapRecord;
    bool Selected = false;
    double FuelGreen = 0;
    double FuelYellow = 0;
    double FuelCapacity = 0;
    DynArray<int32_t> FuelWindows;
    int32_t Int4249 = 0;
    int32_t CurrentLap = 0;
    std::array<uint8_t, 1> Reserved4257 {};
    int32_t CarColor = 0; // TColor $00BBGGRR
    int32_t PenColor = 0;
    std::shared_ptr<CarNumberImage> CarImage;
    int32_t GraphColor = 0;
    int32_t GraphShape = 0;
    int32_t GraphSize = 0;
    int32_t GraphWidth = 0;
    int32_t CurrentStint = 0;
    std::array<uint8_t, 8> Reserved4294 {};
    DynArray<TStint> Stints;
    int64_t LapStartElapsed = 0;
    int64_t LastLineElapsed = 0;
    int64_t TimeIntoLap = 0;
    int32_t LineRank = 0;
    int32_t LastLapRank = 0;
    std::array<uint8_t, 4> Reserved4342 {};
    int32_t LiveRank = 0;
    int32_t DeltaToReference = 0;
    int32_t SectionDeltaToBest = 0;
    int32_t DeltaToOwnBest = 0;
    int32_t ProjectedLapTime = 0;
    int32_t ProjectedBestTime = 0;
    int32_t ProjectedQualTotal = 0;
    int32_t ProjectedPosition = 0;
    int32_t LiveProjectedRank = 0;
    int32_t ProjectedClassRank = 0;
    int32_t LineLapTime = 0;
    QString Reserved4390;
    int32_t QLaps = 0;
    TLapTimesArray QLapTimes;
    int32_t QTotalTime = 0;
    QString QStatus;
    int32_t QAttempt = 0;
    uint8_t QFlag = 0;
    int32_t QDay = 0;
    int32_t QualId = 0;
    QString Tire;
    int32_t OTEvent = 0;
    bool OTStatus = false;
    int32_t Passes = 0;
    int32_t TimesPassed = 0;
    int32_t BestPosition = 0;
    int32_t WorstPosition = 0;
    QString String4464;
    int32_t Int4472 = 0;
    TTelemetryData Telemetry;
    std::array<uint8_t, 2> Reserved5076 {};
    TTelemetryData PrevTelemetry;
    std::shared_ptr<TelemetrySampleList> CurrentLapTelemetry;
    std::shared_ptr<TelemetrySampleList> LastLapTelemetry;
    TLapTimes LapRecord5694;
    TLapTimes LapRecord6012;
    TLapTimes LapRecord6330;
    TLapTimes LapRecord6648;
    std::array<uint8_t, 24> Reserved6966 {};
    QString Reserved6990;
    int32_t DriverIndex = 0;
    int32_t CurrentDriverIndex = 0;
    int32_t ResultId = 0;
    std::array<uint8_t, 8> Reserved7010 {};
    // The track map's estimate of where the car is between crossings. Display
    // state: no snapshot or stream carries it, so a new or loaded car starts at 0.
    double MapDistance = 0; // metres into the lap
    double MapUpdateTime = 0; // monotonic ms of the last advance; 0 = never
    double MapDisplayDistance = 0; // metres: where the marker is held
    // The linear map's rounded time behind its reference car (time units), written at every
    // gap pass; 0 for the reference car and for cars without a usable crossing. Display
    // state like the map distances above.
    int32_t LinearMapGap = 0;
    // A car alert: its mark, value and time stamp (a day number, as the session tables hold
    // date-times). The linear map flashes a slow car red while a fresh alert with value 0 is set;
    // no record fills them yet, so they stay clear.
    uint8_t AlertMark = 0;
    double AlertValue = 0;
    double AlertTimeStamp = 0;
};

// The field of cars; a car's position in it is its competitor index.
using ArrayOfCompetitors = DynArray<TCompetitorInfo>;

} // namespace vantrel
