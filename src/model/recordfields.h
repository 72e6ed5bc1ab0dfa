/*
 * Maps six in-memory record types to fixed byte positions in the stream. Each RecordLayout
 * specialisation pairs a PackedSize with a fields function that hands a visitor one entry per
 * stream field: its name, its byte offset and a pointer to the member. Code that needs a layout
 * passes in its own visitor, so the listing itself holds no reading or writing logic and no state.
 * The static_assert after each specialisation checks it at compile time. To change a layout, the
 * entry, the offsets after it and PackedSize have to move together.
 */
#pragma once

#include "model/competitor.h"
#include "model/feedfields.h"
#include "model/fieldtable.h"
#include "model/sessioninfo.h"
#include "model/trackdata.h"

#include <cstdint>

namespace vantrel {

// Packed stream layouts of the competitor, session header and track records,
// field by field in stream order; the feed and store records' layouts come
// from model/feedfields.h. A layout that does not add up to its packed size
// fails the build.

template<> struct RecordLayout<TCompetitorInfo>
{
    // The last field, Reserved7010, starts at 7010 and takes the remaining 8 bytes, which gives
    // 7018. A field added at the end must raise this number by its width; one added in the middle
    // must also raise each later offset.
    static constexpr int32_t PackedSize = 7018;
    // The same visitor object is called for each field in source order, so it can carry state,
    // such as a running offset, from one call to the next. Being static and constexpr, the
    // function needs no record instance and can be evaluated inside the static_assert below.
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // An entry's width is the distance to the next offset: Number runs from 0 to 8,
        // TransponderID from 16 to 20. The quoted name repeats the member's spelling. The compiler
        // checks the member pointer but not the text, so a rename has to change both.
        v(field("Number", 0, &TCompetitorInfo::Number));
        v(field("DisplayNumber", 8, &TCompetitorInfo::DisplayNumber));
        v(field("TransponderID", 16, &TCompetitorInfo::TransponderID));
        // Reserved fields are listed like the others because their bytes still take up room in the
        // stream. Without this entry there would be a hole of 4 bytes between 20 and 24, and the
        // layout would no longer add up.
        v(field("Reserved20", 20, &TCompetitorInfo::Reserved20));
        v(field("LapFlagsText", 24, &TCompetitorInfo::LapFlagsText));
        v(field("FirstName", 32, &TCompetitorInfo::FirstName));
        v(field("LastName", 40, &TCompetitorInfo::LastName));
        v(field("Reserved48", 48, &TCompetitorInfo::Reserved48));
        v(field("LapStatus", 56, &TCompetitorInfo::LapStatus));
        v(field("Make", 64, &TCompetitorInfo::Make));
        v(field("Driver", 72, &TCompetitorInfo::Driver));
        v(field("Drivers", 80, &TCompetitorInfo::Drivers));
        v(field("ClassIndex", 88, &TCompetitorInfo::ClassIndex));
        v(field("Rank", 92, &TCompetitorInfo::Rank));
        // Rank and PrevRank are both 4 bytes wide, so exchanging the two members would leave the
        // offsets and the total unchanged and the build would still pass. The match between name,
        // offset and member has to be kept by hand wherever neighbours share a width.
        v(field("PrevRank", 96, &TCompetitorInfo::PrevRank));
        v(field("Laps", 100, &TCompetitorInfo::Laps));
        v(field("FastLap", 104, &TCompetitorInfo::FastLap));
        v(field("SecondBestLap", 108, &TCompetitorInfo::SecondBestLap));
        v(field("RunningPosition", 112, &TCompetitorInfo::RunningPosition));
        v(field("GapOnTrack", 116, &TCompetitorInfo::GapOnTrack));
        v(field("MinimumGap", 120, &TCompetitorInfo::MinimumGap));
        v(field("MinGapOnStraights", 124, &TCompetitorInfo::MinGapOnStraights));
        v(field("TrackGapToTeamCar", 128, &TCompetitorInfo::TrackGapToTeamCar));
        v(field("Reserved132", 132, &TCompetitorInfo::Reserved132));
        v(field("LapsToGo", 140, &TCompetitorInfo::LapsToGo));
        v(field("ElapsedTime", 144, &TCompetitorInfo::ElapsedTime));
        v(field("LapTime", 152, &TCompetitorInfo::LapTime));
        v(field("FastTime", 160, &TCompetitorInfo::FastTime));
        v(field("SecondBestTime", 168, &TCompetitorInfo::SecondBestTime));
        v(field("LastCrossingTOD", 176, &TCompetitorInfo::LastCrossingTOD));
        v(field("LapsLed", 184, &TCompetitorInfo::LapsLed));
        v(field("StartPosition", 192, &TCompetitorInfo::StartPosition));
        v(field("PitStops", 200, &TCompetitorInfo::PitStops));
        v(field("LastPitLap", 208, &TCompetitorInfo::LastPitLap));
        v(field("TireChangeLap", 216, &TCompetitorInfo::TireChangeLap));
        // This time takes 4 bytes, 220 to 224, while FastTime above takes 8, 160 to 168. Times in
        // this record do not share one width, so read it from the offsets and the member's type,
        // not from the name.
        v(field("NonTowFastTime", 220, &TCompetitorInfo::NonTowFastTime));
        v(field("NonTowFastLap", 224, &TCompetitorInfo::NonTowFastLap));
        v(field("NonTowRank", 228, &TCompetitorInfo::NonTowRank));
        v(field("AvgLapTime", 232, &TCompetitorInfo::AvgLapTime));
        v(field("RollingAverage", 236, &TCompetitorInfo::RollingAverage));
        v(field("OverrideAverageLapTime", 240, &TCompetitorInfo::OverrideAverageLapTime));
        v(field("Diff", 244, &TCompetitorInfo::Diff));
        v(field("Gap", 252, &TCompetitorInfo::Gap));
        v(field("Status", 260, &TCompetitorInfo::Status));
        v(field("Reserved268", 268, &TCompetitorInfo::Reserved268));
        // Two 4-byte fields are followed by two 8-byte ones: 276 + 4 + 4 + 8 + 8 = 300, where
        // Reserved300 begins. Diff and Gap, further up, are separate 8-byte fields with their own
        // places in the stream.
        v(field("LapsDown", 276, &TCompetitorInfo::LapsDown));
        v(field("GapLaps", 280, &TCompetitorInfo::GapLaps));
        v(field("DiffTime", 284, &TCompetitorInfo::DiffTime));
        v(field("GapTime", 292, &TCompetitorInfo::GapTime));
        v(field("Reserved300", 300, &TCompetitorInfo::Reserved300));
        v(field("GapOnTrackText", 308, &TCompetitorInfo::GapOnTrackText));
        v(field("PriorCar", 316, &TCompetitorInfo::PriorCar));
        v(field("SectionPriorCar", 324, &TCompetitorInfo::SectionPriorCar));
        v(field("LastLapSpeed", 332, &TCompetitorInfo::LastLapSpeed));
        v(field("BestLapSpeed", 340, &TCompetitorInfo::BestLapSpeed));
        v(field("Double348", 348, &TCompetitorInfo::Double348));
        v(field("Int356", 356, &TCompetitorInfo::Int356));
        v(field("Int360", 360, &TCompetitorInfo::Int360));
        v(field("Reserved364", 364, &TCompetitorInfo::Reserved364));
        // Reserved364 spans 17 bytes, 364 to 381, and this field one more, so TrackStatus starts
        // at 382. The stream has no alignment padding: from here on, multi-byte fields can start
        // at offsets that are not multiples of 4, and such bytes must not be read through an
        // ordinary aligned pointer.
        v(field("Byte381", 381, &TCompetitorInfo::Byte381));
        v(field("TrackStatus", 382, &TCompetitorInfo::TrackStatus));
        v(field("Points", 390, &TCompetitorInfo::Points));
        v(field("DriverPoints", 394, &TCompetitorInfo::DriverPoints));
        v(field("EntrantPoints", 398, &TCompetitorInfo::EntrantPoints));
        v(field("ChassisPoints", 402, &TCompetitorInfo::ChassisPoints));
        v(field("EnginePoints", 406, &TCompetitorInfo::EnginePoints));
        v(field("OffTrack", 410, &TCompetitorInfo::OffTrack));
        v(field("Reserved411", 411, &TCompetitorInfo::Reserved411));
        v(field("Reserved419", 419, &TCompetitorInfo::Reserved419));
        v(field("HomeTown", 427, &TCompetitorInfo::HomeTown));
        v(field("Chassis", 435, &TCompetitorInfo::Chassis));
        v(field("Aero", 443, &TCompetitorInfo::Aero));
        v(field("Engine", 451, &TCompetitorInfo::Engine));
        v(field("Tires", 459, &TCompetitorInfo::Tires));
        v(field("Nation", 467, &TCompetitorInfo::Nation));
        v(field("Sponsor", 475, &TCompetitorInfo::Sponsor));
        v(field("TeamName", 483, &TCompetitorInfo::TeamName));
        v(field("ClassName", 491, &TCompetitorInfo::ClassName));
        v(field("Reserved499", 499, &TCompetitorInfo::Reserved499));
        v(field("Rookie", 507, &TCompetitorInfo::Rookie));
        // Reserved blocks differ in length: this one is 10 bytes, 508 to 518, Reserved586 is 28,
        // Reserved622 is 32 and Reserved662 is 20. The member types have to keep exactly these
        // sizes, or each field behind them no longer sits at its listed offset.
        v(field("Reserved508", 508, &TCompetitorInfo::Reserved508));
        v(field("OverallBestTime", 518, &TCompetitorInfo::OverallBestTime));
        v(field("Reserved526", 526, &TCompetitorInfo::Reserved526));
        v(field("PracticeTime", 534, &TCompetitorInfo::PracticeTime));
        v(field("Reserved542", 542, &TCompetitorInfo::Reserved542));
        v(field("QualifyingPosition", 550, &TCompetitorInfo::QualifyingPosition));
        v(field("OverallRank", 554, &TCompetitorInfo::OverallRank));
        v(field("Int558", 558, &TCompetitorInfo::Int558));
        // Entries follow the stream order and are not grouped by use. QStartLap stands here at 562
        // while QTotalTime, which CalcQualifyingRun fills together with it, is at 4410, so a
        // stored qualifying run touches two distant parts of the record.
        v(field("QStartLap", 562, &TCompetitorInfo::QStartLap));
        v(field("Reserved566", 566, &TCompetitorInfo::Reserved566));
        v(field("ClassDiff", 570, &TCompetitorInfo::ClassDiff));
        v(field("ClassGap", 578, &TCompetitorInfo::ClassGap));
        v(field("Reserved586", 586, &TCompetitorInfo::Reserved586));
        v(field("DriverID", 614, &TCompetitorInfo::DriverID));
        v(field("Reserved622", 622, &TCompetitorInfo::Reserved622));
        v(field("PitInTime", 654, &TCompetitorInfo::PitInTime));
        v(field("Reserved662", 662, &TCompetitorInfo::Reserved662));
        v(field("GreenFlagStops", 682, &TCompetitorInfo::GreenFlagStops));
        v(field("PushToPassRemaining", 686, &TCompetitorInfo::PushToPassRemaining));
        v(field("Marker", 690, &TCompetitorInfo::Marker));
        // LapList grows with the laps driven, yet its place here is a fixed slot of 8 bytes, 694
        // to 702, and SortedLaps and PitLanePassages have slots of the same width. The packed size
        // of a car therefore does not depend on how many laps it has.
        v(field("LapList", 694, &TCompetitorInfo::LapList));
        v(field("SortedLaps", 702, &TCompetitorInfo::SortedLaps));
        v(field("PitLanePassages", 710, &TCompetitorInfo::PitLanePassages));
        // From here to NonTowFastLapRecord there are eleven fields of 318 bytes each, embedded in
        // full: 718 + 11 * 318 = 4216, the offset of Selected. If the type behind one of them
        // changes size, the offsets of all later fields change with it.
        v(field("BestLap", 718, &TCompetitorInfo::BestLap));
        v(field("BestLapDelta", 1036, &TCompetitorInfo::BestLapDelta));
        v(field("OptimalLap", 1354, &TCompetitorInfo::OptimalLap));
        v(field("OptimalLapDelta", 1672, &TCompetitorInfo::OptimalLapDelta));
        v(field("OptimalToSessionBest", 1990, &TCompetitorInfo::OptimalToSessionBest));
        v(field("BestRollingLap", 2308, &TCompetitorInfo::BestRollingLap));
        v(field("BestRollingLapDelta", 2626, &TCompetitorInfo::BestRollingLapDelta));
        v(field("RollingLap", 2944, &TCompetitorInfo::RollingLap));
        v(field("LapRecord3262", 3262, &TCompetitorInfo::LapRecord3262));
        v(field("LapRecord3580", 3580, &TCompetitorInfo::LapRecord3580));
        v(field("NonTowFastLapRecord", 3898, &TCompetitorInfo::NonTowFastLapRecord));
        v(field("Selected", 4216, &TCompetitorInfo::Selected));
        v(field("FuelGreen", 4217, &TCompetitorInfo::FuelGreen));
        v(field("FuelYellow", 4225, &TCompetitorInfo::FuelYellow));
        v(field("FuelCapacity", 4233, &TCompetitorInfo::FuelCapacity));
        v(field("FuelWindows", 4241, &TCompetitorInfo::FuelWindows));
        v(field("Int4249", 4249, &TCompetitorInfo::Int4249));
        v(field("CurrentLap", 4253, &TCompetitorInfo::CurrentLap));
        // One reserved byte, 4257 to 4258, so CarColor starts at 4258. The colour and graph fields
        // that follow take 4 bytes each, except CarImage, which takes 8: 4258 + 4 + 4 + 8 + 4 * 4
        // = 4290, the offset of CurrentStint.
        v(field("Reserved4257", 4257, &TCompetitorInfo::Reserved4257));
        v(field("CarColor", 4258, &TCompetitorInfo::CarColor));
        v(field("PenColor", 4262, &TCompetitorInfo::PenColor));
        v(field("CarImage", 4266, &TCompetitorInfo::CarImage));
        v(field("GraphColor", 4274, &TCompetitorInfo::GraphColor));
        v(field("GraphShape", 4278, &TCompetitorInfo::GraphShape));
        v(field("GraphSize", 4282, &TCompetitorInfo::GraphSize));
        v(field("GraphWidth", 4286, &TCompetitorInfo::GraphWidth));
        v(field("CurrentStint", 4290, &TCompetitorInfo::CurrentStint));
        v(field("Reserved4294", 4294, &TCompetitorInfo::Reserved4294));
        v(field("Stints", 4302, &TCompetitorInfo::Stints));
        v(field("LapStartElapsed", 4310, &TCompetitorInfo::LapStartElapsed));
        v(field("LastLineElapsed", 4318, &TCompetitorInfo::LastLineElapsed));
        v(field("TimeIntoLap", 4326, &TCompetitorInfo::TimeIntoLap));
        v(field("LineRank", 4334, &TCompetitorInfo::LineRank));
        v(field("LastLapRank", 4338, &TCompetitorInfo::LastLapRank));
        v(field("Reserved4342", 4342, &TCompetitorInfo::Reserved4342));
        v(field("LiveRank", 4346, &TCompetitorInfo::LiveRank));
        // Ten 4-byte fields in a row, 4350 + 10 * 4 = 4390, with deltas, times and ranks side by
        // side. None of them differs in width, so the size check cannot tell them apart and their
        // order must be compared with the stream by eye.
        v(field("DeltaToReference", 4350, &TCompetitorInfo::DeltaToReference));
        v(field("SectionDeltaToBest", 4354, &TCompetitorInfo::SectionDeltaToBest));
        v(field("DeltaToOwnBest", 4358, &TCompetitorInfo::DeltaToOwnBest));
        v(field("ProjectedLapTime", 4362, &TCompetitorInfo::ProjectedLapTime));
        v(field("ProjectedBestTime", 4366, &TCompetitorInfo::ProjectedBestTime));
        v(field("ProjectedQualTotal", 4370, &TCompetitorInfo::ProjectedQualTotal));
        v(field("ProjectedPosition", 4374, &TCompetitorInfo::ProjectedPosition));
        v(field("LiveProjectedRank", 4378, &TCompetitorInfo::LiveProjectedRank));
        v(field("ProjectedClassRank", 4382, &TCompetitorInfo::ProjectedClassRank));
        v(field("LineLapTime", 4386, &TCompetitorInfo::LineLapTime));
        v(field("Reserved4390", 4390, &TCompetitorInfo::Reserved4390));
        v(field("QLaps", 4398, &TCompetitorInfo::QLaps));
        v(field("QLapTimes", 4402, &TCompetitorInfo::QLapTimes));
        // Four bytes, 4410 to 4414, so a run total has to fit in 32 bits. CalcQualifyingRun throws
        // for a larger total, which keeps a truncated one out of this field.
        v(field("QTotalTime", 4410, &TCompetitorInfo::QTotalTime));
        v(field("QStatus", 4414, &TCompetitorInfo::QStatus));
        v(field("QAttempt", 4422, &TCompetitorInfo::QAttempt));
        v(field("QFlag", 4426, &TCompetitorInfo::QFlag));
        v(field("QDay", 4427, &TCompetitorInfo::QDay));
        v(field("QualId", 4431, &TCompetitorInfo::QualId));
        v(field("Tire", 4435, &TCompetitorInfo::Tire));
        v(field("OTEvent", 4443, &TCompetitorInfo::OTEvent));
        v(field("OTStatus", 4447, &TCompetitorInfo::OTStatus));
        v(field("Passes", 4448, &TCompetitorInfo::Passes));
        v(field("TimesPassed", 4452, &TCompetitorInfo::TimesPassed));
        v(field("BestPosition", 4456, &TCompetitorInfo::BestPosition));
        v(field("WorstPosition", 4460, &TCompetitorInfo::WorstPosition));
        v(field("String4464", 4464, &TCompetitorInfo::String4464));
        v(field("Int4472", 4472, &TCompetitorInfo::Int4472));
        // Telemetry is embedded whole, 600 bytes from 4476 to 5076. After a 2-byte reserve,
        // PrevTelemetry takes another 600, from 5078 to 5678. CurrentLapTelemetry and
        // LastLapTelemetry have slots of only 8 bytes, so the four cannot be handled as equals.
        v(field("Telemetry", 4476, &TCompetitorInfo::Telemetry));
        v(field("Reserved5076", 5076, &TCompetitorInfo::Reserved5076));
        v(field("PrevTelemetry", 5078, &TCompetitorInfo::PrevTelemetry));
        v(field("CurrentLapTelemetry", 5678, &TCompetitorInfo::CurrentLapTelemetry));
        v(field("LastLapTelemetry", 5686, &TCompetitorInfo::LastLapTelemetry));
        // Four more fields of 318 bytes: 5694 + 4 * 318 = 6966, where Reserved6966 begins. A
        // change to the size of that record type has to be carried through both this group and the
        // one starting at BestLap.
        v(field("LapRecord5694", 5694, &TCompetitorInfo::LapRecord5694));
        v(field("LapRecord6012", 6012, &TCompetitorInfo::LapRecord6012));
        v(field("LapRecord6330", 6330, &TCompetitorInfo::LapRecord6330));
        v(field("LapRecord6648", 6648, &TCompetitorInfo::LapRecord6648));
        v(field("Reserved6966", 6966, &TCompetitorInfo::Reserved6966));
        v(field("Reserved6990", 6990, &TCompetitorInfo::Reserved6990));
        v(field("DriverIndex", 6998, &TCompetitorInfo::DriverIndex));
        v(field("CurrentDriverIndex", 7002, &TCompetitorInfo::CurrentDriverIndex));
        v(field("ResultId", 7006, &TCompetitorInfo::ResultId));
        v(field("Reserved7010", 7010, &TCompetitorInfo::Reserved7010));
    }
};
// Evaluated in each source file that includes this header, so a wrong offset stops the build
// before a record is read or written. The types of the embedded records must be complete here,
// which is why the includes above cannot be replaced by forward declarations.
static_assert(isContiguousLayout<TCompetitorInfo>());

template<> struct RecordLayout<TValuePair>
{
    // Name takes 8 bytes and Value the other 24, from 8 to 32. Value is thus wider than the 8-byte
    // slots used for text elsewhere, and a new type for it has to keep that width in the stream.
    static constexpr int32_t PackedSize = 32;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Name", 0, &TValuePair::Name));
        v(field("Value", 8, &TValuePair::Value));
    }
};
static_assert(isContiguousLayout<TValuePair>());

template<> struct RecordLayout<TSessionInfo>
{
    // Reserved1153 starts at 1153 and takes the last 8 bytes, which gives 1161.
    static constexpr int32_t PackedSize = 1161;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Title", 0, &TSessionInfo::Title));
        v(field("LapsToGo", 8, &TSessionInfo::LapsToGo));
        v(field("SessionCode", 12, &TSessionInfo::SessionCode));
        // TimeToGoText, TimeOfDayText and ElapsedText have their own slots, apart from
        // TimeToGoSeconds, TimeOfDay and ElapsedSeconds further down. Writing one member of such a
        // pair does not update the other, so code that changes a time has to set both if both are
        // to agree.
        v(field("TimeToGoText", 20, &TSessionInfo::TimeToGoText));
        v(field("TimeOfDayText", 28, &TSessionInfo::TimeOfDayText));
        v(field("ElapsedText", 36, &TSessionInfo::ElapsedText));
        v(field("TrackStatus", 44, &TSessionInfo::TrackStatus));
        v(field("PrevTrackStatus", 52, &TSessionInfo::PrevTrackStatus));
        v(field("Reserved60", 60, &TSessionInfo::Reserved60));
        v(field("EventName", 68, &TSessionInfo::EventName));
        v(field("EventShortName", 76, &TSessionInfo::EventShortName));
        v(field("Title2", 84, &TSessionInfo::Title2));
        v(field("Series", 92, &TSessionInfo::Series));
        v(field("RunName", 100, &TSessionInfo::RunName));
        v(field("RunType", 108, &TSessionInfo::RunType));
        v(field("StateText", 116, &TSessionInfo::StateText));
        v(field("RunNr", 124, &TSessionInfo::RunNr));
        v(field("LeaderCurrentLap", 128, &TSessionInfo::LeaderCurrentLap));
        v(field("RaceLaps", 132, &TSessionInfo::RaceLaps));
        v(field("NumYellows", 136, &TSessionInfo::NumYellows));
        v(field("Int140", 140, &TSessionInfo::Int140));
        v(field("Int144", 144, &TSessionInfo::Int144));
        v(field("LeadChanges", 148, &TSessionInfo::LeadChanges));
        v(field("Reserved152", 152, &TSessionInfo::Reserved152));
        v(field("RunID", 156, &TSessionInfo::RunID));
        v(field("ElapsedSeconds", 160, &TSessionInfo::ElapsedSeconds));
        v(field("TimeToGoSeconds", 168, &TSessionInfo::TimeToGoSeconds));
        v(field("ScheduledDuration", 176, &TSessionInfo::ScheduledDuration));
        v(field("TrackLength", 184, &TSessionInfo::TrackLength));
        v(field("AverageSpeed", 192, &TSessionInfo::AverageSpeed));
        // The run length that CalcQualifyingRun works with. The session's QLaps at 277 is a
        // different 4-byte field, and so is the QLaps of each car; filling one says nothing about
        // the others.
        v(field("QRunLaps", 200, &TSessionInfo::QRunLaps));
        v(field("StartDate", 204, &TSessionInfo::StartDate));
        // TimelineCheckTimes treats a value of 0 or less as a session without a start time and
        // then returns no checks. StartDate and StartTime take 4 bytes each, while StartDateTime
        // behind them takes 8, 212 to 220.
        v(field("StartTime", 208, &TSessionInfo::StartTime));
        v(field("StartDateTime", 212, &TSessionInfo::StartDateTime));
        v(field("TimeOfDay", 220, &TSessionInfo::TimeOfDay));
        v(field("TODOffset", 228, &TSessionInfo::TODOffset));
        // A single reserved byte moves the fields behind it to odd offsets. Three 8-byte times and
        // three 4-byte lap counts follow: 233 + 3 * 8 + 3 * 4 = 269, the offset of FlagStartTime.
        v(field("Reserved232", 232, &TSessionInfo::Reserved232));
        v(field("GreenTime", 233, &TSessionInfo::GreenTime));
        v(field("YellowTime", 241, &TSessionInfo::YellowTime));
        v(field("RedTime", 249, &TSessionInfo::RedTime));
        v(field("GreenLaps", 257, &TSessionInfo::GreenLaps));
        v(field("YellowLaps", 261, &TSessionInfo::YellowLaps));
        v(field("RedLaps", 265, &TSessionInfo::RedLaps));
        v(field("FlagStartTime", 269, &TSessionInfo::FlagStartTime));
        v(field("QLaps", 277, &TSessionInfo::QLaps));
        v(field("Int281", 281, &TSessionInfo::Int281));
        v(field("LeaderNumber", 285, &TSessionInfo::LeaderNumber));
        // Only 2 bytes wide, 293 to 295, whereas TrackStatus at 44 has an 8-byte slot. The two
        // status fields cannot share a member type without moving everything from Int295 onwards.
        v(field("PitLaneStatus", 293, &TSessionInfo::PitLaneStatus));
        v(field("Int295", 295, &TSessionInfo::Int295));
        v(field("Int299", 299, &TSessionInfo::Int299));
        v(field("Int303", 303, &TSessionInfo::Int303));
        v(field("Reserved307", 307, &TSessionInfo::Reserved307));
        v(field("TimeUnit", 311, &TSessionInfo::TimeUnit));
        v(field("Decimals", 315, &TSessionInfo::Decimals));
        v(field("PaceLaps", 319, &TSessionInfo::PaceLaps));
        v(field("FeedTOD", 323, &TSessionInfo::FeedTOD));
        v(field("TimeZoneHours", 331, &TSessionInfo::TimeZoneHours));
        v(field("Int335", 335, &TSessionInfo::Int335));
        v(field("LeaderLapsToGo", 339, &TSessionInfo::LeaderLapsToGo));
        v(field("Int343", 343, &TSessionInfo::Int343));
        v(field("AmbTemp", 347, &TSessionInfo::AmbTemp));
        v(field("TrackTemp", 355, &TSessionInfo::TrackTemp));
        v(field("Humidity", 363, &TSessionInfo::Humidity));
        v(field("Pressure", 371, &TSessionInfo::Pressure));
        v(field("WindSpeed", 379, &TSessionInfo::WindSpeed));
        v(field("WindDirection", 387, &TSessionInfo::WindDirection));
        v(field("WindChill", 395, &TSessionInfo::WindChill));
        v(field("RainToday", 403, &TSessionInfo::RainToday));
        v(field("Reserved411", 411, &TSessionInfo::Reserved411));
        v(field("DewPoint", 427, &TSessionInfo::DewPoint));
        v(field("HeatIndex", 435, &TSessionInfo::HeatIndex));
        v(field("WeatherTime", 443, &TSessionInfo::WeatherTime));
        v(field("BestValidLapCar", 451, &TSessionInfo::BestValidLapCar));
        v(field("BestValidLapTime", 455, &TSessionInfo::BestValidLapTime));
        v(field("Metric", 459, &TSessionInfo::Metric));
        v(field("ProjectedFinishTime", 460, &TSessionInfo::ProjectedFinishTime));
        v(field("Reserved468", 468, &TSessionInfo::Reserved468));
        // Two embedded fields of 318 bytes, the width of the lap records in TCompetitorInfo: 472 +
        // 2 * 318 = 1108, the offset of Byte1108. They make up more than half of the session
        // header's 1161 bytes.
        v(field("LapRecord472", 472, &TSessionInfo::LapRecord472));
        v(field("LapRecord790", 790, &TSessionInfo::LapRecord790));
        v(field("Byte1108", 1108, &TSessionInfo::Byte1108));
        v(field("Int1109", 1109, &TSessionInfo::Int1109));
        v(field("Values", 1113, &TSessionInfo::Values));
        v(field("Int1121", 1121, &TSessionInfo::Int1121));
        v(field("Reserved1125", 1125, &TSessionInfo::Reserved1125));
        v(field("Int1133", 1133, &TSessionInfo::Int1133));
        v(field("WarningTheshold", 1137, &TSessionInfo::WarningTheshold));
        v(field("AlertTheshold", 1141, &TSessionInfo::AlertTheshold));
        v(field("Int1145", 1145, &TSessionInfo::Int1145));
        v(field("Int1149", 1149, &TSessionInfo::Int1149));
        v(field("Reserved1153", 1153, &TSessionInfo::Reserved1153));
    }
};
static_assert(isContiguousLayout<TSessionInfo>());

template<> struct RecordLayout<TSectionData>
{
    // The widths add up as seven 8-byte fields to 56, three 4-byte ones to 68, the single byte of
    // Enabled to 69, three of 8 to 93, two of 4 to 101 and the last 8 to 109.
    static constexpr int32_t PackedSize = 109;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Name", 0, &TSectionData::Name));
        v(field("Alias", 8, &TSectionData::Alias));
        v(field("Length", 16, &TSectionData::Length));
        v(field("StartDistance", 24, &TSectionData::StartDistance));
        v(field("EndDistance", 32, &TSectionData::EndDistance));
        v(field("StartLine", 40, &TSectionData::StartLine));
        v(field("EndLine", 48, &TSectionData::EndLine));
        v(field("SectionMissCount", 56, &TSectionData::SectionMissCount));
        v(field("MapX", 60, &TSectionData::MapX));
        v(field("MapY", 64, &TSectionData::MapY));
        v(field("Enabled", 68, &TSectionData::Enabled));
        v(field("SectionType", 69, &TSectionData::SectionType));
        v(field("String77", 77, &TSectionData::String77));
        v(field("String85", 85, &TSectionData::String85));
        v(field("Int93", 93, &TSectionData::Int93));
        v(field("Int97", 97, &TSectionData::Int97));
        v(field("Reserved101", 101, &TSectionData::Reserved101));
    }
};
static_assert(isContiguousLayout<TSectionData>());

template<> struct RecordLayout<TTimeLine>
{
    // LastCrossingClock starts at 86 and takes the last 8 bytes, which gives 94.
    static constexpr int32_t PackedSize = 94;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Name", 0, &TTimeLine::Name));
        v(field("TrackLine", 8, &TTimeLine::TrackLine));
        v(field("LapDistance", 16, &TTimeLine::LapDistance));
        v(field("Pit", 24, &TTimeLine::Pit));
        v(field("Active", 25, &TTimeLine::Active));
        // The flags Pit and Active take one byte each, so this field starts at 26. It is 4 bytes
        // wide, while LastCrossing and LastCrossingClock take 8 each, so the three crossing fields
        // are not interchangeable.
        v(field("LastCrossingElapsed", 26, &TTimeLine::LastCrossingElapsed));
        v(field("LastCrossing", 30, &TTimeLine::LastCrossing));
        v(field("LastCar", 38, &TTimeLine::LastCar));
        v(field("MissCount", 46, &TTimeLine::MissCount));
        v(field("SensorValue", 50, &TTimeLine::SensorValue));
        v(field("SensorTime", 58, &TTimeLine::SensorTime));
        v(field("TempLocation_X", 66, &TTimeLine::TempLocation_X));
        v(field("TempLocation_Y", 70, &TTimeLine::TempLocation_Y));
        v(field("BraskLoopIndex", 74, &TTimeLine::BraskLoopIndex));
        v(field("BraskLoopName", 78, &TTimeLine::BraskLoopName));
        v(field("LastCrossingClock", 86, &TTimeLine::LastCrossingClock));
    }
};
static_assert(isContiguousLayout<TTimeLine>());

template<> struct RecordLayout<TTrackData>
{
    // TimeLines starts at 215 and takes the last 8 bytes, which gives 223.
    static constexpr int32_t PackedSize = 223;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // This record opens with a 2-byte reserve, so even its first 4-byte field, TrackNumber at
        // 2, is not aligned.
        v(field("Reserved0", 0, &TTrackData::Reserved0));
        v(field("TrackNumber", 2, &TTrackData::TrackNumber));
        v(field("TimeZoneOffset", 6, &TTrackData::TimeZoneOffset));
        v(field("Reserved10", 10, &TTrackData::Reserved10));
        v(field("SessionCode", 18, &TTrackData::SessionCode));
        v(field("TrackName", 26, &TTrackData::TrackName));
        v(field("Venue", 34, &TTrackData::Venue));
        v(field("TrackLength", 42, &TTrackData::TrackLength));
        v(field("LapLengthMetres", 50, &TTrackData::LapLengthMetres));
        v(field("Sections", 58, &TTrackData::Sections));
        v(field("LSections", 62, &TTrackData::LSections));
        v(field("SPSections", 66, &TTrackData::SPSections));
        v(field("SSections", 70, &TTrackData::SSections));
        v(field("CustomCount", 74, &TTrackData::CustomCount));
        // Three pairs of an 8-byte line and its 4-byte index follow, for the control, pit control
        // and start lines: 78 + 3 * 12 = 114, the offset of MinLapTime. OutLap and InLap are laid
        // out differently, with their indexes only after Reserved134.
        v(field("ControlLine", 78, &TTrackData::ControlLine));
        v(field("ControlLineIndex", 86, &TTrackData::ControlLineIndex));
        v(field("PitControlLine", 90, &TTrackData::PitControlLine));
        v(field("PitControlLineIndex", 98, &TTrackData::PitControlLineIndex));
        v(field("StartLine", 102, &TTrackData::StartLine));
        v(field("StartLineIndex", 110, &TTrackData::StartLineIndex));
        v(field("MinLapTime", 114, &TTrackData::MinLapTime));
        v(field("OutLap", 118, &TTrackData::OutLap));
        v(field("InLap", 126, &TTrackData::InLap));
        v(field("Reserved134", 134, &TTrackData::Reserved134));
        v(field("OutLapIndex", 142, &TTrackData::OutLapIndex));
        v(field("InLapIndex", 146, &TTrackData::InLapIndex));
        v(field("Reserved150", 150, &TTrackData::Reserved150));
        // Five single bytes, 154 to 159, one of them reserved. Widening one flag to 4 bytes would
        // move LastTrackRecord and everything after it by 3.
        v(field("CustomDefined", 154, &TTrackData::CustomDefined));
        v(field("Reserved155", 155, &TTrackData::Reserved155));
        v(field("PitCrossesControlLine", 156, &TTrackData::PitCrossesControlLine));
        v(field("TrackChanged", 157, &TTrackData::TrackChanged));
        v(field("IsOval", 158, &TTrackData::IsOval));
        v(field("LastTrackRecord", 159, &TTrackData::LastTrackRecord));
        v(field("LastTimelineRecord", 167, &TTrackData::LastTimelineRecord));
        // Six slots of 8 bytes close the record: 175 + 6 * 8 = 223. As with a car's LapList, the
        // slot width is fixed, so the number of sections or time lines does not change PackedSize.
        v(field("SectionList", 175, &TTrackData::SectionList));
        v(field("TrapSections", 183, &TTrackData::TrapSections));
        v(field("SpareSectionsA", 191, &TTrackData::SpareSectionsA));
        v(field("SpareSectionsB", 199, &TTrackData::SpareSectionsB));
        v(field("CustomSectionList", 207, &TTrackData::CustomSectionList));
        v(field("TimeLines", 215, &TTrackData::TimeLines));
    }
};
static_assert(isContiguousLayout<TTrackData>());

} // namespace vantrel
