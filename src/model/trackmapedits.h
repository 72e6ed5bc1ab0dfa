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

} // namespace vantrel
