#include "model/listsorting.h"

#include <algorithm>
#include <limits>

namespace vantrel {

void SortIntegers(DynArray<int32_t> &values, int32_t high)
{
    const int64_t last = std::min<int64_t>(high, values.high());
    if (last <= 0)
        return;
    std::sort(values.begin(), values.begin() + last + 1);
}

void SortLapsByTime(TLapTimesArray &laps)
{
    if (laps.length() < 2)
        return;
    const auto key = [](const TLapTimes &lap) {
        return lap.LapTime > 0 ? lap.LapTime : std::numeric_limits<int64_t>::max();
    };
    std::stable_sort(laps.begin(), laps.end(),
        [&key](const TLapTimes &a, const TLapTimes &b) { return key(a) < key(b); });
}

} // namespace vantrel
