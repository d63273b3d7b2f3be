// The low-gravity switch: the first fire press sets the match's gravity factor, deletes the
// weapon and shows its effect at the active Grib (none without one); a second press does nothing.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/weapons/LowGravityLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <algorithm>

namespace {

// Fires the low-gravity switch with an input message and checks the gravity multiplier, the
// weapon's deletion and the effects the fixture's world recorded. The value to switch to must be
// in the match data before the press. A press acts while it is being sent, so its results can be
// read without another pass.
class LowGravityTest : public WeaponsFixture
{
};

TEST_F(LowGravityTest, TheFirstPressLowersGravityOnceAndTheSwitchGoes)
{
    ASSERT_EQ(m_Manager->AddResource(XString("Low.Gravity.OnValue"), 0.4f, kMatchSection, 0), S_OK);
    ZefPtr<LowGravityLogicEntity> entity(
        static_cast<LowGravityLogicEntity*>(LowGravityLogicEntity::sClass.CreateInstance()));
    const TaskId id = AddTask(entity.Get());
    Pass(1000);
    Send("Input.FirePressed");
    // One more pass before the checks that the weapon was deleted once and its task is gone.
    Pass(1020);
    EXPECT_TRUE(entity->IsFired());
    EXPECT_EQ(Float("Low.Gravity.Multiplier"), 0.4f);
    EXPECT_EQ(Count("Weapon.Delete"), 1);
    EXPECT_EQ(std::count(m_World.m_Effects.begin(), m_World.m_Effects.end(), "ZNP_LowGravCrate"), 1);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr);

    // Pressed again (the entity held by the test): nothing changes.
    SetFloat("Low.Gravity.Multiplier", 1.0f);
    Send("Input.FirePressed");
    // The multiplier was put back to 1, so a second write of 0.4 would show here.
    EXPECT_EQ(Float("Low.Gravity.Multiplier"), 1.0f);
    EXPECT_EQ(Count("Weapon.Delete"), 1);
}

TEST_F(LowGravityTest, TheEffectShowsAtTheActiveGribAndIsLeftOutWithoutOne)
{
    ASSERT_EQ(m_Manager->AddResource(XString("Low.Gravity.OnValue"), 0.4f, kMatchSection, 0), S_OK);
    Grib()->SetPosition({5.0f, 6.0f, 7.0f});
    // Index 0 gives an active Grib and -1 none. A fired switch does not act again, so each round
    // makes a new one and clears the recorded effects and the multiplier left by the round before.
    for (const int32_t active : {0, -1}) {
        SetInt("ActiveGribIndex", active);
        m_World.m_Effects.clear();
        m_World.m_EffectPlaces.clear();
        SetFloat("Low.Gravity.Multiplier", 1.0f);
        ZefPtr<LowGravityLogicEntity> entity(
            static_cast<LowGravityLogicEntity*>(LowGravityLogicEntity::sClass.CreateInstance()));
        AddTask(entity.Get());
        Pass(m_Time + 20);
        Send("Input.FirePressed");
        EXPECT_TRUE(entity->IsFired()) << active;
        EXPECT_EQ(Float("Low.Gravity.Multiplier"), 0.4f) << "gravity changes with or without a Grib";
        if (active < 0) {
            EXPECT_TRUE(m_World.m_Effects.empty());
            continue;
        }
        // Stops the test before the index below could read an empty list.
        ASSERT_EQ(m_World.m_EffectPlaces.size(), 1u);
        EXPECT_EQ(m_World.m_EffectPlaces[0], (XVector3{5.0f, 6.0f, 7.0f}));
    }
}

} // namespace
