#pragma once

#include "platform/dynarray.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vantrel {

// The track's timing model: sections, timing lines and the names of the
// special lines. Read and written under the model lock (InputLock). Distances
// are metres from the control line, lengths miles. Indexes held in these
// records are valid only until the next change of SectionList or TimeLines.

// One section (109 bytes packed).
struct TSectionData
{
    QString Name;
    QString Alias; // display name; empty or equal to Name means none
    double Length = 0; // miles
    double StartDistance = 0; // metres; negative = unknown
    double EndDistance = 0;
    QString StartLine;
    QString EndLine;
    int32_t SectionMissCount = 0;
    int32_t MapX = 0;
    int32_t MapY = 0;
    bool Enabled = false;
    QString SectionType; // "L", "S", "T", "P", "I", "C", "X" or empty
    QString String77; // emptied by the track editor
    QString String85; // emptied by the track editor
    int32_t Int93 = 0; // set to -1 by the track editor
    int32_t Int97 = 0; // set to 0 by the track editor
    std::array<uint8_t, 8> Reserved101 {};
};

// One timing line (94 bytes packed).
struct TTimeLine
{
    QString Name;
    QString TrackLine;
    double LapDistance = 0; // metres; -1.0 = unknown
    bool Pit = false;
    bool Active = false;
    int32_t LastCrossingElapsed = 0;
    int64_t LastCrossing = 0;
    QString LastCar;
    int32_t MissCount = 0;
    double SensorValue = 0;
    double SensorTime = 0;
    int32_t TempLocation_X = 0;
    int32_t TempLocation_Y = 0;
    int32_t BraskLoopIndex = 0;
    QString BraskLoopName;
    double LastCrossingClock = 0;
};

// The track of a session (223 bytes packed).
struct TTrackData
{
    std::array<uint8_t, 2> Reserved0 {};
    int32_t TrackNumber = 0;
    int32_t TimeZoneOffset = 0; // whole hours
    QString Reserved10;
    QString SessionCode;
    QString TrackName;
    QString Venue; // "O" and "I" are ovals
    double TrackLength = 0; // miles
    double LapLengthMetres = 0;
    int32_t Sections = 0; // number of SectionList entries
    int32_t LSections = 0;
    int32_t SPSections = 0;
    int32_t SSections = 0;
    int32_t CustomCount = 0;
    QString ControlLine;
    int32_t ControlLineIndex = 0;
    QString PitControlLine;
    int32_t PitControlLineIndex = 0;
    QString StartLine;
    int32_t StartLineIndex = 0;
    int32_t MinLapTime = 0;
    QString OutLap;
    QString InLap;
    QString Reserved134;
    int32_t OutLapIndex = 0;
    int32_t InLapIndex = 0;
    std::array<uint8_t, 4> Reserved150 {};
    bool CustomDefined = false;
    std::array<uint8_t, 1> Reserved155 {};
    bool PitCrossesControlLine = false;
    bool TrackChanged = false;
    bool IsOval = false;
    QString LastTrackRecord;
    QString LastTimelineRecord;
    DynArray<TSectionData> SectionList;
    DynArray<TSectionData> TrapSections;
    DynArray<TSectionData> SpareSectionsA;
    DynArray<TSectionData> SpareSectionsB;
    DynArray<TSectionData> CustomSectionList;
    DynArray<TTimeLine> TimeLines;
};

} // namespace vantrel
