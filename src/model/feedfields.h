/*
 * Maps the members of the feed and store records to byte positions in a packed stream, with one
 * RecordLayout specialization per record. fields() hands a visitor the label, offset and member
 * pointer of one field after another, so the code that walks a record need not name its members.
 * No record object is passed; a visitor that wants values brings its own. Each offset is the
 * previous offset plus the previous field's packed width, and the last field ends at PackedSize.
 * Changing one width therefore moves the offsets after it and PackedSize as well.
 */
#pragma once

#include "model/feedrecords.h"
#include "model/fieldtable.h"
#include "model/storerecords.h"

#include <cstdint>

namespace vantrel {

// Packed stream layouts of the feed and store records, field by field in
// stream order. A layout that does not add up to its packed size fails the
// build. Include model/recordfields.h for all model records.

template<> struct RecordLayout<TSectionTimes>
{
    // Counts fixed slots, not contents. Section, for example, is text of varying length but takes
    // the eight bytes from 4 to 11 here, so PackedSize is the same for each record of this type.
    static constexpr int32_t PackedSize = 129;
    // Being constexpr and taking any callable, one listing can serve both a check at build time
    // and a walk at run time. The visitor is called by name and not forwarded, because the same
    // object has to take the whole series of calls.
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Lap", 0, &TSectionTimes::Lap));
        v(field("Section", 4, &TSectionTimes::Section));
        v(field("SectionTime", 12, &TSectionTimes::SectionTime));
        // Four bytes wide (16 to 19), while the lap's and the crossing's ElapsedTime take eight.
        // Code that copies a lap total into a section entry has to narrow it with a range check,
        // as addSplitTime does.
        v(field("ElapsedTime", 16, &TSectionTimes::ElapsedTime));
        v(field("TOD", 20, &TSectionTimes::TOD));
        // StartTOD and EndTOD have four bytes each, half the width of TOD just before them, so the
        // three are not interchangeable in the stream.
        v(field("StartTOD", 28, &TSectionTimes::StartTOD));
        v(field("EndTOD", 32, &TSectionTimes::EndTOD));
        v(field("StartDateTime", 36, &TSectionTimes::StartDateTime));
        v(field("EndDateTime", 44, &TSectionTimes::EndDateTime));
        v(field("GapOnTrack", 52, &TSectionTimes::GapOnTrack));
        v(field("PriorCar", 56, &TSectionTimes::PriorCar));
        v(field("Status", 64, &TSectionTimes::Status));
        v(field("TrackStatus", 72, &TSectionTimes::TrackStatus));
        v(field("Rank", 80, &TSectionTimes::Rank));
        // TimesPassed stands before Passes here, but TLapTimes has them the other way round. Both
        // are four bytes wide, so exchanging them would still add up to the right size; the order
        // has to be checked by eye.
        v(field("TimesPassed", 84, &TSectionTimes::TimesPassed));
        v(field("Passes", 88, &TSectionTimes::Passes));
        v(field("PushToPassUsed", 92, &TSectionTimes::PushToPassUsed));
        // The one-byte field at 92 puts this four-byte value at 93, off its natural alignment. An
        // ordinary struct would usually pad it to 96, so in-memory member offsets cannot stand in
        // for these numbers.
        v(field("PushToPassRemaining", 93, &TSectionTimes::PushToPassRemaining));
        v(field("PushToPassStart", 97, &TSectionTimes::PushToPassStart));
        // Fills the rest of the record: 129 - 101 = 28 bytes. The number in such a member's name
        // is its offset, so a field that moves needs a new name too.
        v(field("Reserved101", 101, &TSectionTimes::Reserved101));
    }
};
// Has to follow the closing brace: PackedSize and fields() can be used in a constant expression
// only once the specialization is complete.
static_assert(isContiguousLayout<TSectionTimes>());

template<> struct RecordLayout<TCrossingInfo>
{
    static constexpr int32_t PackedSize = 121;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Number", 0, &TCrossingInfo::Number));
        v(field("ElapsedTime", 8, &TCrossingInfo::ElapsedTime));
        v(field("TOD", 16, &TCrossingInfo::TOD));
        v(field("TrackStatus", 24, &TCrossingInfo::TrackStatus));
        v(field("CrossingStatus", 32, &TCrossingInfo::CrossingStatus));
        v(field("Source", 40, &TCrossingInfo::Source));
        v(field("Lap", 48, &TCrossingInfo::Lap));
        v(field("PriorCar", 52, &TCrossingInfo::PriorCar));
        // Eight bytes here (60 to 67), against four for the GapOnTrack of TSectionTimes and
        // TLapTimes.
        v(field("GapOnTrack", 60, &TCrossingInfo::GapOnTrack));
        // A single byte that still needs its own entry: 60 + 8 = 68, yet the next field starts at
        // 69. It also leaves the following offsets odd up to Reserved105.
        v(field("Reserved68", 68, &TCrossingInfo::Reserved68));
        v(field("OT_Event", 69, &TCrossingInfo::OT_Event));
        v(field("OT_Remain", 73, &TCrossingInfo::OT_Remain));
        v(field("TimeLine", 77, &TCrossingInfo::TimeLine));
        // Spans 16 bytes, since LeaderLap starts at 101. Reserved105 below covers eight more,
        // which brings CrossingDateTime to 113 and the end of the record to 121.
        v(field("Reserved85", 85, &TCrossingInfo::Reserved85));
        v(field("LeaderLap", 101, &TCrossingInfo::LeaderLap));
        v(field("Reserved105", 105, &TCrossingInfo::Reserved105));
        v(field("CrossingDateTime", 113, &TCrossingInfo::CrossingDateTime));
    }
};
static_assert(isContiguousLayout<TCrossingInfo>());

template<> struct RecordLayout<TTelemetryData>
{
    static constexpr int32_t PackedSize = 600;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // This leading byte shifts what follows by one, so the eight-byte values after it start at
        // odd offsets such as 1, 21 and 29.
        v(field("Byte0", 0, &TTelemetryData::Byte0));
        v(field("SampleTime", 1, &TTelemetryData::SampleTime));
        v(field("Int9", 9, &TTelemetryData::Int9));
        // Occupies eight bytes, from 13 to 20, although Int9 before it has only four. The numbers
        // in both names are offsets and say nothing about width.
        v(field("Int13", 13, &TTelemetryData::Int13));
        v(field("Double21", 21, &TTelemetryData::Double21));
        v(field("Distance", 29, &TTelemetryData::Distance));
        v(field("Reserved37", 37, &TTelemetryData::Reserved37));
        v(field("Speed", 45, &TTelemetryData::Speed));
        v(field("RPM", 53, &TTelemetryData::RPM));
        v(field("Gear", 61, &TTelemetryData::Gear));
        v(field("Brake", 69, &TTelemetryData::Brake));
        v(field("Throttle", 77, &TTelemetryData::Throttle));
        v(field("Steering", 85, &TTelemetryData::Steering));
        v(field("Double93", 93, &TTelemetryData::Double93));
        // A block of 64 bytes: 101 + 64 = 165, where the text fields begin. Resizing the member
        // would move more than half of the record.
        v(field("Reserved101", 101, &TTelemetryData::Reserved101));
        v(field("String165", 165, &TTelemetryData::String165));
        v(field("String173", 173, &TTelemetryData::String173));
        v(field("String181", 181, &TTelemetryData::String181));
        v(field("String189", 189, &TTelemetryData::String189));
        v(field("FuelUsed", 197, &TTelemetryData::FuelUsed));
        v(field("PushToPassRemain", 205, &TTelemetryData::PushToPassRemain));
        v(field("Double213", 213, &TTelemetryData::Double213));
        v(field("HeartRate", 221, &TTelemetryData::HeartRate));
        v(field("RespirationRate", 229, &TTelemetryData::RespirationRate));
        v(field("SkinTemp", 237, &TTelemetryData::SkinTemp));
        v(field("Double245", 245, &TTelemetryData::Double245));
        v(field("AccelLateral", 253, &TTelemetryData::AccelLateral));
        v(field("AccelLongitudal", 261, &TTelemetryData::AccelLongitudal));
        v(field("AccelVertical", 269, &TTelemetryData::AccelVertical));
        v(field("Reserved277", 277, &TTelemetryData::Reserved277));
        v(field("TireText", 285, &TTelemetryData::TireText));
        v(field("PushToPassEvent", 293, &TTelemetryData::PushToPassEvent));
        // One byte wide, which makes the next offset 302 instead of 309.
        v(field("PushToPassActive", 301, &TTelemetryData::PushToPassActive));
        // Twelve bytes, 302 to 313. An odd multiple of four, it leaves PctRemain at 314, so the
        // alignment of the fields before it does not carry on here.
        v(field("Reserved302", 302, &TTelemetryData::Reserved302));
        v(field("PctRemain", 314, &TTelemetryData::PctRemain));
        // DeployActive and RegenActive take one byte each, which brings the next double to 324.
        v(field("DeployActive", 322, &TTelemetryData::DeployActive));
        v(field("RegenActive", 323, &TTelemetryData::RegenActive));
        v(field("Double324", 324, &TTelemetryData::Double324));
        v(field("Double332", 332, &TTelemetryData::Double332));
        v(field("Reserved340", 340, &TTelemetryData::Reserved340));
        v(field("Double348", 348, &TTelemetryData::Double348));
        v(field("Reserved356", 356, &TTelemetryData::Reserved356));
        // Three four-byte indexes in a row: 364 + 3 * 4 = 376, the start of LastLineName.
        v(field("CurrentSectionIndex", 364, &TTelemetryData::CurrentSectionIndex));
        v(field("LastLineIndex", 368, &TTelemetryData::LastLineIndex));
        v(field("TrackLineIndex", 372, &TTelemetryData::TrackLineIndex));
        v(field("LastLineName", 376, &TTelemetryData::LastLineName));
        v(field("String384", 384, &TTelemetryData::String384));
        // Four bytes only, whereas TimeOfDay further down has eight.
        v(field("LastLineTime", 392, &TTelemetryData::LastLineTime));
        // The three reserved blocks from here on differ in size: 64 bytes at 396, 60 at 468 and 40
        // at 560. The last one closes the record, as 560 + 40 = 600.
        v(field("Reserved396", 396, &TTelemetryData::Reserved396));
        v(field("TimeOfDay", 460, &TTelemetryData::TimeOfDay));
        v(field("Reserved468", 468, &TTelemetryData::Reserved468));
        v(field("String528", 528, &TTelemetryData::String528));
        v(field("GPSAltitude", 536, &TTelemetryData::GPSAltitude));
        v(field("GPSLatitude", 544, &TTelemetryData::GPSLatitude));
        v(field("GPSLongitude", 552, &TTelemetryData::GPSLongitude));
        v(field("Reserved560", 560, &TTelemetryData::Reserved560));
    }
};
static_assert(isContiguousLayout<TTelemetryData>());

template<> struct RecordLayout<ArrayOfTelemetryData>
{
    static constexpr int32_t PackedSize = 20;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Number", 0, &ArrayOfTelemetryData::Number));
        // The 8 in the name is the offset, not a width in bits or bytes: the field runs from 8 to
        // 11, four bytes.
        v(field("Int8", 8, &ArrayOfTelemetryData::Int8));
        // Takes an eight-byte slot, 12 to 19, whatever it holds. The 600 bytes of a TTelemetryData
        // are not part of this record's PackedSize.
        v(field("Samples", 12, &ArrayOfTelemetryData::Samples));
    }
};
static_assert(isContiguousLayout<ArrayOfTelemetryData>());

template<> struct RecordLayout<TLapTimes>
{
    static constexpr int32_t PackedSize = 318;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Rank", 0, &TLapTimes::Rank));
        v(field("ClassRank", 4, &TLapTimes::ClassRank));
        v(field("Lap", 8, &TLapTimes::Lap));
        // Eight bytes, like ElapsedTime after it, so that lap and session totals can be added in
        // 64 bits. The three ranks and numbers before it have four each, hence offset 12.
        v(field("LapTime", 12, &TLapTimes::LapTime));
        v(field("ElapsedTime", 20, &TLapTimes::ElapsedTime));
        v(field("TOD", 28, &TLapTimes::TOD));
        v(field("Diff", 36, &TLapTimes::Diff));
        v(field("Gap", 44, &TLapTimes::Gap));
        // Passes comes first in the lap record and TimesPassed second, the reverse of
        // TSectionTimes. Do not copy the order from one listing to the other.
        v(field("Passes", 52, &TLapTimes::Passes));
        v(field("TimesPassed", 56, &TLapTimes::TimesPassed));
        v(field("LapStatus", 60, &TLapTimes::LapStatus));
        v(field("TrackStatus", 68, &TLapTimes::TrackStatus));
        v(field("Driver", 76, &TLapTimes::Driver));
        // Three gaps of four bytes each lead to PriorCar at 96, while Diff and Gap above them are
        // eight bytes wide.
        v(field("GapOnTrack", 84, &TLapTimes::GapOnTrack));
        v(field("MinimumGap", 88, &TLapTimes::MinimumGap));
        v(field("MinGapOnStraights", 92, &TLapTimes::MinGapOnStraights));
        v(field("PriorCar", 96, &TLapTimes::PriorCar));
        v(field("MinGapPriorCar", 104, &TLapTimes::MinGapPriorCar));
        v(field("LeaderLap", 112, &TLapTimes::LeaderLap));
        v(field("ClassLeaderLap", 116, &TLapTimes::ClassLeaderLap));
        v(field("Brake", 120, &TLapTimes::Brake));
        v(field("Throttle", 128, &TLapTimes::Throttle));
        // Four bytes of filler between eight-byte fields: Throttle ends at 136 and FuelUsed starts
        // at 140.
        v(field("Reserved136", 136, &TLapTimes::Reserved136));
        v(field("FuelUsed", 140, &TLapTimes::FuelUsed));
        v(field("MeasuredFuelUsed", 148, &TLapTimes::MeasuredFuelUsed));
        v(field("TireType", 156, &TLapTimes::TireType));
        v(field("OTEvent", 164, &TLapTimes::OTEvent));
        v(field("PushToPass", 168, &TLapTimes::PushToPass));
        v(field("DP2P", 172, &TLapTimes::DP2P));
        // P2PUsed and TowLap are one byte each, so StintLap begins at 178. The eight-byte weather
        // values that follow it start at 182 and keep offsets that are not multiples of four.
        v(field("P2PUsed", 176, &TLapTimes::P2PUsed));
        v(field("TowLap", 177, &TLapTimes::TowLap));
        v(field("StintLap", 178, &TLapTimes::StintLap));
        v(field("TrackTemp", 182, &TLapTimes::TrackTemp));
        v(field("AmbTemp", 190, &TLapTimes::AmbTemp));
        v(field("Humidity", 198, &TLapTimes::Humidity));
        v(field("Pressure", 206, &TLapTimes::Pressure));
        v(field("WindSpeed", 214, &TLapTimes::WindSpeed));
        v(field("WindDirection", 222, &TLapTimes::WindDirection));
        v(field("Reserved230", 230, &TLapTimes::Reserved230));
        v(field("WindChill", 238, &TLapTimes::WindChill));
        v(field("RainToday", 246, &TLapTimes::RainToday));
        v(field("RainYesterday", 254, &TLapTimes::RainYesterday));
        v(field("Reserved262", 262, &TLapTimes::Reserved262));
        v(field("DewPoint", 270, &TLapTimes::DewPoint));
        v(field("HeatIndex", 278, &TLapTimes::HeatIndex));
        // SectionTimes and Crossings are arrays, yet each adds only eight bytes to the record. A
        // single TSectionTimes already packs to 129 bytes, so the elements cannot be part of the
        // 318 counted here.
        v(field("SectionTimes", 286, &TLapTimes::SectionTimes));
        v(field("Crossings", 294, &TLapTimes::Crossings));
        v(field("TelemetryList", 302, &TLapTimes::TelemetryList));
        v(field("ChartValue", 310, &TLapTimes::ChartValue));
    }
};
static_assert(isContiguousLayout<TLapTimes>());

template<> struct RecordLayout<TLapRowStanding>
{
    static constexpr int32_t PackedSize = 117;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Number", 0, &TLapRowStanding::Number));
        v(field("Lap", 8, &TLapRowStanding::Lap));
        // Eight bytes, followed by FastTime of the same width; the distances to the leader and to
        // the car ahead further down have only four.
        v(field("ElapsedTime", 12, &TLapRowStanding::ElapsedTime));
        v(field("FastTime", 20, &TLapRowStanding::FastTime));
        v(field("FastLap", 28, &TLapRowStanding::FastLap));
        v(field("TimeBLeader", 32, &TLapRowStanding::TimeBLeader));
        v(field("LapsBLeader", 36, &TLapRowStanding::LapsBLeader));
        v(field("TimeBPrec", 40, &TLapRowStanding::TimeBPrec));
        v(field("LapsBPrec", 44, &TLapRowStanding::LapsBPrec));
        v(field("OverallRank", 48, &TLapRowStanding::OverallRank));
        v(field("OverallBestTime", 52, &TLapRowStanding::OverallBestTime));
        v(field("Status", 60, &TLapRowStanding::Status));
        // PitStops, LastPitLap, StartPosition and LapsLed take eight bytes each, 68 to 99, unlike
        // the four-byte Lap and FastLap. GreenFlagStops after them is back to four.
        v(field("PitStops", 68, &TLapRowStanding::PitStops));
        v(field("LastPitLap", 76, &TLapRowStanding::LastPitLap));
        v(field("StartPosition", 84, &TLapRowStanding::StartPosition));
        v(field("LapsLed", 92, &TLapRowStanding::LapsLed));
        v(field("GreenFlagStops", 100, &TLapRowStanding::GreenFlagStops));
        v(field("MinimumGap", 104, &TLapRowStanding::MinimumGap));
        v(field("MinGapOnStraights", 108, &TLapRowStanding::MinGapOnStraights));
        // A one-byte flag kept beside its value. DP2P has its four bytes in the layout whatever
        // the flag says, so the size stays 112 + 1 + 4 = 117.
        v(field("HasDP2P", 112, &TLapRowStanding::HasDP2P));
        v(field("DP2P", 113, &TLapRowStanding::DP2P));
    }
};
static_assert(isContiguousLayout<TLapRowStanding>());

template<> struct RecordLayout<TCrossingRowStanding>
{
    static constexpr int32_t PackedSize = 40;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Number", 0, &TCrossingRowStanding::Number));
        v(field("TimeLine", 8, &TCrossingRowStanding::TimeLine));
        // The session time has eight bytes, the two times to the line after it four each: 16 + 8 +
        // 4 + 4 = 32, where OT_Event starts.
        v(field("ElapsedTime", 16, &TCrossingRowStanding::ElapsedTime));
        v(field("TimeToLine", 24, &TCrossingRowStanding::TimeToLine));
        v(field("QTimeToLine", 28, &TCrossingRowStanding::QTimeToLine));
        v(field("OT_Event", 32, &TCrossingRowStanding::OT_Event));
        v(field("LeaderLap", 36, &TCrossingRowStanding::LeaderLap));
    }
};
static_assert(isContiguousLayout<TCrossingRowStanding>());

template<> struct RecordLayout<TSectionRowStanding>
{
    static constexpr int32_t PackedSize = 108;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("SessionCode", 0, &TSectionRowStanding::SessionCode));
        v(field("Number", 8, &TSectionRowStanding::Number));
        v(field("Driver", 16, &TSectionRowStanding::Driver));
        v(field("TransponderID", 24, &TSectionRowStanding::TransponderID));
        v(field("Section", 28, &TSectionRowStanding::Section));
        // Each Has flag goes directly before its value and costs one byte. ElapsedTime therefore
        // sits at 37 and TOD at 42, and both slots exist even when the flag is false.
        v(field("HasElapsedTime", 36, &TSectionRowStanding::HasElapsedTime));
        v(field("ElapsedTime", 37, &TSectionRowStanding::ElapsedTime));
        v(field("HasTOD", 41, &TSectionRowStanding::HasTOD));
        v(field("TOD", 42, &TSectionRowStanding::TOD));
        v(field("SectionTime", 50, &TSectionRowStanding::SectionTime));
        v(field("Lap", 54, &TSectionRowStanding::Lap));
        v(field("TrackStatus", 58, &TSectionRowStanding::TrackStatus));
        v(field("Status", 66, &TSectionRowStanding::Status));
        // Uses the eight-byte form of the gap, as TCrossingInfo does, not the four-byte one of
        // TSectionTimes.
        v(field("GapOnTrack", 74, &TSectionRowStanding::GapOnTrack));
        v(field("PriorCar", 82, &TSectionRowStanding::PriorCar));
        v(field("LapStatus", 90, &TSectionRowStanding::LapStatus));
        v(field("TireType", 98, &TSectionRowStanding::TireType));
        // Two single bytes end the record: 106 + 1 + 1 = 108.
        v(field("OT_Status", 106, &TSectionRowStanding::OT_Status));
        v(field("Put", 107, &TSectionRowStanding::Put));
    }
};
static_assert(isContiguousLayout<TSectionRowStanding>());

template<> struct RecordLayout<TFlagRowStanding>
{
    static constexpr int32_t PackedSize = 9;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("HasDuration", 0, &TFlagRowStanding::HasDuration));
        // Starts at 1 with no padding after the flag, so the record packs to 9 bytes where an
        // ordinary struct would usually take 16.
        v(field("Duration", 1, &TFlagRowStanding::Duration));
    }
};
static_assert(isContiguousLayout<TFlagRowStanding>());

template<> struct RecordLayout<TCarRowStanding>
{
    static constexpr int32_t PackedSize = 24;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // Three eight-byte slots, 3 * 8 = 24. With equal widths the sum says nothing about their
        // order, so a swap would go unnoticed at build time.
        v(field("Number", 0, &TCarRowStanding::Number));
        v(field("Status", 8, &TCarRowStanding::Status));
        v(field("LapStatus", 16, &TCarRowStanding::LapStatus));
    }
};
static_assert(isContiguousLayout<TCarRowStanding>());

template<> struct RecordLayout<TFlagRowStart>
{
    static constexpr int32_t PackedSize = 18;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("HasElapsedTime", 0, &TFlagRowStart::HasElapsedTime));
        // Eight bytes wide, unlike the four-byte ElapsedTime of TSectionRowStanding. Two pairs of
        // flag and value make up the record: 2 * (1 + 8) = 18.
        v(field("ElapsedTime", 1, &TFlagRowStart::ElapsedTime));
        v(field("HasTOD", 9, &TFlagRowStart::HasTOD));
        v(field("TOD", 10, &TFlagRowStart::TOD));
    }
};
static_assert(isContiguousLayout<TFlagRowStart>());

template<> struct RecordLayout<TFurtherRowStandings>
{
    static constexpr int32_t PackedSize = 16;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // Both members are counted as eight-byte slots, so the record stays at 16 bytes however
        // much they refer to.
        v(field("Cars", 0, &TFurtherRowStandings::Cars));
        v(field("FlagStarts", 8, &TFurtherRowStandings::FlagStarts));
    }
};
static_assert(isContiguousLayout<TFurtherRowStandings>());

template<> struct RecordLayout<TRowStandings>
{
    static constexpr int32_t PackedSize = 32;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        // Four equal slots, 4 * 8 = 32. A fifth member would go at offset 32 and raise PackedSize
        // to 40.
        v(field("Laps", 0, &TRowStandings::Laps));
        v(field("Crossings", 8, &TRowStandings::Crossings));
        v(field("Sections", 16, &TRowStandings::Sections));
        v(field("Flags", 24, &TRowStandings::Flags));
    }
};
static_assert(isContiguousLayout<TRowStandings>());

template<> struct RecordLayout<TFlagInfo>
{
    static constexpr int32_t PackedSize = 88;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("Sequence", 0, &TFlagInfo::Sequence));
        v(field("TrackStatus", 4, &TFlagInfo::TrackStatus));
        v(field("Reserved12", 12, &TFlagInfo::Reserved12));
        // Four bytes, so the start of a flag period is narrower here than the eight-byte
        // ElapsedTime of TFlagRowStart.
        v(field("StartElapsed", 20, &TFlagInfo::StartElapsed));
        v(field("Leader", 24, &TFlagInfo::Leader));
        v(field("LeaderLap", 32, &TFlagInfo::LeaderLap));
        // From here to LeadChanges run seven four-byte fields, 36 + 7 * 4 = 64. The pairs of time
        // and laps stop at RedTime, which has no laps beside it, so NumYellows follows at once.
        v(field("GreenTime", 36, &TFlagInfo::GreenTime));
        v(field("GreenLaps", 40, &TFlagInfo::GreenLaps));
        v(field("YellowTime", 44, &TFlagInfo::YellowTime));
        v(field("YellowLaps", 48, &TFlagInfo::YellowLaps));
        v(field("RedTime", 52, &TFlagInfo::RedTime));
        v(field("NumYellows", 56, &TFlagInfo::NumYellows));
        v(field("LeadChanges", 60, &TFlagInfo::LeadChanges));
        v(field("AverageSpeed", 64, &TFlagInfo::AverageSpeed));
        v(field("Reserved72", 72, &TFlagInfo::Reserved72));
        v(field("Comment", 80, &TFlagInfo::Comment));
    }
};
static_assert(isContiguousLayout<TFlagInfo>());

template<> struct RecordLayout<TTeamDriver>
{
    static constexpr int32_t PackedSize = 92;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("DriverIndex", 0, &TTeamDriver::DriverIndex));
        // Four bytes that bring the text fields to offset 8. From there eight slots of eight bytes
        // reach 8 + 64 = 72, where BestTime starts.
        v(field("Reserved4", 4, &TTeamDriver::Reserved4));
        v(field("FirstName", 8, &TTeamDriver::FirstName));
        v(field("LastName", 16, &TTeamDriver::LastName));
        v(field("String24", 24, &TTeamDriver::String24));
        v(field("String32", 32, &TTeamDriver::String32));
        v(field("DisplayName", 40, &TTeamDriver::DisplayName));
        v(field("Hometown", 48, &TTeamDriver::Hometown));
        v(field("Nationality", 56, &TTeamDriver::Nationality));
        v(field("Grade", 64, &TTeamDriver::Grade));
        // Four bytes wide, half of TLapTimes::LapTime, so a lap time stored here has to fit the
        // smaller range.
        v(field("BestTime", 72, &TTeamDriver::BestTime));
        v(field("BestLapNumber", 76, &TTeamDriver::BestLapNumber));
        // Twelve bytes at the end: 80 + 12 = 92.
        v(field("Reserved80", 80, &TTeamDriver::Reserved80));
    }
};
static_assert(isContiguousLayout<TTeamDriver>());

template<> struct RecordLayout<TStint>
{
    static constexpr int32_t PackedSize = 132;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("SessionCode", 0, &TStint::SessionCode));
        v(field("Number", 8, &TStint::Number));
        v(field("TransponderID", 16, &TStint::TransponderID));
        v(field("DriverName", 20, &TStint::DriverName));
        v(field("StartLap", 28, &TStint::StartLap));
        v(field("EndLap", 32, &TStint::EndLap));
        // StartTOD and EndTOD are eight bytes wide in a stint, but four in TSectionTimes, although
        // the names are the same.
        v(field("StartTOD", 36, &TStint::StartTOD));
        v(field("EndTOD", 44, &TStint::EndTOD));
        // StartTime, EndTime and StopTime use four bytes each, 52 to 63, which puts TireType at
        // 64.
        v(field("StartTime", 52, &TStint::StartTime));
        v(field("EndTime", 56, &TStint::EndTime));
        v(field("StopTime", 60, &TStint::StopTime));
        v(field("TireType", 64, &TStint::TireType));
        v(field("StartRank", 72, &TStint::StartRank));
        v(field("EndRank", 76, &TStint::EndRank));
        v(field("GreenLaps", 80, &TStint::GreenLaps));
        v(field("YellowLaps", 84, &TStint::YellowLaps));
        // The lap number closes a run of five four-byte fields and stands apart from its time:
        // FastTime comes only after the three averages, at 116.
        v(field("FastLap", 88, &TStint::FastLap));
        // Four eight-byte values run from here, 92 + 4 * 8 = 124, and Note takes the last eight
        // bytes up to 132.
        v(field("AverageTime", 92, &TStint::AverageTime));
        v(field("GreenAverage", 100, &TStint::GreenAverage));
        v(field("YellowAverage", 108, &TStint::YellowAverage));
        v(field("FastTime", 116, &TStint::FastTime));
        v(field("Note", 124, &TStint::Note));
    }
};
static_assert(isContiguousLayout<TStint>());

} // namespace vantrel
