#include "model/linechartcounters.h"

#include "model/sessionmodel.h"

#include <algorithm>
#include <limits>

namespace vantrel {

void ResetLineChart(SessionModel &model)
{
    model.LapDetailList = {};
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        model.LiveCompetitors[i].Int4249 = 0;
    model.LiveSessionInfo.Int1121 = 0;
}

void RaiseLineChartPositions(SessionModel &model, int32_t floor)
{
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        int32_t &position = model.LiveCompetitors[i].Int4249;
        position = std::max(position, floor);
    }
}

void SetLineChartPosition(SessionModel &model, int32_t index, int32_t position)
{
    if (index >= 0 && index < model.LiveCompetitors.length())
        model.LiveCompetitors[index].Int4249 = position;
}

int32_t LineChartPosition(const SessionModel &model, int32_t index)
{
    if (index < 0 || index >= model.LiveCompetitors.length())
        return 0;
    return model.LiveCompetitors[index].Int4249;
}

void AdvanceLineChartLastIdx(SessionModel &model, int64_t idx)
{
    // The column is a 32-bit counter in the session record; a larger IDX could never be
    // stored, so it is read again rather than wrapped.
    if (idx > model.LiveSessionInfo.Int1121 && idx <= std::numeric_limits<int32_t>::max())
        model.LiveSessionInfo.Int1121 = int32_t(idx);
}

int32_t LineChartLastIdx(const SessionModel &model)
{
    return model.LiveSessionInfo.Int1121;
}

} // namespace vantrel
