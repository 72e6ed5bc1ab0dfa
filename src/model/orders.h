#pragma once

#include "model/competitor.h"
#include "model/feedrecords.h"
#include "model/sessioninfo.h"
#include "platform/dynarray.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vantrel {

// The orders and tables derived from the field: scoreboards, classes, the
// replay copy, the lap chart and the crossing tables. Values held in a
// SessionModel and read and written under the model lock (InputLock).

// One position of a sorted order of the field (8 bytes packed).
struct TScoreboard
{
    int32_t CompetitorIndex = 0;
    int32_t Value = 0;
};
// Entry 0 is a placeholder that holds no car; position p is entry p.
using TArrayOfScoreboard = DynArray<TScoreboard>;

// One class of the session. Not part of the snapshot stream, so it has no
// packed layout.
struct TClassLeader
{
    QString Name; // trimmed, as first met
    int32_t LeaderIndex = 0; // competitor index of the class leader
    int32_t SpareInt1 = 0; // set to 0 when the class is added; no other use
    int32_t Color = 0; // TColor; 0 = not loaded yet
    TLapTimes ClassLapA; // class lap records that nothing fills
    TLapTimes ClassLapB;
    TLapTimes ClassOptimalLap; // the class's reference lap from the default lap file
    int32_t SpareInt2 = 0; // set to 0 when the class is added; no other use
    int32_t LSPThreshold = 0;
    int32_t MinimumDriveTime = 0;
    int32_t MaximumDriveTime = 0;
    TArrayOfScoreboard ClassScoreboardA; // class standings lists that nothing fills
    TArrayOfScoreboard ClassScoreboardB;
};
using ArrayOfLeaders = DynArray<TClassLeader>;

// The field as it stood at an earlier moment, shown while Active is 1.
struct TReplayState
{
    uint8_t Active = 0;
    TSessionInfo SessionInfo;
    ArrayOfCompetitors Competitors;
    TArrayOfScoreboard OverallScoreboard;
    ArrayOfLeaders ClassList;
};

// One car at one position of one lap of the lap chart.
struct TLapInfo
{
    QString CarNumber; // empty = position not taken
    QString TrackStatus;
    QString LapStatus;
    int32_t ElapsedTime = 0;
    std::array<uint8_t, 8> Spare {};
    int64_t ChartValue = 0;
};
// Row l = lap l; entry p of a row = position p (entry 0 a placeholder).
using TLapChartPositions = DynArray<DynArray<TLapInfo>>;

// The crossings at one timing line.
struct TLineCrossings
{
    QString TimeLine;
    QString Number; // car of the latest crossing
    int64_t LastElapsed = 0;
    int64_t LastTOD = 0;
    DynArray<TCrossingInfo> Crossings; // in order of elapsed time
};

// One row of the line chart.
struct TLapDetails
{
    double Key = 0;
    DynArray<TLineCrossings> Lines; // one per timing line
};

} // namespace vantrel
