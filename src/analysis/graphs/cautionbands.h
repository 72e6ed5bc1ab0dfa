#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class GraphMenuState;
class SessionModel;

// The background marks of a race graph: yellow bands over the laps run under caution and the
// black bar at the present moment where extrapolated lines begin. Worked out from the model
// and the window's menu marks under InputLock; the model is only read. Positions are in the
// bottom axis's units: laps, or days on a time axis.

struct CautionBand
{
    double from = 0;
    double to = 0;
};

struct GraphBackdrop
{
    std::vector<CautionBand> bands;
    std::optional<double> marker;
};

// The marks for a bottom axis from bottomMin to bottomMax (lap axis; the time axes place the
// bands by the lap chart's leaders).
GraphBackdrop LapStatusColor(const SessionModel &model, const GraphMenuState &menu,
    int32_t ExtrapolateLaps, double bottomMin, double bottomMax);

} // namespace vantrel
