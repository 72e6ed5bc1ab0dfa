/*
 * Turns a chosen file name into the model's track and pit-lane polylines, then applies the
 * definition kept beside the map. The name is settled first (map folder, pit-lane name, archive,
 * definition), and both point lists are read into locals before the model is changed. A track file
 * that cannot be used therefore leaves the previous map, except when one of its lines is bad. The
 * definition comes after the install, because LoadTrackDefinition gets no name and goes by
 * model.TrackMapFile. FinishTrackMapLoad runs last, on whatever track length the earlier steps
 * left.
 */
#include "analysis/trackmap/trackmapfile.h"

#include "analysis/trackmap/maparchive.h"
#include "analysis/trackmap/mapfilereader.h"
#include "model/sessionmodel.h"
#include "model/trackmapedits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Takes out the first "_Pit" in exactly this case: "Oval_Pit.csv" gives "Oval.csv", while
// "Oval_pit.csv" stays as it is.
QString withoutPit(QString name)
{
    const qsizetype pit = name.indexOf(u"_Pit"_s);
    if (pit >= 0)
        name.remove(pit, 4);
    return name;
}

// Replaces the last suffix only: "road.v2.csv" with ".ini" gives "road.v2.ini". The new ending is
// plain appended text, so "_Pit.csv" works too and turns "Oval.csv" into "Oval_Pit.csv".
QString withExtension(const QString &file, const QString &extension)
{
    const QFileInfo info(file);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// Compares the cleaned text without asking the disk: "maps/" equals "maps", but two spellings that
// differ in letter case do not match.
bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

struct PolylineFile
{
    // While this is false, read holds only its defaults; test it before looking at read.outcome.
    bool opened = false;
    MapPolylineRead read;
};

PolylineFile readPolylineFile(const QString &file, bool pitLane)
{
    PolylineFile result;
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly))
        return result;
    result.opened = true;
    result.read = ReadMapPolyline(device, pitLane);
    return result;
}

QString lineError(const QString &prefix, const QString &file, int64_t line)
{
    return prefix + file + u" on line "_s + QString::number(line);
}

} // namespace

TrackMapLoad LoadTrackMapFile(SessionModel &model, MapWindowDefinition &window,
    const QString &fileName, const TrackMapLoadOptions &options)
{
    TrackMapLoad result;
    QString name = fileName;
    // A name that is just the map folder stands for the map.csv in it. The isEmpty test keeps an
    // empty name from matching an empty folder and picking up a map.csv in the working directory.
    if (!options.mapFolder.isEmpty() && sameFolder(name, options.mapFolder))
        name = QDir(options.mapFolder).filePath(u"map.csv"_s);
    // Done before the existence test, so that it is the track file that has to exist when a
    // pit-lane file was chosen.
    name = withoutPit(name);
    if (!QFileInfo::exists(name)) {
        result.outcome = TrackMapLoad::Outcome::FileMissing;
        result.mapFile = name;
        return result;
    }
    if (QFileInfo(name).suffix().compare(u"zip"_s, Qt::CaseInsensitive) == 0) {
        const MapArchiveUnpack unpack = UnpackMapArchive(name, options.mapFolder);
        // Both archive failures show the same message; only a refusal leaves its reason in
        // skipped.
        if (unpack.outcome == MapArchiveUnpack::Outcome::Refused) {
            result.outcome = TrackMapLoad::Outcome::ArchiveRefused;
            result.message = u"No mapfile in archive. Please select another file."_s;
            result.skipped.append(name + u": "_s + unpack.reason);
            return result;
        }
        if (unpack.outcome == MapArchiveUnpack::Outcome::NoMapFile) {
            result.outcome = TrackMapLoad::Outcome::NoMapInArchive;
            result.message = u"No mapfile in archive. Please select another file."_s;
            return result;
        }
        name = unpack.mapFile;
    }
    // A chosen definition leads to the map beside it. Without that .csv the name stays, and the
    // .ini itself is read for points.
    if (QFileInfo(name).suffix().compare(u"ini"_s, Qt::CaseInsensitive) == 0) {
        const QString csv = withExtension(name, u".csv"_s);
        if (QFileInfo::exists(csv))
            name = csv;
    }
    // The name that came out of an archive has not been through withoutPit yet.
    name = withoutPit(name);
    result.mapFile = name;

    const PolylineFile track = readPolylineFile(name, false);
    using Read = MapPolylineRead::Outcome;
    if (!track.opened || track.read.outcome == Read::NoData) {
        result.outcome = TrackMapLoad::Outcome::CannotLoad;
        result.message = u"Error loading track map!"_s;
        return result;
    }
    if (track.read.outcome == Read::TooManyPoints || track.read.outcome == Read::LineTooLong) {
        result.outcome = TrackMapLoad::Outcome::Refused;
        result.message = lineError(u"error in trackmap:"_s, name, track.read.line);
        return result;
    }
    // The one track failure that changes the model: the old polylines go, whereas the returns
    // above leave them standing.
    if (track.read.outcome == Read::BadLine) {
        ClearTrackMapPolylines(model);
        result.outcome = TrackMapLoad::Outcome::TrackLineError;
        result.message = lineError(u"error in trackmap:"_s, name, track.read.line);
        return result;
    }

    // A pit-lane file that is missing or holds no point leaves the track itself
    // as the pit lane.
    const QString pitFile = withExtension(name, u"_Pit.csv"_s);
    PolylineFile pit = readPolylineFile(pitFile, true);
    // Only an unopened or empty pit-lane file falls back to the track. One with a bad line keeps
    // its outcome and ends as PitLineError below.
    if (!pit.opened || pit.read.outcome == Read::NoData)
        pit = readPolylineFile(name, true);

    result.outcome = TrackMapLoad::Outcome::Loaded;
    if (pit.read.outcome == Read::Read) {
        InstallTrackMapPolylines(model, name, track.read.points, pit.read.points);
    } else {
        InstallTrackMapPolylines(model, name, track.read.points, TTrackPolyline());
        // No return here: the definition is still read and the length steps still run, so a bad
        // pit lane costs only its own polyline.
        result.outcome = TrackMapLoad::Outcome::PitLineError;
        result.message = lineError(u"error in Pitmap:"_s, name, pit.read.line);
    }
    result.screenPitPoints = model.PitPoints.length();

    TrackModelContext context = options.context;
    context.trackIniFile = trackIniFileName(name);
    TrackDefinitionLoadOptions definition = options.definition;
    // The feed may send its track record once only: a map, of this track or another, gives
    // places and drawing, and the track the session holds stays. Only a model without a track
    // waits for the feed's next record to build one against the map.
    const bool heldTrack = !model.TrackData.SectionList.isEmpty();
    // Replaces whatever the caller set in keepTrack. Like heldTrack, it is settled before
    // LoadTrackDefinition runs, so that sections the definition brings in do not count as a track
    // already held.
    definition.keepTrack = DefinitionOfAnotherTrack(model, name);
    result.definition
        = LoadTrackDefinition(model, window, definition, options.definitionHooks, context);
    result.skipped.append(result.definition.skipped);

    if (definition.keepTrack) {
        result.otherTrackText
            = u"Map %1 is of another track than the feed's %2: the feed's "
              "track stays"_s.arg(QFileInfo(name).fileName(), model.TrackData.TrackName);
        FinishTrackMapLoad(model, result);
        return result;
    }
    // Stands between the definition and FinishTrackMapLoad, which must see the track as the reset
    // leaves it.
    if (!heldTrack)
        ResetTrackForNewMap(model);
    FinishTrackMapLoad(model, result);
    return result;
}

// Can run again on the same result: trackLengthSet is only ever switched on, so a second call that
// sets nothing keeps the first answer, while rebuildCircleTrack is worked out afresh.
bool FinishTrackMapLoad(SessionModel &model, TrackMapLoad &result)
{
    if (SetTrackLengthFromMap(model))
        result.trackLengthSet = true;
    result.rebuildCircleTrack = model.TrackData.TrackLength > 0;
    return result.rebuildCircleTrack;
}

} // namespace vantrel
