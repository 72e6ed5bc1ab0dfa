#include "analysis/graphs/graphrefresh.h"

#include "analysis/graphs/gapanalysisgraph.h"
#include "analysis/graphs/laptimegraph.h"

namespace vantrel {

// One line per graph type this program draws; a type missing here draws only its title.
const std::map<GraphBuilder, GraphBuilderFunction> &BuiltGraphBuilders()
{
    static const std::map<GraphBuilder, GraphBuilderFunction> builders {
        {GraphBuilder::LapTime, &DrawLapTimeAnalysis},
        {GraphBuilder::GapAnalysis, &DrawGapAnalysis},
    };
    return builders;
}

} // namespace vantrel
