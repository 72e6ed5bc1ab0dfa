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
