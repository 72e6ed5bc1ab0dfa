/*
 * Ties the builder keys of the graph types to the functions that draw them, through one table
 * handed out by reference. The functions share one signature, so a caller can look up a key and
 * call the result without knowing the graph.
 */
#include "analysis/graphs/graphrefresh.h"

#include "analysis/graphs/averagegraph.h"
#include "analysis/graphs/gapanalysisgraph.h"
#include "analysis/graphs/gapontrackgraph.h"
#include "analysis/graphs/lapdiffgraph.h"
#include "analysis/graphs/lapsectiongraph.h"
#include "analysis/graphs/laptimegraph.h"
#include "analysis/graphs/lsplaptimegraph.h"
#include "analysis/graphs/p2pgraph.h"
#include "analysis/graphs/passesgraph.h"
#include "analysis/graphs/sectiongraph.h"
#include "analysis/graphs/towgraph.h"

namespace vantrel {

// One line per graph type this program draws; a type missing here draws only its title.
const std::map<GraphBuilder, GraphBuilderFunction> &BuiltGraphBuilders()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. A new graph needs its header included above and a row here; the leader row serves the
    // class-leader graph too.
    static const std::map<GraphBuilder, GraphBuilderFunction> builders {
        {GraphBuilder::LapTime, &DrawLapTimeAnalysis},
        {GraphBuilder::Tow, &DrawTowAnalysis},
        {GraphBuilder::LapDiff, &DrawLapDiffAnalysis},
        {GraphBuilder::LapSection, &DrawLapSectionAnalysis},
        {GraphBuilder::GapAnalysis, &DrawGapAnalysis},
        {GraphBuilder::GapOnTrack, &DrawGapOnTrack},
        {GraphBuilder::GapToLeader, &DrawGapToLeader},
        {GraphBuilder::Section, &DrawSectionAnalysis},
        {GraphBuilder::LapTimeVsLSP, &DrawLapTimeVsLSP},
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
