#pragma once

#include "model/trackpolyline.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;

// What the track-map windows' commands change in the session model: the control lines, the map
// file, the map positions of the sections and the default car colour. Every routine needs the
// model lock (InputLock).

// Set S/F: the timing lines the track is measured from, as typed. The caller rebuilds the track
// model (BuildTrackModel) once the map's track definition is written.
void SetControlLines(
    SessionModel &model, const QString &controlLine, const QString &pitControlLine);

// Every section's place on the map is unknown again: the next drawing of a map places it.
void ResetSectionMapPositions(SessionModel &model);

// Load Map chose mapFile: it becomes the map file to read, the definition a source supplied
// belongs to the old map and goes, and the sections are placed afresh on the new one.
void StartMapFileLoad(SessionModel &model, const QString &mapFile);

// The map's car colour becomes the default one: every car takes it when everyCar is set (Reset
// Car Colors), otherwise only the cars that still wear the old default, so a car coloured by
// hand keeps its colour.
void SetDefaultCarColor(SessionModel &model, int32_t color, bool everyCar);

// A map window's settings as it loads them: the tow timing lines, the map's car colour as the
// default one, and settingsMapFile as the map file while the model has none. Returns the map
// file the model has afterwards.
QString ApplyMapWindowSettings(SessionModel &model, const QString &towTimeLines, int32_t carColor,
    const QString &settingsMapFile);

// The map file a load settled on (empty: the load failed and no file is kept).
void SetTrackMapFile(SessionModel &model, const QString &mapFile);

// Blue Flag Eligible: the gap, in seconds, under which a car is watched.
void SetBlueFlagThreshold(SessionModel &model, double seconds);

// Circle Track: the track's length in miles and the circles the maps draw instead of the map
// file's track and pit lane. Empty circles (a length that cannot be drawn) leave the old ones.
void SetCircleTrack(SessionModel &model, double lengthMiles, const TTrackPolyline &track,
    const TTrackPolyline &pit);

// Label places on the map, in map coordinates; (0, 0) is "not placed yet": the next drawing of a
// map places the label and stores where. A bad index throws RangeError.
void SetTimeLineLabelPlace(SessionModel &model, int64_t line, int32_t x, int32_t y);
// The line of that name (looked up without adding a line) takes the place; false when there is
// no such line any more. Only the place is written: a label dragged since mouse-down must not
// bring back the rest of an older copy of the line.
bool SetTimeLineLabelPlace(SessionModel &model, const QString &name, int32_t x, int32_t y);
// (A section label's place: StoreSectionLabelPlace.)

// Every timing-line and section label goes back to its default place.
void ResetLabelPlaces(SessionModel &model);

// A timing line whose lap distance lies beyond 32 bits lies nowhere on the map: its distance
// becomes -1. A bad index throws RangeError.
void BoundTimeLineDistance(SessionModel &model, int64_t line);

// A loaded map file: its name and the track and pit-lane polylines every map draws. A pit lane
// that could not be read is given as an empty polyline.
void InstallTrackMapPolylines(SessionModel &model, const QString &mapFile,
    const TTrackPolyline &track, const TTrackPolyline &pit);
// A map file with a bad track line: both polylines are emptied, the map file stays.
void ClearTrackMapPolylines(SessionModel &model);

// After a new map: the track's sections, lines and counts go, so that the next track or timeline
// record of the feed is taken as new and rebuilds the model against the map. A track definition
// that claims authority (CustomDefined) keeps its control lines and pit-lane section found.
void ResetTrackForNewMap(SessionModel &model);

// A track without a length takes the map's point count over 1609.344 (four decimals). Returns
// true when the length was set here.
bool SetTrackLengthFromMap(SessionModel &model);

// Counts the custom sections (type holding "C") among the sections whose names an INI file can
// hold as section and key, the ones the track definition file keeps, into TrackData.CustomCount.
// Returns the count.
int32_t RecountCustomSections(SessionModel &model);

} // namespace vantrel
