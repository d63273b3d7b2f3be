// One 20 ms logic tick of sixteen Gribs on the generated 300-frame level (8 x 3 x 8 voxels per
// frame): four of them walking (each made the active Grib for its tick, with the stick pushed),
// one flying (relaunched whenever it comes down), eleven resting. The baseline is the least a
// tick of sixteen Gribs must do: one 40-step hull sweep from each Grib's position. The label says
// what the Gribs were doing during the run.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each value below this serves at once as the record slot, the index into m_Gribs and the index
// into m_Spots, so it must not exceed kGribSlotCount, the number of Grib records the constructor
// adds.
constexpr int kGribs = 16;
constexpr int kWalkers = 4;
// The first index after the walkers: 0 to 3 walk, 4 flies and 5 to 15 are left alone. Raising
// kWalkers without moving this would have one Grib both steered and relaunched.
constexpr int kFlyer = 4;

// The form must take exactly one int. With "Grib.Data%.2d" the index 3 gives "Grib.Data03", so the
// names count from 00 up to count - 1.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), form, i);
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 14, 0);
    }
}

// The level, the message names, the records and sixteen spawned Gribs.
class GribWorld
{
public:
    // The order matters: classes are registered before anything is created by class, records are
    // added before their handles are cached, and the land is built before its bounds are read and
    // the Gribs placed on it.
    GribWorld()
    {
        // A function static, so the registration and the hook are done once per process however
        // many worlds are built. Nothing below can be created without the classes, hence the
        // abort.
        static const bool ready = [] {
            if (ZefFailed(ZefRegisterPendingClasses()))
                std::abort();
            // The empty hook takes reported errors and drops them.
            ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
            return true;
        }();
        (void)ready;
        m_Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        (void)m_Tasks->Init(); // a benchmark's set-up and timed calls: their status is not what it measures
        m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Registry.Get());
        ZNRegisterMessageCatalogue(m_Registry.Get());
        XDataResourceManager* data = ZefGetDataResourceManager();
        (void)data->Reset();
        // The braced list needs one common element type, so every value is written as a float; a
        // plain 12 or 12.0 among them would not compile.
        for (const auto& [name, value] :
             {std::pair{"Gravity", -0.0005f}, std::pair{"Land.OverrideScale", 1.0f},
              std::pair{"ZNGrib.JumpHeight", 12.0f}, std::pair{"ZNGrib.JumpDistance", 40.0f},
              std::pair{"Grib.Walk.Speed", 0.004f}, std::pair{"Water.Level", -1.0e6f}})
            (void)data->AddResource(XString(name), value, 14, 0);
        AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
        AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
        AddRecords<AIParametersContainer>(data, "AIParams.Grib%.2d", kGribSlotCount);
        AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
        AddRecords<WeaponInventory>(data, "Inventory.Team%.2d", kTeamSlotCount);
        AddRecords<TeamPersistDataContainer>(data, "TeamPersist.Data%.2d", kTeamSlotCount);
        AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
        // Tick, Sweeps and Census read the Grib records through ZNGetGribData, so this has to
        // follow the AddRecords calls.
        ZNCacheGameDataHandles();
        ReadGribMovementTweaks();

        // 20 x 15 frames make the 300 of the level. The seed is a constant, as is the one for the
        // spots below, so neither varies from run to run.
        GeneratedLandShape shape;
        shape.FramesX = 20, shape.FramesZ = 15, shape.SizeX = 8, shape.SizeY = 3, shape.SizeZ = 8;
        shape.Scale = 10.0f;
        shape.Seed = 5;
        m_Root = MakeGeneratedLevel(shape);
        m_Land = static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance());
        (void)m_Land->BuildLand(m_Root.Get(), false, nullptr, 0);
        const LandscapeState& land = GetLandscapeState();
        m_Low = land.BuildMinimum;
        m_High = land.BuildMaximum;
        GeneratedRandom random(11);
        for (int i = 0; i < kGribs; ++i) {
            // A spot above solid land, so that the resting Gribs rest.
            XVector3 at = {0, 0, 0};
            // Each try picks x and z from the bounds scaled by 0.7, which keeps clear of the rim,
            // starts 10 above the highest point and sweeps straight down. If all 200 tries miss,
            // the last spot is used as it is.
            for (int tries = 0; tries < 200; ++tries) {
                at = {random.Uniform(m_Low.x * 0.7f, m_High.x * 0.7f), m_High.y + 10.0f,
                      random.Uniform(m_Low.z * 0.7f, m_High.z * 0.7f)};
                TrajectorySweep(at, {0, -1, 0}, {0, 0, 0}, 2000, false, 0, 0);
                if (GetLandCollisionQuery().IsHit(2000))
                    break;
            }
            {
                // The enclosing braces end this write handle before the Grib is created and
                // spawned from the record.
                GameDataWriteHandle edit;
                GribDataContainer* d = ZNGetGribDataForWrite(i, &edit);
                d->SetActive(true);
                d->SetEnergy(100);
                d->SetPosition(at);
            }
            m_Spots.push_back(at);
            ZefPtr<ZNGribLogicEntity> grib(static_cast<ZNGribLogicEntity*>(ZNGribLogicEntity::sClass.CreateInstance()));
            m_Tasks->AddTask(grib.Get());
            grib->Spawn(i);
            m_Gribs.push_back(grib);
        }
        // Let them settle on the land.
        for (int t = 0; t < 200; ++t)
            Tick();
        // Looked up only after the settling: while m_MoveX is 0, Tick skips the walker branch, so
        // the 200 ticks (4,000 ms of game time) leave the walkers unsteered. The flyer has no such
        // gate and is launched from the first tick on.
        int16_t id = -1;
        (void)m_Registry->FindMessage("Input.MoveX", &id);
        m_MoveX = uint16_t(id);
    }
    ~GribWorld()
    {
        // The Gribs leave the task manager and are let go before the land and the cached record
        // handles are given up.
        m_Tasks->RemoveAllTasks();
        m_Gribs.clear();
        m_Land->ClearLand();
        (void)m_Tasks->Shutdown();
        ZNReleaseGameDataHandles();
    }

    // Updates the Gribs directly instead of through m_Tasks, so the time measured holds no other
    // task's work.
    void Tick()
    {
        // This clock also turns the walkers, all together: at 4,020 ms, 4020 / 500 is 8, even, so
        // the stick is at 1; at 4,500 ms it is 9, and the stick is at -1. That is 25 ticks each
        // way.
        m_Time += 20;
        for (int i = 0; i < kGribs; ++i) {
            ZNGribLogicEntity* grib = m_Gribs[i].Get();
            if (i < kWalkers && m_MoveX != 0) {
                // A walker that walked off its ledge starts again from its spot.
                const uint32_t walking = ZNGetGribData(i)->GetPhysicsState();
                // Any other state counts as having stopped walking, resting included.
                if (walking != kGPS_Ambulatory && walking != kGPS_Vaulting) {
                    GameDataWriteHandle edit;
                    GribDataContainer* d = ZNGetGribDataForWrite(i, &edit);
                    d->SetPosition(m_Spots[i]);
                    d->SetVelocity({0, 0, 0});
                    d->SetPhysicsState(kGPS_Undefined);
                }
                grib->SetActive(true);
                // Back and forth, half a second each way.
                FloatMessage stick(m_MoveX, (m_Time / 500) % 2 == 0 ? 1.0f : -1.0f);
                (void)grib->HandleMessage(&stick);
            }
            if (i == kFlyer) {
                GameDataWriteHandle edit;
                GribDataContainer* d = ZNGetGribDataForWrite(i, &edit);
                // Sliding is not ballistic, so a flyer that touches down and slides is relaunched
                // too.
                if (d->GetPhysicsState() != kGPS_Ballistic) {
                    d->SetPhysicsState(kGPS_Ballistic);
                    d->SetVelocity({0.05f, 0.4f, 0.0f});
                }
            }
            grib->Update(m_Time);
        }
    }

    // The baseline: one 40-step hull sweep down from each Grib's position.
    void Sweeps()
    {
        // Only reads the records, so the Gribs stay put and each iteration repeats the same
        // sixteen sweeps.
        for (int i = 0; i < kGribs; ++i) {
            const GribDataContainer* d = ZNGetGribData(i);
            benchmark::DoNotOptimize(m_Hull.Sweep(d->GetPosition(), {0, -0.1f, 0}, {0, -0.0005f, 0}, 40, 0xFF));
        }
    }

    // What the Gribs are doing.
    std::string Census() const
    {
        // Each comparison adds 0 or 1. Vaulting counts as walking and sliding as flying, and
        // "other" takes whatever the first three leave, so the four numbers add up to 16.
        int walking = 0, flying = 0, resting = 0, other = 0;
        for (int i = 0; i < kGribs; ++i) {
            const uint32_t state = ZNGetGribData(i)->GetPhysicsState();
            walking += state == kGPS_Ambulatory || state == kGPS_Vaulting;
            flying += state == kGPS_Ballistic || state == kGPS_Sliding;
            resting += state == kGPS_Passive;
            other += state != kGPS_Ambulatory && state != kGPS_Vaulting && state != kGPS_Ballistic &&
                     state != kGPS_Sliding && state != kGPS_Passive;
        }
        return "walking " + std::to_string(walking) + ", flying " + std::to_string(flying) + ", resting " +
               std::to_string(resting) + ", other " + std::to_string(other);
    }

    // Has to be set up with InitGribHull before Sweeps is called; World does so.
    CollisionPointSet m_Hull;

private:
    // Members are destroyed in reverse order, so the task manager's pointer goes last, after those
    // of the tasks it held.
    ZefPtr<TaskManager> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<LandFrameStore> m_Root;
    ZefPtr<LandscapeLogicEntity> m_Land;
    std::vector<ZefPtr<ZNGribLogicEntity>> m_Gribs;
    XVector3 m_Low, m_High;
    std::vector<XVector3> m_Spots;
    uint32_t m_Time = 0;
    // 0 means not looked up yet, which Tick takes as "do not steer".
    uint16_t m_MoveX = 0;
};

GribWorld& World()
{
    // Built on first use, shared by both benchmarks and not deleted, so the destructor does not
    // run at exit.
    static GribWorld* world = [] {
        auto* w = new GribWorld;
        w->m_Hull.InitGribHull();
        return w;
    }();
    return *world;
}

void BM_SixteenGribTick(benchmark::State& state)
{
    // Fetched before the loop, which keeps the building and the settling out of the timing.
    GribWorld& world = World();
    for (auto _ : state)
        world.Tick();
    // A snapshot after the last tick, not an average over the run.
    state.SetLabel(world.Census());
}
BENCHMARK(BM_SixteenGribTick);

void BM_SixteenHullSweepsBaseline(benchmark::State& state)
{
    // The same world as above, so the sweeps start from wherever the ticks run so far have left
    // the Gribs.
    GribWorld& world = World();
    for (auto _ : state)
        world.Sweeps();
}
BENCHMARK(BM_SixteenHullSweepsBaseline);

} // namespace
