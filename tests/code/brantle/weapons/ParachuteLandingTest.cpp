// The parachute with a real Grib over real land: a Grib dropped from high up falls until it is fast
// enough for the parachute to open by itself, floats down under it, and is handed back to its own
// physics when it would touch the ground, where it lands unhurt.
#include "tests/code/brantle/grib/GribTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/ParachuteLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

namespace {

// Hands the parachute's messages to the test's Grib.
class OneGribWorld : public WeaponWorld
{
public:
    ZefResult SendMessageToActiveGrib(TaskMessage* message) override
    {
        return m_Grib != nullptr ? m_Grib->HandleMessage(message) : E_FAIL;
    }
    ZNGribLogicEntity* m_Grib = nullptr;
};

class ParachuteLanding : public GribFixture
{
protected:
    ParachuteLanding()
    {
        for (const char* name : {"ZNGrib.ParachuteLR", "ZNGrib.ParachuteUD"})
            EXPECT_EQ(m_Data->AddResource(XString(name), 0.0f, 14, 0), S_OK) << name;
        SetWeaponWorld(&m_World);
    }
    ~ParachuteLanding() override
    {
        m_Manager->RemoveAllTasks();
        SetWeaponWorld(nullptr);
    }

    OneGribWorld m_World;
};

TEST_F(ParachuteLanding, AFallingGribFloatsDownAndLandsUnhurt)
{
    BuildGround();
    // Spawned on the ground, then thrown up; it glides along its heading (+z) while it sinks, so
    // it starts far enough back to come down on the ground.
    m_World.m_Grib = AddGrib(0, {0.0f, 0.0f, -100.0f});
    {
        GameDataWriteHandle edit;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &edit);
        d->SetInitialEnergy(100);
        d->SetPosition({0.0f, 100.0f, -100.0f});
        m_World.m_Grib->Fall(d, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false);
    }
    ZefPtr<ParachuteLogicEntity> chute(
        static_cast<ParachuteLogicEntity*>(ParachuteLogicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(chute.Get()), kNoTask);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);

    int ticks = 0;
    while (!chute->IsOpen() && ticks < 100) {
        RunTicks(1);
        ++ticks;
    }
    ASSERT_TRUE(chute->IsOpen()) << "a free fall opens it by itself; state " << int(Grib(0)->GetPhysicsState())
                                 << " at " << Grib(0)->GetPosition().y << " falling " << Grib(0)->GetVelocity().y;
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    const float openedAt = Grib(0)->GetPosition().y;
    EXPECT_GT(openedAt, 40.0f);

    float lowest = openedAt;
    while (chute->IsOpen() && ticks < 500) {
        RunTicks(1);
        ++ticks;
        lowest = std::min(lowest, Grib(0)->GetPosition().y);
        // Under the canopy the Grib sinks no faster than the glide and its swing allow.
        ASSERT_GT(Grib(0)->GetVelocity().y, -0.2f) << "tick " << ticks;
    }
    ASSERT_TRUE(chute->IsFinished()) << "closed on touching the land";
    EXPECT_GE(lowest, 0.0f) << "never inside the ground";
    EXPECT_LT(lowest, 10.0f);
    EXPECT_EQ(Grib(0)->GetPhysicsOverride(), 0u) << "handed back to its own physics";

    RunTicks(50);
    EXPECT_NEAR(Grib(0)->GetPosition().y, 0.0f, 0.5f);
    EXPECT_NE(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    EXPECT_EQ(Grib(0)->GetEnergy(), 100) << "a parachute landing hurts nobody";
    EXPECT_EQ(Pool(0, kDamageFall), 0);
}

} // namespace
