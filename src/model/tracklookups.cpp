#include "model/tracklookups.h"
#include "platform/asciitext.h"

#include <vector>

namespace vantrel {

namespace {

// Line and section names are a few characters: compared in place, without a call to the
// library's general text compare. The same test as QString's ==: the same UTF-16 code units.
bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

} // namespace

// The lookups below run for every line and section while a track is built, and for most
// records: plain walks, without a bounds check for each element.

int32_t FindSectionIndex(const SessionModel &model, const QString &name)
{
    const std::vector<TSectionData> &sections = model.TrackData.SectionList.vector();
    for (size_t i = 0; i < sections.size(); ++i) {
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
    const std::vector<TSectionData> &sections = model.TrackData.SectionList.vector();
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sameName(sections[i].Alias, alias))
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindOrAddTimeLine(SessionModel &model, const QString &name, bool add)
{
    if (name.isEmpty())
        return -1;
    DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    const std::vector<TTimeLine> &all = lines.vector();
    for (size_t i = 0; i < all.size(); ++i) {
        if (sameName(all[i].Name, name))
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
