#pragma once

#include "analysis/trackmap/trackdefinition.h"
#include "model/trackmodel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

class SessionModel;

// Loading a track map: the map file (or an archive holding it), its pit-lane
// file "_Pit.csv" and its definition ".ini", into the shared polylines of the
// model; then the track model is reset so that the feed rebuilds it against the
// new map. Only the primary map reads files. The caller holds InputLock; the
// window steps (file dialog, messages, circle track, resize) are in the result.

struct TrackMapLoadOptions
{
    QString mapFolder; // where archives unpack and "map.csv" is looked for
    TrackDefinitionLoadOptions definition;
    TrackDefinitionPrompts definitionHooks;
    TrackModelContext context; // trackIniFile is set from the loaded map
};

struct TrackMapLoad
{
    enum class Outcome {
        Loaded,
        FileMissing, // the window runs its Load Map command
        NoMapInArchive,
        ArchiveRefused,
        CannotLoad, // unopenable, empty or one-line file: previous polylines kept
        Refused, // a line too long or too many points: previous polylines kept
        TrackLineError, // both polylines emptied
        PitLineError, // track loaded, pit-lane polyline empty
    };
    Outcome outcome = Outcome::CannotLoad;
    QString message; // for a message box; empty when there is nothing to show
    QString mapFile; // the name the load settled on (for the open dialog and CurrentMapFile)
    QStringList skipped; // refused archive or definition parts, for the log
    int64_t screenPitPoints = 0; // the window sizes its ScreenPitPoints to this
    TrackDefinitionLoad definition;
    bool trackLengthSet = false; // the length came from the point count
    bool rebuildCircleTrack = false; // TrackLength > 0: the window rebuilds its circle track
    // The map's definition is of another track than the feed's, which stays; for the map panel.
    QString otherTrackText;
};

// Loads the map for the primary map window.
TrackMapLoad LoadTrackMapFile(SessionModel &model, MapWindowDefinition &window,
    const QString &fileName, const TrackMapLoadOptions &options);

// The steps every map window runs after a load, the primary one included: a
// track without a length takes the point count divided by 1609.344 (four
// decimals). Returns true when the circle track is to be rebuilt.
bool FinishTrackMapLoad(SessionModel &model, TrackMapLoad &result);

} // namespace vantrel
