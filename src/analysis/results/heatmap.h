#pragma once

#include "platform/dynarray.h"
#include "platform/tcolor.h"

#include <cstdint>

namespace vantrel {

// The heat-map table of the results grid: a delta at or below a threshold takes that entry's
// colour. The main window fills it once at start-up and hands it to each results refresh, which
// only reads it.
struct THeatMap
{
    double Threshold = 0.0;
    TColor Color = 0;
};

using ArrayOfHeatMap = DynArray<THeatMap>;

// The 14 entries of the table, from the deepest loss to the largest gain.
inline ArrayOfHeatMap DefaultHeatMap()
{
    return ArrayOfHeatMap {
        {-100.0, 255},
        {-10.0, 17919},
        {-5.0, 36095},
        {-2.0, 42495},
        {-1.0, 55295},
        {-0.5, 65535},
        {-1e-7, 8388736},
        {0.0, 10025880},
        {0.5, 3329330},
        {1.0, 65280},
        {2.0, 8388352},
        {5.0, 10156544},
        {10.0, 32768},
        {100.0, 25600},
    };
}

// The band a share falls into (percent of the reference, positive for a faster car): the last
// band whose threshold the share exceeds, counting from the second band; the first band takes
// every share at or below the second threshold. -1 for an empty table. The results grid and the
// split and best-lap windows colour their cells by it.
inline int64_t HeatMapBand(const ArrayOfHeatMap &bands, double percent)
{
    if (bands.isEmpty())
        return -1;
    int64_t i = 0;
    while (i + 1 < bands.length() && percent > bands[i + 1].Threshold)
        ++i;
    return i;
}

} // namespace vantrel
