#include "analysis/graphs/graphrefresh.h"

#include "analysis/graphs/averagegraph.h"
#include "analysis/graphs/laptimegraph.h"
#include "analysis/graphs/p2pgraph.h"
#include "analysis/graphs/passesgraph.h"

namespace vantrel {

// One line per graph type this program draws; a type missing here draws only its title.
const std::map<GraphBuilder, GraphBuilderFunction> &BuiltGraphBuilders()
{
    static const std::map<GraphBuilder, GraphBuilderFunction> builders {
        {GraphBuilder::LapTime, &DrawLapTimeAnalysis},
        {GraphBuilder::AverageLaptimes, &DrawAverageLaptimes},
        {GraphBuilder::P2PRemaining, &DrawP2PRemaining},
        {GraphBuilder::P2PUsed, &DrawP2PUsed},
        {GraphBuilder::P2PUsedPerSection, &DrawP2PUsedPerSection},
        {GraphBuilder::PassesPerSection, &DrawPassesPerSection},
        {GraphBuilder::PassesPerLap, &DrawPassesPerLap},
    };
    return builders;
}

} // namespace vantrel
