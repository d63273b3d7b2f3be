#pragma once
// The surroundings of the world-object tests: the rules fixture with a rule service, the data
// values crates, triggers and oil drums read, a flat land of their own (a plane at a height, with
// named spawn points), a Grib manager that knows which task is which Grib, and a listener that
// also hears the world objects' reports.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "engine/kernel/tasks/LogicEntity.h"

#include <map>
#include <vector>

// A plane at a height (no land at all when not solid), its box and spawn points.
class PlaneLand : public WorldLand
{
public:
    bool Sweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
               WorldLandContact* contact) override;
    bool FindSpawnPoint(const char* name, XVector3* position) override;
    std::vector<WorldSpawnPoint> ListSpawnPoints() override { return m_Points; }
    void GetBounds(XVector3* minimum, XVector3* maximum) override
    {
        *minimum = m_Minimum;
        *maximum = m_Maximum;
    }
    void GetSpawnVolume(uint32_t, XVector3* minimum, XVector3* maximum) override { GetBounds(minimum, maximum); }
    bool IsVoxelPresent(VoxelId, LandFrameIndex) override { return m_VoxelPresent; }

    float m_Height = 0.0f;
    bool m_Solid = true;
    bool m_VoxelPresent = true;
    XVector3 m_Minimum{-500.0f, -100.0f, -500.0f};
    XVector3 m_Maximum{500.0f, 200.0f, 500.0f};
    std::vector<WorldSpawnPoint> m_Points;
    int m_Sweeps = 0;
};

// A rope that moves what hangs on it one unit along x each tick at 0.05 a millisecond, and
// remembers the heading word it was handed.
class WorldTestRope : public LogicEntity, public RopeBodyConstraint
{
    ZEF_DECLARE_CLASS(WorldTestRope, LogicEntity, "{8f2d6b04-91c7-4a3e-b5d8-0e4c7a19f263}")
public:
    void ConstrainBody(XVector3* position, XVector3* velocity, uint32_t state[3]) override
    {
        ++m_Calls;
        m_Heading = state[1];
        *position = *position + XVector3{1.0f, 0.0f, 0.0f};
        *velocity = XVector3{0.05f, 0.0f, 0.0f};
    }
    int m_Calls = 0;
    uint32_t m_Heading = 0;
};

// Grib slots by task id.
class SlotGribManager : public ZNGribManagerView
{
public:
    int32_t GetActiveGribSlot() override { return m_Active; }
    int32_t GetGribSlotOfTask(TaskId task) override
    {
        const auto found = m_Slots.find(task);
        return found != m_Slots.end() ? found->second : -1;
    }
    int32_t m_Active = -1;
    std::map<TaskId, int32_t> m_Slots;
};

class WorldFixture : public RulesFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Hears these broadcasts too.
    void Hear(const char* name);
    // A Grib of the team in the slot, standing as a sphere of radius 10 at the centre (its
    // collision owner is a made-up task id 1000 + slot).
    void PlaceGrib(int32_t slot, int32_t team, const XVector3& centre);
    void Tick() { Pass(m_Time + 20); }
    void Broadcast(TaskMessage* message);
    template <class Entity> Entity* Find(TaskId id) const
    {
        BaseTask* task = m_Kernel.m_Manager->GetTask(id);
        return task != nullptr && task->GetClass()->IsDerivedFrom(&Entity::sClass) ? static_cast<Entity*>(task)
                                                                                   : nullptr;
    }
    // The newest crate, trigger or drum of the rule service's lists.
    TaskId LastCrate() const;
    TaskId LastTrigger() const;
    TaskId LastDrum() const;
    void Explode(const XVector3& centre, float magnitude, float gribRadius, float landRadius, float impulseRadius);

    PlaneLand m_Land;
    SlotGribManager m_Gribs;
    ZefPtr<GameLogicService> m_Rules;
    std::vector<CollisionObjectHandle> m_GribSpheres;
};
