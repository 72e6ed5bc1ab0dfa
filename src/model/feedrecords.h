#pragma once

#include "platform/dynarray.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// The records the timing feed writes into the session model: section passages,
// timing-line crossings, telemetry samples, laps and flag periods. They are
// plain values; their packed stream layout is in model/recordfields.h. Like the
// rest of the model they are read and written only under the model lock
// (InputLock). Fields that carry no name are named after their type and byte
// offset (`Double348`); reserved spans keep their bytes so that records read
// from a snapshot are written back unchanged.

// One section passage of a car (129 bytes packed).
struct TSectionTimes
{
    int32_t Lap = 0;
    QString Section; // section name; in session-best records the holder's car number
    int32_t SectionTime = 0; // time units, 0 = none
    int32_t ElapsedTime = 0;
    int64_t TOD = 0;
    int32_t StartTOD = 0; // time of day ($S records) or elapsed time (laps, crossings)
    int32_t EndTOD = 0;
    double StartDateTime = 0; // days since 1899-12-30
    double EndDateTime = 0;
    int32_t GapOnTrack = 0;
    QString PriorCar;
    QString Status; // "T" track, "P" pit, "U" unknown
    QString TrackStatus;
    int32_t Rank = 0; // leader's lap in lap records, section rank in best/optimal laps
    int32_t TimesPassed = 0;
    int32_t Passes = 0;
    bool PushToPassUsed = false;
    int32_t PushToPassRemaining = 0;
    int32_t PushToPassStart = 0; // push-to-pass count at the section's start (or used in it)
    std::array<uint8_t, 28> Reserved101 {};
};

// One timing-line crossing of a car (121 bytes packed).
struct TCrossingInfo
{
    QString Number;
    int64_t ElapsedTime = 0;
    int64_t TOD = 0;
    QString TrackStatus;
    QString CrossingStatus; // "T" or "P"
    QString Source;
    int32_t Lap = 0;
    QString PriorCar;
    int64_t GapOnTrack = 0;
    std::array<uint8_t, 1> Reserved68 {};
    int32_t OT_Event = 0;
    int32_t OT_Remain = 0;
    QString TimeLine;
    std::array<uint8_t, 16> Reserved85 {};
    int32_t LeaderLap = 0;
    std::array<uint8_t, 8> Reserved105 {};
    double CrossingDateTime = 0;
};

// One telemetry sample and the car's live position state (600 bytes packed).
struct TTelemetryData
{
    uint8_t Byte0 = 0; // cleared when Speed or RPM is 0 and by the telemetry reset
    double SampleTime = 0; // local date-time of the latest telemetry record
    int32_t Int9 = 0; // sample-frequency counter of the telemetry table
    int64_t Int13 = 0; // cleared with Int9
    double Double21 = 0; // copied into a SectionLog row's TOD by the crossing path
    double Distance = 0;
    std::array<uint8_t, 8> Reserved37 {};
    double Speed = 0;
    double RPM = 0;
    double Gear = 0;
    double Brake = 0;
    double Throttle = 0;
    double Steering = 0;
    double Double93 = 0; // cleared by the telemetry reset
    std::array<uint8_t, 64> Reserved101 {};
    QString String165;
    QString String173;
    QString String181;
    QString String189;
    double FuelUsed = 0;
    double PushToPassRemain = 0;
    double Double213 = 0; // re-published as field 14 of the $P line
    // The first four values of a $B record: the driver's heart rate (beats a minute),
    // respiration rate (breaths a minute) and skin temperature, then a fourth value that
    // nothing shows.
    double HeartRate = 0;
    double RespirationRate = 0;
    double SkinTemp = 0;
    double Double245 = 0;
    double AccelLateral = 0;
    double AccelLongitudal = 0;
    double AccelVertical = 0;
    std::array<uint8_t, 8> Reserved277 {};
    QString TireText;
    double PushToPassEvent = 0;
    bool PushToPassActive = false;
    std::array<uint8_t, 12> Reserved302 {};
    double PctRemain = 0;
    bool DeployActive = false;
    bool RegenActive = false;
    double Double324 = 0; // LapDistance (m) of the line the car crossed last
    double Double332 = 0; // local date-time of the last crossing that moved the car
    std::array<uint8_t, 8> Reserved340 {};
    double Double348 = 0; // pace ratio, 1.0 when unknown
    std::array<uint8_t, 8> Reserved356 {};
    int32_t CurrentSectionIndex = 0; // index in TrackData.SectionList, -1 unknown
    int32_t LastLineIndex = 0; // index in TrackData.TimeLines of the last line crossed
    int32_t TrackLineIndex = 0; // index of the main-track line standing for it
    QString LastLineName;
    QString String384; // track status sent with the last line crossing
    int32_t LastLineTime = 0; // elapsed time of that crossing
    std::array<uint8_t, 64> Reserved396 {};
    double TimeOfDay = 0; // milliseconds
    std::array<uint8_t, 60> Reserved468 {};
    QString String528; // source of the sample
    double GPSAltitude = 0;
    double GPSLatitude = 0;
    double GPSLongitude = 0;
    std::array<uint8_t, 40> Reserved560 {};
};

// One car's telemetry log (20 bytes packed), as telemetry log files hold it.
struct ArrayOfTelemetryData
{
    QString Number;
    int32_t Int8 = 0;
    DynArray<TTelemetryData> Samples;
};
using ArrayOfTelemLog = DynArray<ArrayOfTelemetryData>;

// A list of telemetry samples that a lap or a car owns. Only the program
// creates these; records read from a snapshot start without one.
struct TelemetrySampleList
{
    std::vector<TTelemetryData> samples;
};

// One lap of one car (318 bytes packed). Copying a lap shares its SectionTimes
// and Crossings buffers with the source (DynArray), as every special-lap copy
// relies on; TelemetryList is shared by copies and released only by the
// competitor clean-up.
struct TLapTimes
{
    int32_t Rank = 0;
    int32_t ClassRank = 0;
    int32_t Lap = 0;
    int64_t LapTime = 0;
    int64_t ElapsedTime = 0;
    int64_t TOD = 0;
    QString Diff;
    QString Gap;
    int32_t Passes = 0;
    int32_t TimesPassed = 0;
    QString LapStatus;
    QString TrackStatus;
    QString Driver;
    int32_t GapOnTrack = 0;
    int32_t MinimumGap = 0;
    int32_t MinGapOnStraights = 0;
    QString PriorCar;
    QString MinGapPriorCar;
    int32_t LeaderLap = 0;
    int32_t ClassLeaderLap = 0;
    double Brake = 0;
    double Throttle = 0;
    std::array<uint8_t, 4> Reserved136 {};
    double FuelUsed = 0;
    double MeasuredFuelUsed = 0; // litres, cumulative
    QString TireType;
    int32_t OTEvent = 0;
    int32_t PushToPass = 0;
    int32_t DP2P = 0;
    bool P2PUsed = false;
    bool TowLap = false;
    int32_t StintLap = 0;
    double TrackTemp = 0;
    double AmbTemp = 0;
    double Humidity = 0;
    double Pressure = 0;
    double WindSpeed = 0;
    QString WindDirection;
    std::array<uint8_t, 8> Reserved230 {};
    double WindChill = 0;
    double RainToday = 0;
    double RainYesterday = 0;
    std::array<uint8_t, 8> Reserved262 {};
    double DewPoint = 0;
    double HeatIndex = 0;
    DynArray<TSectionTimes> SectionTimes; // element k = section k of TrackData.SectionList
    DynArray<TCrossingInfo> Crossings; // element k = timing line k of TrackData.TimeLines
    std::shared_ptr<TelemetrySampleList> TelemetryList;
    int64_t ChartValue = 0;
};
using TLapTimesArray = DynArray<TLapTimes>;

// One track-status (flag) period (88 bytes packed).
struct TFlagInfo
{
    int32_t Sequence = 0;
    QString TrackStatus;
    std::array<uint8_t, 8> Reserved12 {};
    int32_t StartElapsed = 0;
    QString Leader;
    int32_t LeaderLap = 0;
    int32_t GreenTime = 0;
    int32_t GreenLaps = 0;
    int32_t YellowTime = 0;
    int32_t YellowLaps = 0;
    int32_t RedTime = 0;
    int32_t NumYellows = 0;
    int32_t LeadChanges = 0;
    double AverageSpeed = 0;
    std::array<uint8_t, 8> Reserved72 {};
    QString Comment;
};
using ArrayOfFlagInfo = DynArray<TFlagInfo>;

// What a SessionLog row took from its car's standing when the feed's completed lap wrote it
// (117 bytes packed). The lap's own record keeps none of it, so a session sent whole carries
// these beside its laps and its receiver stores the rows as they were written.
struct TLapRowStanding
{
    QString Number;
    int32_t Lap = 0;
    int64_t ElapsedTime = 0;
    int64_t FastTime = 0;
    int32_t FastLap = 0;
    int32_t TimeBLeader = 0;
    int32_t LapsBLeader = 0;
    int32_t TimeBPrec = 0;
    int32_t LapsBPrec = 0;
    int32_t OverallRank = 0;
    int64_t OverallBestTime = 0;
    QString Status;
    int64_t PitStops = 0;
    int64_t LastPitLap = 0;
    int64_t StartPosition = 0;
    int64_t LapsLed = 0;
    int32_t GreenFlagStops = 0;
    int32_t MinimumGap = 0;
    int32_t MinGapOnStraights = 0;
    bool HasDP2P = false; // the row's DP2P is empty on a car's first lap
    int32_t DP2P = 0;
};

// What a LineCrossingLog row took from its car's standing at the crossing (40 bytes packed):
// the time into the lap, push-to-pass event and leader's lap, which the crossing's own record
// does not keep. Found again by car, line and elapsed time.
struct TCrossingRowStanding
{
    QString Number;
    QString TimeLine;
    int64_t ElapsedTime = 0;
    int32_t TimeToLine = 0;
    int32_t QTimeToLine = 0;
    int32_t OT_Event = 0;
    int32_t LeaderLap = 0;
};

// A SectionLog row as the feed wrote it (108 bytes packed): appended where no row of its key
// was stored yet, or, where Put is set, put in place of the row of its key or of its passage
// (a section record). The row keeps the car's status, lap status, car ahead and push-to-pass
// state of that moment, which the laps' final section times do not keep.
struct TSectionRowStanding
{
    QString SessionCode;
    QString Number;
    QString Driver;
    int32_t TransponderID = 0;
    QString Section;
    bool HasElapsedTime = false;
    int32_t ElapsedTime = 0;
    bool HasTOD = false;
    int64_t TOD = 0;
    int32_t SectionTime = 0;
    int32_t Lap = 0;
    QString TrackStatus;
    QString Status;
    int64_t GapOnTrack = 0;
    QString PriorCar;
    QString LapStatus;
    QString TireType;
    bool OT_Status = false;
    bool Put = false;
};

// What the FlagTimes row of a flag period last took from its flag record (9 bytes packed): the
// time since the period began, which the period itself does not keep.
struct TFlagRowStanding
{
    bool HasDuration = false;
    double Duration = 0;
};

// What a car's Session row was last written with that a later correction changes elsewhere
// (24 bytes packed): an invalidated or deleted lap marks the lap and the lap's own row, while
// the car's row keeps the lap status and status of its last write.
struct TCarRowStanding
{
    QString Number;
    QString Status;
    QString LapStatus;
};

// Where a FlagTimes row says its period began, as last written (18 bytes packed): a period
// opened by a flag record or a heartbeat has no start of its own until a series heartbeat
// gives it one, while its row has the flag-period start of that moment from the first.
struct TFlagRowStart
{
    bool HasElapsedTime = false;
    double ElapsedTime = 0;
    bool HasTOD = false;
    double TOD = 0;
};

// The standings a reader of the fifth value alone does not know (16 bytes packed; the flag
// starts by period): the snapshot's sixth value, left out when both lists are empty.
struct TFurtherRowStandings
{
    DynArray<TCarRowStanding> Cars;
    DynArray<TFlagRowStart> FlagStarts;
};

// The standings of every row the feed wrote for the session, in the order they were written
// (32 bytes packed; the flag rows by period): the snapshot's fifth value, left out when all
// lists are empty. Further is not part of it: it travels as the sixth value.
struct TRowStandings
{
    DynArray<TLapRowStanding> Laps;
    DynArray<TCrossingRowStanding> Crossings;
    DynArray<TSectionRowStanding> Sections;
    DynArray<TFlagRowStanding> Flags;
    TFurtherRowStandings Further;
};

} // namespace vantrel
