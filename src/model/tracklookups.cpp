#include "model/tracklookups.h"
#include "platform/asciitext.h"

#include <vector>

namespace vantrel {

int32_t FindSectionIndex(const SessionModel &model, const QString &name)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    for (int64_t i = 0; i < sections.length(); ++i) {
        if (equalIgnoringAsciiCase(sections[i].Name, name))
            return static_cast<int32_t>(i);
    }
    return FindSectionIndexByAlias(model, name);
}

int32_t FindSectionIndexByAlias(const SessionModel &model, const QString &alias)
{
    // An empty alias means "no alias": it must not make an empty name find
    // the first section that has none.
    if (alias.isEmpty())
        return -1;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    for (int64_t i = 0; i < sections.length(); ++i) {
        if (sections[i].Alias == alias)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindOrAddTimeLine(SessionModel &model, const QString &name, bool add)
{
    if (name.isEmpty())
        return -1;
    DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    // Called for every line of every section while a track is built: a plain walk, without a
    // bounds check for each element.
    const std::vector<TTimeLine> &all = lines.vector();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].Name == name)
            return static_cast<int32_t>(i);
    }
    if (!add)
        return -1;
    TTimeLine line;
    line.Name = name;
    line.LapDistance = -1.0;
    return static_cast<int32_t>(lines.append(std::move(line)));
}

QString TimeLineNameByLoopId(const SessionModel &model, int32_t loopIndex)
{
    for (const TTimeLine &line : model.TrackData.TimeLines) {
        if (line.BraskLoopIndex == loopIndex)
            return line.BraskLoopName;
    }
    return {};
}

} // namespace vantrel
