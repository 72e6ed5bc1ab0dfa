/*
 * Derives what the Graphing tab shows from plain data: the radio button to select, the names for
 * the section list and the controls that go with a graph type. The functions are independent of
 * each other and keep no state.
 */
#include "analysis/setup/graphingfields.h"

using namespace Qt::StringLiterals;

namespace vantrel {

int32_t GraphingRadioIndex(std::span<const bool> itemsChecked)
{
    for (size_t i = 0; i < itemsChecked.size(); ++i) {
        if (itemsChecked[i])
            return int32_t(i);
    }
    return 0;
}

QStringList GraphingSectionNames(const TTrackData &track)
{
    QStringList names;
    for (int64_t i = 0; i < track.SectionList.length(); ++i) {
        const TSectionData &section = track.SectionList[i];
        if (section.SectionType.contains(u'P'))
            continue;
        const QString name = section.Alias.isEmpty() ? section.Name : section.Alias;
        // Sections sharing a name collapse into the first one's place, and a section with neither
        // alias nor name is dropped.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

GraphingTypeControls GraphingControlsFor(GraphingType type)
{
    GraphingTypeControls shown;
    shown.gapBase = shown.addVirtualCar = type == GraphingType::Gap;
    shown.sectionList = type == GraphingType::Section;
    return shown;
}

} // namespace vantrel
