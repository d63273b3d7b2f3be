// Placing world objects on the generated 300-frame level. The random free place's worst case: a
// flooded level (the water above every hill), where each of the 100 tries sweeps the whole height
// of the land and fails; the baseline is the same 100 downward sweeps alone, the least the search
// must do. The crate's ground snap from the top of the world: a crate made at the top of the
// land's box and put straight onto the land below; its baselines are the same crate made where it
// stands (no snap: what the snap adds is the difference) and one downward sweep from the same
// place over the same height.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/object/ZefClass.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

namespace {

class PlacementWorld
{
public:
    PlacementWorld()
    {
        if (ZefFailed(ZefRegisterPendingClasses()))
            std::abort();
        ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
        m_Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        (void)m_Tasks->Init(); // a benchmark's set-up: its status is not what it measures
        m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Registry.Get());
        ZNRegisterMessageCatalogue(m_Registry.Get());
        XDataResourceManager* data = ZefGetDataResourceManager();
        (void)data->Reset();
        for (const auto& [name, value] : {std::pair{"Gravity", -0.0005f}, std::pair{"Land.OverrideScale", 1.0f},
                                          std::pair{"Water.Level", 1.0e5f}, std::pair{"Crate.Scale", 1.0f}})
            (void)data->AddResource(XString(name), value, 14, 0);
        for (const auto& [name, value] : {std::pair{"Crate.GroundSnap", 1}, std::pair{"Crate.RandomSpawnPos", 2},
                                          std::pair{"Crate.WaitTillLanded", 1}, std::pair{"FCS.GameOver", 0}})
            (void)data->AddResource(XString(name), int32_t(value), 14, 0);
        (void)data->AddResource(XString("Crate.Type"), "Custom", 14, 0);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        (void)data->AddResource(XString("Crate.ExplicitSpawnPos"), origin, 14, 0);

        GeneratedLandShape shape;
        shape.FramesX = 20, shape.FramesZ = 15, shape.SizeX = 8, shape.SizeY = 3, shape.SizeZ = 8;
        shape.Scale = 10.0f;
        shape.Seed = 5;
        m_Root = MakeGeneratedLevel(shape);
        m_Land = static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance());
        (void)m_Land->BuildLand(m_Root.Get(), false, nullptr, 0);
        LandscapeState& land = GetLandscapeState();
        land.ExtentMinimum = land.BuildMinimum;
        land.ExtentMaximum = land.BuildMaximum;
        m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
        // A column over solid land, for the ground snap.
        const XVector3 centre = (land.BuildMinimum + land.BuildMaximum) * 0.5f;
        m_Top = XVector3{centre.x, land.BuildMaximum.y, centre.z};
        for (float dx = 0.0f; dx < 200.0f; dx += 7.0f) {
            m_Top.x = centre.x + dx;
            TrajectorySweep(m_Top, Down(), XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
            if (GetLandCollisionQuery().IsHit(1000))
                break;
        }
        (void)ZNSetDataVector("Crate.ExplicitSpawnPos", m_Top);
    }

    // The whole height of the land in 1000 steps.
    XVector3 Down() const
    {
        const LandscapeState& land = GetLandscapeState();
        return XVector3{0.0f, (land.ExtentMaximum.y - land.ExtentMinimum.y) / -1000.0f, 0.0f};
    }

    bool FloodedSearch()
    {
        XVector3 position;
        return m_Rules->FindRandomSpawnPosition(&position, 14.0f, XVector3{0.0f, 9.0f, 0.0f});
    }

    void HundredSweeps()
    {
        const LandscapeState& land = GetLandscapeState();
        for (int i = 0; i < 100; ++i) {
            const float u1 = ZefLogicRandomFloat();
            const float u2 = ZefLogicRandomFloat();
            const XVector3 start{land.ExtentMinimum.x + u1 * (land.ExtentMaximum.x - land.ExtentMinimum.x),
                                 land.ExtentMaximum.y,
                                 land.ExtentMinimum.z + u2 * (land.ExtentMaximum.z - land.ExtentMinimum.z)};
            TrajectorySweep(start, Down(), XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
            benchmark::DoNotOptimize(GetLandCollisionQuery().HitStep);
        }
    }

    float MadeCrate(bool snap)
    {
        (void)ZNSetDataInt("Crate.GroundSnap", snap ? 1 : 0);
        ZefPtr<CrateLogicEntity> crate(static_cast<CrateLogicEntity*>(CrateLogicEntity::sClass.CreateInstance()));
        const TaskId id = m_Tasks->AddTask(crate.Get());
        const float y = crate->GetPosition().y;
        (void)m_Tasks->RemoveTask(id); // the next round makes a new one
        return y;
    }

    void OneSweep()
    {
        TrajectorySweep(m_Top, Down(), XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
        benchmark::DoNotOptimize(GetLandCollisionQuery().HitPoint);
    }

private:
    ZefPtr<TaskManager> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<LandFrameStore> m_Root;
    ZefPtr<LandscapeLogicEntity> m_Land;
    ZefPtr<GameLogicService> m_Rules;
    XVector3 m_Top{0.0f, 0.0f, 0.0f};
};

PlacementWorld& World()
{
    static PlacementWorld* world = new PlacementWorld;
    return *world;
}

void BM_FloodedRandomSpawnSearch(benchmark::State& state)
{
    PlacementWorld& world = World();
    for (auto _ : state)
        if (world.FloodedSearch())
            state.SkipWithError("the flooded level gave a free place");
}
BENCHMARK(BM_FloodedRandomSpawnSearch)->Unit(benchmark::kMicrosecond);

void BM_HundredDownwardSweepsBaseline(benchmark::State& state)
{
    PlacementWorld& world = World();
    for (auto _ : state)
        world.HundredSweeps();
}
BENCHMARK(BM_HundredDownwardSweepsBaseline)->Unit(benchmark::kMicrosecond);

void BM_CrateGroundSnapFromTop(benchmark::State& state)
{
    PlacementWorld& world = World();
    float y = 0.0f;
    for (auto _ : state)
        y = world.MadeCrate(true);
    state.counters["rest_height"] = y;
}
BENCHMARK(BM_CrateGroundSnapFromTop)->Unit(benchmark::kMicrosecond);

void BM_CrateWithoutSnapBaseline(benchmark::State& state)
{
    PlacementWorld& world = World();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.MadeCrate(false));
}
BENCHMARK(BM_CrateWithoutSnapBaseline)->Unit(benchmark::kMicrosecond);

void BM_OneDownwardSweepBaseline(benchmark::State& state)
{
    PlacementWorld& world = World();
    for (auto _ : state)
        world.OneSweep();
}
BENCHMARK(BM_OneDownwardSweepBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
