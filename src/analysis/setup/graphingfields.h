#pragma once

#include "model/trackdata.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace vantrel {

// The setup window's Graphing tab mirrors the graph window's option menu; these are the parts
// of it that are not a click. Pure functions; any thread.

// The graph types of the tab's Analysis Type group, in its order.
enum class GraphingType : int32_t {
    LapTime,
    Gap,
    GapOnTrack,
    Tow,
    LapAccumulative,
    LapBySections,
    Section,
};

// The button of a radio group to select: the first whose item is checked, the first button when
// none is.
int32_t GraphingRadioIndex(std::span<const bool> itemsChecked);

// The sections the graph window can analyse, as its Select Section menu names them (the alias,
// else the name), each once, in track order; pit sections (a type holding "P") are left out.
QStringList GraphingSectionNames(const TTrackData &track);

// Which of the type-bound controls show for the checked graph type: the gap base group and Add
// Virtual Car only with Gap Analysis, the section list only with Section Analysis.
struct GraphingTypeControls
{
    bool gapBase = false;
    bool addVirtualCar = false;
    bool sectionList = false;
};
GraphingTypeControls GraphingControlsFor(GraphingType type);

} // namespace vantrel
