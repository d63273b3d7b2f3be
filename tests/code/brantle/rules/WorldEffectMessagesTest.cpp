// The world effects the rule service starts by message: "Earthquake.Start" makes one earthquake at
// a time that ends "Earthquake.Length" later unless the script ends it first (an end left over
// from an earlier quake does not cut a new one short); "Armour.Collected" for a slot without a
// Grib, or without a slot at all, fits no armour.
#include "tests/code/brantle/rules/WorldFixture.h"

#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "code/brantle/weapons/EarthquakeEffectEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"

#include <gtest/gtest.h>

namespace {

class WorldEffectMessagesTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_EffectsRelay = ZefPtr<XMessageRelayService>(
            static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_EffectsRelay.Get()), kNoTask);
        AddInt("Earthquake.Length", 300);
        Hear("Earthquake.Impulse");
        Hear("Earthquake.End");
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        m_EffectsRelay = nullptr;
    }
    static int Quakes() { return EarthquakeEffectEntity::sClass.GetLiveCount(); }

    ZefPtr<XMessageRelayService> m_EffectsRelay;
};

TEST_F(WorldEffectMessagesTest, AnEarthquakeShakesUntilItsLengthHasPassed)
{
    const int before = Quakes();
    Send("Earthquake.Start");
    Send("Earthquake.Start");
    EXPECT_EQ(Quakes(), before + 1) << "one at a time";
    RunUntil(m_Time + 280);
    EXPECT_EQ(Quakes(), before + 1);
    EXPECT_GT(Count("Earthquake.Impulse"), 0);
    RunUntil(m_Time + 40);
    EXPECT_EQ(Quakes(), before);
    EXPECT_EQ(Count("Earthquake.End"), 1);
}

TEST_F(WorldEffectMessagesTest, AnEndLeftFromAQuakeEndedEarlyDoesNotCutTheNextShort)
{
    const int before = Quakes();
    Send("Earthquake.Start");
    RunUntil(m_Time + 100);
    Send("Earthquake.End"); // the script ends it itself, and starts the next one at once
    Send("Earthquake.Start");
    Tick();
    EXPECT_EQ(Quakes(), before + 1);
    RunUntil(m_Time + 260); // past the first quake's end
    EXPECT_EQ(Quakes(), before + 1);
    RunUntil(m_Time + 60);
    EXPECT_EQ(Quakes(), before);
}

TEST_F(WorldEffectMessagesTest, ArmourNeedsAGribInTheSlot)
{
    const int before = ArmourLogicEntity::sClass.GetLiveCount();
    for (const int32_t slot : {0, -1, 16, 1 << 30}) {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage("Armour.Collected", &id), S_OK);
        IntMessage collected(uint16_t(id), slot);
        Broadcast(&collected);
    }
    Send("Armour.Collected"); // a bare record names no Grib
    EXPECT_EQ(ArmourLogicEntity::sClass.GetLiveCount(), before);
}

} // namespace
