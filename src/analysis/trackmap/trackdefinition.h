#pragma once

#include "model/trackdefinitioninstall.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TrackModelContext;

// The track definition file: an INI beside each map file (the map's path with
// ".ini") that keeps what the feed does not say about the track and what the
// user arranged on the map. The model is read and written under InputLock,
// which the caller holds; the window fields travel in MapWindowDefinition.

// One custom map label. Without a font of its own the label uses the new-font
// defaults of the window.
struct TLabelLocations
{
    int32_t X = 0; // map coordinates
    int32_t Y = 0;
    QString Caption;
    bool HasFont = false;
    QString FontName;
    int32_t FontSize = 0; // points
    int32_t FontColor = 0; // TColor; system colours are negative
    int32_t FontStyle = 0; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
};

// The values a label read without font keys takes.
struct LabelFontDefaults
{
    QString name;
    int32_t size = 0;
    int32_t color = 0;
    int32_t style = 0;
};

// What a map window keeps in the definition file.
struct MapWindowDefinition
{
    double MapScale = 0; // drawing pixels per metre
    int32_t MapOffsetX = 0;
    int32_t MapOffsetY = 0;
    std::vector<TLabelLocations> CustomLabelList;
};

// The track definition INI of a map file, for reading: the first "_Pit" taken
// out so that a pit-lane map leads to the track's definition.
QString trackDefinitionReadFile(const QString &trackMapFile);

struct TrackDefinitionSave
{
    bool written = false; // false: no map file, or the file could not be written
    QString error;
    QStringList skipped; // names that cannot be INI sections or keys
};

// Merges the track, its sections and timing lines and the window's custom
// labels into the definition file of model.TrackMapFile; keys written by
// others survive. Nothing is written when the map file does not exist.
// Recounts TrackData.CustomCount (RecountCustomSections).
TrackDefinitionSave SaveTrackDefinition(SessionModel &model, const MapWindowDefinition &window);

struct TrackDefinitionLoadOptions
{
    bool primaryMap = true; // reads the control lines and the special-line names
    bool autoResize = false; // the window's Autoresize check: the file's Scale applies
    // The feed's own track stays: only the window's labels, scale and offsets are read.
    bool keepTrack = false;
    LabelFontDefaults newFont;
};

// Whether the definition beside trackMapFile is of another track than the one the session holds:
// the model has a named track with sections, and the definition names another track or gives
// another length. A map without a definition, or whose definition names no track, is of no other
// track. The map is then drawn over the session's track, whose sections, lines and pit lane stay.
bool DefinitionOfAnotherTrack(const SessionModel &model, const QString &trackMapFile);

// Why a track record stored in a definition file must not stand in for the track the session
// holds: it names another track (or does not read as a track record). Empty when it may be
// offered, and always while the session holds no track.
QString SuppliedRecordOfAnotherTrack(const SessionModel &model, const QString &record);

// Reads the definition file of model.TrackMapFile: the window's custom labels,
// scale and offsets here, the model's part through InstallTrackDefinition.
// Never writes the file.
TrackDefinitionLoad LoadTrackDefinition(SessionModel &model, MapWindowDefinition &window,
    const TrackDefinitionLoadOptions &options, const TrackDefinitionPrompts &hooks,
    const TrackModelContext &context);

} // namespace vantrel
