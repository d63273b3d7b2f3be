#pragma once
// What the planner asks of the pathing graph (AISceneGraphService): whether it is ready, that the
// blockages changed, a refresh for the thinking Grib and the water level, and a reset at game
// end. The graph installs itself while it runs; until then a stand-in answers ready and does
// nothing, so thinking never waits for a graph that does not exist. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class AIPathGraphView
{
public:
    virtual ~AIPathGraphView() = default;
    // True when no region of the graph waits to be populated.
    virtual bool IsReady() { return true; }
    virtual void OnBlockagesChanged(bool /*changed*/) {}
    virtual void RefreshForGrib(int32_t /*grib*/) {}
    virtual void RefreshForWaterLevel() {}
    virtual void Reset() {}
    // The water level the graph knows, and how far it rose at its last flood update.
    virtual float GetWaterLevel() { return -1.0e6f; }
    virtual float GetWaterRise() { return 0.0f; }
    // The cell under a point: whether it is water, and its floor's lowest height; false when the
    // point lies outside the graph.
    virtual bool GetCellFloor(const XVector3& /*point*/, bool* /*water*/, float* /*floor*/) { return false; }
};

AIPathGraphView* AIGetPathGraph();
// Null puts the stand-in back.
void AISetPathGraph(AIPathGraphView* graph);
