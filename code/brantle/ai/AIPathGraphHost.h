#pragma once
// The path graph of a match: the computer-player service owns one while it runs and installs it
// as the planner's graph. It builds the grid when the world set-up asks ("AI.PopulatePathingNodes"),
// from the land blocks the land reported or, when none did, from the boxes of the loaded land
// frames; a "Land.NewShape" queues the changed region, which the service's updates re-measure.
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AISceneGraphService.h"

class AIPathGraphHost final : public AIPathGraphView
{
public:
    AIPathGraphHost();
    ~AIPathGraphHost() override;
    AIPathGraphHost(const AIPathGraphHost&) = delete;
    AIPathGraphHost& operator=(const AIPathGraphHost&) = delete;

    bool IsReady() override { return m_Graph.IsReady(); }
    void OnBlockagesChanged(bool changed) override { m_Graph.OnBlockagesChanged(changed); }
    void RefreshForGrib(int32_t grib) override;
    void RefreshForWaterLevel() override { m_Graph.UpdateWaterLevel(); }
    void Reset() override { m_Graph.Reset(); }
    float GetWaterLevel() override { return m_Graph.GetWaterLevel(); }
    float GetWaterRise() override { return m_Graph.GetWaterRise(); }
    bool GetCellFloor(const XVector3& point, bool* water, float* floor) override;

    void Populate();
    void OnLandNewShape(float radius, const XVector3& position) { m_Graph.OnLandNewShape(radius, position); }
    void Update(bool gameOver) { (void)m_Graph.Update(gameOver); }
    AISceneGraphService& GetGraph() { return m_Graph; }

private:
    AISceneGraphService m_Graph;
};
