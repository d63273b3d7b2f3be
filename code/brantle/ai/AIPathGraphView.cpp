#include "code/brantle/ai/AIPathGraphView.h"

namespace {

AIPathGraphView gAIPathGraphStandIn;
AIPathGraphView* gAIPathGraph = nullptr;

} // namespace

AIPathGraphView* AIGetPathGraph()
{
    return gAIPathGraph != nullptr ? gAIPathGraph : &gAIPathGraphStandIn;
}

void AISetPathGraph(AIPathGraphView* graph)
{
    gAIPathGraph = graph;
}
