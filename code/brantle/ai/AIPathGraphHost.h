#pragma once
// The path graph of a match: the computer-player service owns one while it runs and installs it
// as the planner's graph. It builds the grid when the world set-up asks ("AI.PopulatePathingNodes"),
// from the land blocks the land reported (the heightmap reports its box through the land's world
// seam, which the host holds while it lives) and the boxes of the loaded land frames; a
// "Land.NewShape" queues the changed region, which the service's updates re-measure.
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/land/LandWorld.h"

#include <algorithm>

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
    // One update of the computer-player service (20 ms): the graph re-measures at its own pace,
    // a step every 10 ms, so it gets the steps of the whole interval.
    void Update(bool gameOver)
    {
        for (int32_t ms = 0; ms < kHostUpdateMs;)
            ms += std::max<int32_t>(1, m_Graph.Update(gameOver));
    }
    static constexpr int32_t kHostUpdateMs = 20;
    AISceneGraphService& GetGraph() { return m_Graph; }

private:
    // The land's world seam: land blocks come to the graph, every other call goes on to the world
    // that was installed before.
    class LandBlocks final : public LandWorld
    {
    public:
        LandBlocks(AISceneGraphService* graph, LandWorld* next) : m_Graph(graph), m_Next(next) {}
        uint8_t AddSceneActor(const char* name, int kind, const XVector3& position) override
        {
            return m_Next->AddSceneActor(name, kind, position);
        }
        void RemoveSceneActor(uint8_t slot) override { m_Next->RemoveSceneActor(slot); }
        PC_LandFrame* CreateLandPiece(const char* resource) override { return m_Next->CreateLandPiece(resource); }
        bool IsNetworkLogOn() override { return m_Next->IsNetworkLogOn(); }
        void NetworkLog(const char* source, int line, const char* text) override
        {
            m_Next->NetworkLog(source, line, text);
        }
        void FrameCarved(LandFrameIndex index) override { m_Next->FrameCarved(index); }
        void AddLandBlock(const XVector3& minimum, const XVector3& maximum) override;
        LandWorld* GetNext() const { return m_Next; }

    private:
        AISceneGraphService* m_Graph;
        LandWorld* m_Next;
    };

    AISceneGraphService m_Graph;
    LandBlocks m_LandBlocks;
};
