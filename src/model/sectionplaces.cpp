/*
 * Writes label places and distances directly into the track's section entries, each routine
 * checking its index before it touches the list.
 */
#include "model/sectionplaces.h"

#include "common/units.h"
#include "model/tracklookups.h"

namespace vantrel {

bool StoreSectionLabelPlace(SessionModel &model, int32_t index, const QPoint &mapPoint)
{
    DynArray<TSectionData> &sections = model.TrackData.SectionList;
    if (index < 0 || index >= sections.length())
        return false;
    sections[index].MapX = mapPoint.x();
    sections[index].MapY = mapPoint.y();
    return true;
}

bool FillSectionDistancesFromEndLine(SessionModel &model, int32_t index)
{
    if (index < 0 || index >= model.TrackData.SectionList.length())
        return false;
    const int32_t line
        = FindOrAddTimeLine(model, model.TrackData.SectionList[index].EndLine, false);
    if (line < 0)
        return false;
    TSectionData &section = model.TrackData.SectionList[index];
    section.EndDistance = model.TrackData.TimeLines[line].LapDistance;
    // Length is in miles, distances in metres: an end at 2000 with length 0.5 gives a start near
    // 1195. A section longer than its end distance gets a negative start.
    section.StartDistance = section.EndDistance - section.Length * MetresPerMile;
    return true;
}

} // namespace vantrel
