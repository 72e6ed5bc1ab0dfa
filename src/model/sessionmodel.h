#pragma once

#include "model/announcements.h"
#include "model/competitor.h"
#include "model/diagnosticlogwriter.h"
#include "model/feedrecords.h"
#include "model/orders.h"
#include "model/sessioninfo.h"
#include "model/trackdata.h"
#include "model/trackpolyline.h"
#include "platform/dynarray.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// The in-memory model of one timing session: the field of cars, the session
// header, the track, the sorted orders, the classes, the replay view, the lap
// chart, the crossing tables, the flag periods and the model's settings. The
// program owns the live instance; whoever works on it is handed it.
//
// Threads and locking: the model takes no lock of its own. Its single guard is
// the model lock InputLock (a recursive mutex owned by the feed): the decoder
// holds it while it decodes, and any other thread holds it while it reads or
// writes the model, the main thread included while the parse worker runs.
// Copies of records share their DynArray buffers with the model, so they too
// may only be read under the lock.
//
// Members keep the names of the values they stand for; their start values are
// those of a freshly started program.
class SessionModel
{
public:
    SessionModel();

    // Field, header and team car.
    ArrayOfCompetitors LiveCompetitors;
    TSessionInfo LiveSessionInfo;
    int32_t TeamCarIndex = -1;
    TCompetitorInfo TeamCarInfo; // detached copy of the team car's record
    int32_t DefaultCarColor = 0; // TColor; 0 until the track map loads its setting
    double BlueFlagThreshold = 0.25; // s: the gap a map's Blue Flag Eligible watches
    DiagnosticLogWriter DiagnosticLog;
    QString ModelErrorText;

    // Track.
    TTrackData TrackData;
    QString PitLaneSection = QStringLiteral("L2");
    QString PitInLine = QStringLiteral("PI");
    QString PitOutLine = QStringLiteral("PO");
    QString BlendLine = QStringLiteral("PO");
    QString BlendTrack;
    QString StintStartLine;
    QString StintEndLine;
    QString PitInCommitLine = QStringLiteral("PIC");
    int32_t PitInLineIndex = -1;
    int32_t PitOutLineIndex = -1;
    int32_t PitLaneSectionIndex = -1;
    QString TrackMapFile;
    // Track-map polylines shared by every map window: the map file's track and
    // pit lane, and the circles drawn instead of them.
    TTrackPolyline TrackPoints;
    TTrackPolyline PitPoints;
    TTrackPolyline CircleTrackPoints;
    TTrackPolyline CirclePitPoints;
    // A track record from the track definition file that stands in for every
    // track record of the feed while it is not empty.
    QString SuppliedTrackDefinition;
    // Sections the track editor renamed while the feed goes on sending them under their old
    // names: old name to the name the section has now (RenameKeptSections).
    QHash<QString, QString> SectionRenames;
    // Timing lines the track editor deleted. One that a section still starts or ends at comes
    // back among the lines when the feed crosses it, so that its crossings and the sections'
    // passages are filed; the editor's timeline grid and the maps show it no more. Emptied with
    // the track.
    QStringList DeletedTimeLines;

    // Standings and sorted orders; each starts with its placeholder entry.
    TArrayOfScoreboard OverallScoreboard;
    TArrayOfScoreboard BestTimeScoreboard;
    TArrayOfScoreboard QualifyingScoreboard;
    TArrayOfScoreboard BestValidLapScoreboard;
    TArrayOfScoreboard LineOrderScoreboard;
    TArrayOfScoreboard LastLapScoreboard;
    TArrayOfScoreboard TrackOrderScoreboard;
    TArrayOfScoreboard PitLaneScoreboard;
    TArrayOfScoreboard RunningOrderScoreboard;

    // Classes and colours.
    ArrayOfLeaders ClassList;
    DynArray<int32_t> CarColorPalette;

    // Replay copy and the view onto live or replay data. ViewCompetitors and
    // ViewScoreboard are second handles to the same buffers; ViewSessionInfo
    // is a copy that writers copy back.
    TReplayState ReplayState;
    ArrayOfCompetitors ViewCompetitors;
    TArrayOfScoreboard ViewScoreboard;
    TSessionInfo ViewSessionInfo;

    // Lap chart, crossing tables and flag periods.
    TLapChartPositions LapChartPositions;
    TLapTimesArray LapLeaderList;
    DynArray<TLineCrossings> LineCrossingList;
    DynArray<TLapDetails> LapDetailList;
    ArrayOfFlagInfo FlagPeriods;
    // What the feed's rows took from the cars' standings, for a session sent whole.
    TRowStandings RowStandings;
    // The leader's lap up to which a user's correction last counted the green and yellow laps
    // (-1 none since the session began); the leader's later laps add to them (FlagLapsNow).
    int64_t FlagLapsCountedThrough = -1;
    // Race-control announcements by number; entries between numbers stay empty.
    ArrayOfAnnouncements AnnouncementList;

    // Telemetry samples per car (index = competitor index) and the car that
    // gained the most positions (-1 none).
    ArrayOfTelemLog TelemetryLog;
    int32_t MostPositionsGainedCar = -1;
    // The car on its qualifying attempt as the qualifying and overall records
    // last named it (-1 none); it may lie outside a field cleared since.
    int32_t CurrentQualifier = -1;

    // Session section records.
    TLapTimes SessionBestSections;
    TLapTimes GreenRollingLap;
    TLapTimes YellowRollingLap;
    DynArray<TSectionTimes> MinSectionTimes;

    // Settings the shell, the setup dialog and the analysis windows edit.
    bool DatabaseLogging = true; // feed handlers write session-database rows only while set
    bool IgnoreInLapSectionTimes = false;
    int32_t MinimumPitStopTime = 0; // time units
    int32_t LapsToAverage = 3;
    int32_t YellowLapsToAverage = 1;
    bool NewSplitFlag = false;
    // Raised by the lap record when a lap, or a car's best lap, completes; the
    // input processing refreshes the lap windows and clears them.
    bool NewLapFlag = false;
    bool NewBestLapFlag = false;
    bool TowFilter = false;
    int32_t TowThreshold = 70000; // time units
    QString TowTimeLines = QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
    int32_t MaxLapTime = 1200000; // time units
    bool HideInactive = false;
    int32_t LiveSectionsDigits = 4;
    bool ShowMinutes = true;
    bool UseSectionTime = false;
    int32_t LeaderLapTime = 0; // time units
    bool SectionRankByPercent = false;
    bool UseIndividualMaxLaps = false;
    double FuelCapacity = 18.5; // program-wide default tank size, US gallons
};

// Puts LiveSessionInfo into the waiting state ("Waiting to Begin", track
// status "U", counters and times zero) and empties the class list. Title,
// event and run names, run type, decimals, weather, pit thresholds and the
// value list keep their values; a TimeUnit of 0 becomes 1.
void ResetSessionInfo(SessionModel &model);

// Releases every car's owned objects, empties the field and the class list and
// cuts the overall and best-time scoreboards back to their placeholder entry.
void ClearCompetitors(SessionModel &model);

// Removes the car at index (0 .. length - 1) after releasing its owned
// objects; later cars move down one place. Throws RangeError for a bad index.
void DeleteCompetitor(SessionModel &model, int32_t index);

// Releases the objects a car record owns (car image, telemetry lists, the
// telemetry lists of its laps) and empties those slots. Only objects this
// program created can be in a slot; records read from a snapshot carry none.
void releaseOwnedObjects(TCompetitorInfo &car);

} // namespace vantrel
