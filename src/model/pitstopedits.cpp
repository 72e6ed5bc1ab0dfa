/*
 * Filters pit-lane records out of the live field one car at a time, counting first so that only
 * lists with something to remove are rebuilt.
 */
#include "model/pitstopedits.h"

#include "model/sessionmodel.h"

#include <algorithm>
#include <vector>

namespace vantrel {

int32_t DeleteEmptyPitStops(SessionModel &model)
{
    int32_t removed = 0;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        const std::vector<TSectionTimes> &passages = car.PitLanePassages.vector();
        const auto empty = [](const TSectionTimes &record) { return record.SectionTime == 0; };
        const auto count = std::count_if(passages.begin(), passages.end(), empty);
        if (count == 0)
            continue; // a list without empty records keeps its buffer
        std::vector<TSectionTimes> kept;
        kept.reserve(passages.size() - size_t(count));
        std::copy_if(passages.begin(), passages.end(), std::back_inserter(kept),
            [&](const TSectionTimes &record) { return !empty(record); });
        // passages still refers to the list being replaced here, so nothing may read it after this
        // assignment; the total below uses the count taken earlier.
        car.PitLanePassages = DynArray<TSectionTimes>::fromVector(std::move(kept));
        removed += int32_t(count);
    }
    return removed;
}

} // namespace vantrel
