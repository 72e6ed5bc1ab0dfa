#include "model/trackmapedits.h"

#include "model/sessionmodel.h"

namespace vantrel {

void SetControlLines(SessionModel &model, const QString &controlLine, const QString &pitControlLine)
{
    model.TrackData.ControlLine = controlLine.trimmed();
    model.TrackData.PitControlLine = pitControlLine.trimmed();
}

void ResetSectionMapPositions(SessionModel &model)
{
    for (TSectionData &section : model.TrackData.SectionList) {
        section.MapX = 0;
        section.MapY = 0;
    }
}

void StartMapFileLoad(SessionModel &model, const QString &mapFile)
{
    model.TrackMapFile = mapFile;
    model.SuppliedTrackDefinition.clear();
    ResetSectionMapPositions(model);
}

QString ApplyMapWindowSettings(SessionModel &model, const QString &towTimeLines, int32_t carColor,
    const QString &settingsMapFile)
{
    model.TowTimeLines = towTimeLines;
    SetDefaultCarColor(model, carColor, false);
    if (model.TrackMapFile.isEmpty())
        model.TrackMapFile = settingsMapFile;
    return model.TrackMapFile;
}

void SetTrackMapFile(SessionModel &model, const QString &mapFile)
{
    model.TrackMapFile = mapFile;
}

void SetBlueFlagThreshold(SessionModel &model, double seconds)
{
    model.BlueFlagThreshold = seconds;
}

void SetCircleTrack(
    SessionModel &model, double lengthMiles, const TTrackPolyline &track, const TTrackPolyline &pit)
{
    model.TrackData.TrackLength = lengthMiles;
    if (track.isEmpty() || pit.isEmpty())
        return;
    model.CircleTrackPoints = track;
    model.CirclePitPoints = pit;
}

void SetDefaultCarColor(SessionModel &model, int32_t color, bool everyCar)
{
    const int32_t old = model.DefaultCarColor;
    model.DefaultCarColor = color;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        if (everyCar || car.CarColor == old)
            car.CarColor = color;
    }
}

} // namespace vantrel
