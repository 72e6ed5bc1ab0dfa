#include "model/trackmapvalidation.h"

#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

void shiftTrackDistances(TTrackPolyline &points, double lineDistance, double mapLength)
{
    for (TTrackArray &point : points) {
        point.Distance -= lineDistance;
        if (point.Distance < 0)
            point.Distance += mapLength;
    }
}

// Pit points take the distance of the track point with the same index, so a car
// in the pit lane is drawn beside the track point it passes.
void alignPitDistances(TTrackPolyline &pit, const TTrackPolyline &track, double mapLength)
{
    const int64_t trackCount = track.length();
    for (int64_t i = 0; i < pit.length(); ++i) {
        double distance = 0;
        if (trackCount > 0)
            distance = track[i < trackCount ? i : trackCount - 1].Distance;
        if (distance < 0)
            distance += mapLength;
        pit[i].Distance = distance;
    }
}

} // namespace

TrackMapValidation ValidateTrackMap(SessionModel &model, const QString &controlLine,
    const QString &pitControlLine, const TrackModelContext &context)
{
    TrackMapValidation result;
    TTrackData &track = model.TrackData;
    if (track.LapLengthMetres <= 0 && model.TrackPoints.length() > 0)
        track.LapLengthMetres = model.TrackPoints[model.TrackPoints.length() - 1].Distance;
    const double mapLength = track.LapLengthMetres;

    bool changed = false;
    int64_t lost = 0;
    if (controlLine != track.ControlLine) {
        const int32_t line = FindOrAddTimeLine(model, controlLine, false);
        if (line < 0) {
            result.message = u"Track Control Line (%1) not found."_s.arg(controlLine);
        } else {
            const double distance = track.TimeLines[line].LapDistance;
            track.ControlLine = controlLine;
            track.StartLine = controlLine;
            changed = true;
            lost += RotateTrackPolyline(model.TrackPoints, distance);
            shiftTrackDistances(model.TrackPoints, distance, mapLength);
            result.trackRotated = true;
        }
    }
    if (pitControlLine != track.PitControlLine) {
        const int32_t line = FindOrAddTimeLine(model, pitControlLine, false);
        if (line >= 0) {
            const double distance = track.TimeLines[line].LapDistance;
            track.PitControlLine = pitControlLine;
            changed = true;
            lost += RotateTrackPolyline(model.PitPoints, distance);
            alignPitDistances(model.PitPoints, model.TrackPoints, mapLength);
            result.pitRotated = true;
        }
    }
    if (lost > 0 && result.message.isEmpty())
        result.message = u"Error validating track"_s;

    try {
        // The lines measured from the new control line come in a new order; the crossings
        // already filed follow their lines by name.
        result.rebuilt = KeepingLineTablesByName(model, [&] {
            if (changed)
                track.TimeLines.setLength(0);
            return BuildTrackModel(model, true, context);
        });
    } catch (const std::exception &) {
        // The map stays aligned; the next track or timeline record rebuilds the model.
        result.rebuilt = false;
    }
    track.LastTrackRecord = u"X"_s;
    return result;
}

} // namespace vantrel
