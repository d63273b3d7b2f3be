// Triggers (collection by Grib, team and slot filters, explosion damage of at least one point,
// set-up errors) and oil drums (lit by explosions that reach their centre and by blows, exploding
// and burning out on the ticks after 50 and 100 ms, sinking away).
#include "tests/code/brantle/rules/WorldFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/rules/TriggerLogicEntity.h"
#include "code/brantle/rules/graphics/WorldObjectGraphicEntities.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"

#include <gtest/gtest.h>

namespace {

// Puts triggers and oil drums into a small test world and acts on them with explosions, blows,
// placed Gribs and passing time. A trigger is set up from the Trigger data values, so a test
// writes those before Create sends the message that makes it, while drums are made by a direct
// call on m_Rules. Both fixtures keep just the task id and look the entity up again on each call.
// A null from Trigger or Drum therefore means that the entity is gone, which is how the tests see
// it collected, destroyed or burnt out.
class TriggerTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        AddString("Trigger.Spawn", "Goal");
        AddFloat("Trigger.Radius", 20.0f);
        // -1 means no filter: anyone may collect or destroy the trigger.
        for (const char* name : {"Trigger.TeamDestroy", "Trigger.TeamCollect", "Trigger.GribCollect"})
            AddInt(name, -1);
        AddInt("Trigger.SheepCollect", 2000);
        AddInt("Trigger.PayloadCollect", 2000);
        AddInt("Trigger.GirderCollect", 0);
        AddInt("Trigger.AffectsAI", 0);
        AddInt("Trigger.Visibility", 0);
        SetInt("Trigger.Index", 4);
        SetInt("Trigger.HitPoints", 3);
        // The point bears the name in Trigger.Spawn, which is how the trigger finds its place.
        m_Land.m_Points.push_back({"Goal", XVector3{0.0f, 0.0f, 0.0f}});
    }
    TriggerLogicEntity* Create()
    {
        // Forgets earlier messages, so that the counts in a test belong to the trigger made here.
        ClearHeard();
        Send("GameLogic.CreateTrigger");
        m_Id = LastTrigger();
        return Trigger();
    }
    TriggerLogicEntity* Trigger() const { return Find<TriggerLogicEntity>(m_Id); }

    TaskId m_Id = kNoTask;
};

// Both filters must agree. In the case of team 7 and slot 5 the slot fits but the Grib is of team
// 0, so it collects nothing.
TEST_F(TriggerTest, TeamAndGribFiltersChooseWhoCollects)
{
    const struct
    {
        int32_t TeamCollect, GribCollect;
        int32_t Slot, Team;
        bool Collects;
    } cases[] = {
        {2, -1, 6, 2, true},  {2, -1, 6, 1, false}, {-1, 5, 5, 0, true},
        {-1, 5, 6, 0, false}, {7, 5, 5, 0, false},  {-1, -1, 9, 3, true},
    };
    for (const auto& c : cases) {
        SetInt("Trigger.TeamCollect", c.TeamCollect);
        SetInt("Trigger.GribCollect", c.GribCollect);
        ASSERT_NE(Create(), nullptr);
        // 15 away is within the trigger's radius of 20, so only the filters decide.
        PlaceGrib(c.Slot, c.Team, XVector3{15.0f, 0.0f, 0.0f});
        Tick();
        EXPECT_EQ(Trigger() == nullptr, c.Collects) << c.TeamCollect << " " << c.GribCollect << " " << c.Slot;
        EXPECT_EQ(Count("Trigger.Collected"), c.Collects ? 1 : 0);
        if (c.Collects) {
            EXPECT_EQ(Int("Trigger.Collector"), c.Slot);
            EXPECT_EQ(Int("Trigger.Index"), 4);
        }
        // The Grib is taken out of the world, or it would still be standing there when the next
        // case makes its trigger.
        for (CollisionObjectHandle& sphere : m_GribSpheres)
            sphere.Release();
        m_GribSpheres.clear();
        // A trigger that refused its Grib is still alive and has to be removed by hand before the
        // next one.
        if (Trigger() != nullptr) {
            ASSERT_EQ(Trigger()->RemoveTask(), S_OK);
        }
    }
}

TEST_F(TriggerTest, ExplosionDamageRemovesAtLeastOnePoint)
{
    ASSERT_NE(Create(), nullptr);
    // Far out at the edge of the reach: the damage rounds down to 0 and still counts as 1.
    Explode(XVector3{49.0f, 0.0f, 0.0f}, 1.0f, 30.0f, 0.0f, 0.0f);
    // The explosion's 30 and the trigger's 20 reach 50 together, so 49 is just inside and 51,
    // further down, is outside. One point of the three is gone.
    EXPECT_EQ(Trigger()->GetHitPoints(), 2);
    EXPECT_EQ(Count("Trigger.Damaged"), 1);
    // The points left are also written back to the data value, where a script can read them.
    EXPECT_EQ(Int("Trigger.HitPoints"), 2);
    // Out of reach: nothing.
    Explode(XVector3{51.0f, 0.0f, 0.0f}, 100.0f, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(Trigger()->GetHitPoints(), 2);
    Explode(XVector3{0.0f, 0.0f, 0.0f}, 100.0f, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(Trigger(), nullptr);
    EXPECT_EQ(Count("Trigger.Destroyed"), 1);
}

TEST_F(TriggerTest, TeamDestroyIgnoresOtherTeamsTurns)
{
    SetInt("Trigger.TeamDestroy", 2);
    ASSERT_NE(Create(), nullptr);
    // The filter looks at the team whose turn it is, so the same explosion is ignored in team 1's
    // turn and destroys the trigger in team 2's.
    SetInt("CurrentTeamIndex", 1);
    Explode(XVector3{0.0f, 0.0f, 0.0f}, 100.0f, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(Trigger()->GetHitPoints(), 3);
    SetInt("CurrentTeamIndex", 2);
    Explode(XVector3{0.0f, 0.0f, 0.0f}, 100.0f, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(Trigger(), nullptr);
}

TEST_F(TriggerTest, InvalidValuesAreReportedAndReplaced)
{
    EXPECT_EQ(ZNSetDataFloat("Trigger.Radius", -3.0f), S_OK);
    SetInt("Trigger.HitPoints", 0);
    SetText("Trigger.Spawn", "Elsewhere");
    TriggerLogicEntity* trigger = Create();
    ASSERT_NE(trigger, nullptr);
    // Each bad setting gets a usable value and the trigger is still made: a radius of -3 becomes
    // 1, 0 hit points become 1, and an unknown spawn point becomes the origin.
    EXPECT_EQ(trigger->GetRadius(), 1.0f);
    EXPECT_EQ(trigger->GetHitPoints(), 1);
    EXPECT_EQ(trigger->GetPosition(), (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Count("CommentaryPanel.DebugText"), 4);
    EXPECT_EQ(TriggerLogicEntity::QueryMaskFor(-1, 2000, 2000, 2000, false), 1u);
    EXPECT_EQ(TriggerLogicEntity::QueryMaskFor(9, 16, 3, -1, true), 0x288u);
}

// The same pattern as TriggerTest, but a drum has no data values to prepare: its position is all
// it needs.
class OilDrumTest : public WorldFixture
{
protected:
    OilDrumLogicEntity* Create(const XVector3& position)
    {
        m_Rules->CreateOildrum(position);
        m_Id = LastDrum();
        return Drum();
    }
    OilDrumLogicEntity* Drum() const { return Find<OilDrumLogicEntity>(m_Id); }

    TaskId m_Id = kNoTask;
};

TEST_F(OilDrumTest, AnExplosionReachingTheCentreLightsItAndItEndsOnTheTicksAfter50And100Ms)
{
    ASSERT_NE(Create(XVector3{0.0f, 30.0f, 0.0f}), nullptr);
    // Made at a height of 30, the drum is set down on the land below it.
    EXPECT_EQ(Drum()->GetPosition().y, 0.0f);
    // The centre is 9 above the base; land radius + 9 must reach it.
    Explode(XVector3{0.0f, 9.0f, 21.0f}, 0.0f, 0.0f, 11.9f, 0.0f);
    // The explosion is 21 from the centre at height 9, and 11.9 + 9 = 20.9 falls just short. The
    // next one is 20 away with 11.5 + 9 = 20.5, which is enough.
    EXPECT_FALSE(Drum()->IsFuseLit());
    // Moves the time to 100, which is when the fuse gets lit; the times below count from there.
    Pass(100);
    Explode(XVector3{0.0f, 9.0f, 20.0f}, 0.0f, 0.0f, 11.5f, 0.0f);
    ASSERT_TRUE(Drum()->IsFuseLit());
    EXPECT_TRUE(Drum()->HoldsRegistration());
    ClearHeard();
    Pass(140);
    EXPECT_FALSE(Drum()->HasExploded()) << "not more than 50 ms after lighting";
    // A second explosion must not start the fuse again. Lit at 100, the drum explodes at 160,
    // after 60 ms; counted from 140 it would have had only 20.
    Explode(XVector3{0.0f, 9.0f, 0.0f}, 0.0f, 0.0f, 50.0f, 0.0f);
    Pass(160);
    ASSERT_NE(Drum(), nullptr);
    EXPECT_TRUE(Drum()->HasExploded());
    EXPECT_EQ(Count("Explosion"), 2) << "the test's, then the drum's once";
    Pass(180);
    Pass(200);
    EXPECT_NE(Drum(), nullptr) << "100 ms is not more than 100 ms";
    // 120 ms after lighting, the first tick past 100. The end is counted from the lighting and not
    // from the explosion at 160.
    Pass(220);
    EXPECT_EQ(Drum(), nullptr);
    EXPECT_EQ(Count("OilDrum.Deleted"), 1);
    EXPECT_EQ(m_Rules->GetOilDrumCount(), 0u);
    // The drum must also give back its registration as an active object when it goes.
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
}

TEST_F(OilDrumTest, OnlyABlowOfAtLeastOnePointLightsIt)
{
    ASSERT_NE(Create(XVector3{0.0f, 0.0f, 0.0f}), nullptr);
    int16_t impulse = -1;
    ASSERT_EQ(m_Registry->FindMessage("Damage.Impulse", &impulse), S_OK);
    // The order matters: 0 and -5 are tried while the fuse is unlit, and the 1 that lights it
    // comes last.
    for (int32_t damage : {0, -5, 1}) {
        DamageImpulseMessage blow(uint16_t(impulse), damage, XVector3{0.0f, 0.0f, 0.0f}, 0.0f,
                                  XVector3{0.0f, 0.0f, 0.0f}, 0, false, 0, 0);
        EXPECT_EQ(ZefSendTaskMessage(&blow, m_Id, false), S_OK);
        EXPECT_EQ(Drum()->IsFuseLit(), damage >= 1) << damage;
    }
    RunUntil(200);
    EXPECT_EQ(Drum(), nullptr);
}

TEST_F(OilDrumTest, ADrumWithoutLandBelowFallsAndSinksAway)
{
    m_Land.m_Solid = false;
    ASSERT_NE(Create(XVector3{0.0f, 0.0f, 0.0f}), nullptr);
    EXPECT_TRUE(Drum()->IsMoving());
    // With no land to stop it the drum keeps falling; 3000 ms are enough for it to sink and be
    // deleted, with no explosion needed.
    RunUntil(3000);
    EXPECT_EQ(Drum(), nullptr);
    EXPECT_EQ(Count("OilDrum.Deleted"), 1);
}

TEST_F(OilDrumTest, ADrumOnARopeSwingsWithItAndFallsWhenLetGoOrWhenTheRopeGoes)
{
    ASSERT_NE(Create(XVector3{0.0f, 0.0f, 0.0f}), nullptr);
    ZefPtr<WorldTestRope> held(static_cast<WorldTestRope*>(WorldTestRope::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(held.Get()), kNoTask);
    Drum()->AttachToRope(held->GetTaskId(), 1234);
    EXPECT_EQ(Drum()->GetRopeEndPosition(), Drum()->GetPosition());
    EXPECT_EQ(Drum()->GetRopeCatchRadius(), 5.0f);
    Tick();
    ASSERT_GE(held->m_Calls, 1);
    EXPECT_EQ(held->m_Heading, 1234u);
    // The test rope moves its load by 1 along x for each call, so x equals the number of calls. A
    // drum that also moved by itself would differ from that.
    EXPECT_EQ(Drum()->GetPosition(), (XVector3{float(held->m_Calls), 0.0f, 0.0f})) << "moved by the rope alone";
    EXPECT_FALSE(Drum()->IsMoving());

    int16_t endSwing = -1;
    ASSERT_EQ(m_Registry->FindMessage("NinjaRope.EndSwing", &endSwing), S_OK);
    // The message carries the speed at which the drum leaves the rope, and the drum takes it over
    // as its own velocity.
    VectorMessage letGo(uint16_t(endSwing), XVector3{0.0f, 0.5f, 0.0f});
    Broadcast(&letGo);
    EXPECT_EQ(Drum()->GetRope(), kNoTask);
    EXPECT_TRUE(Drum()->IsMoving());
    EXPECT_EQ(Drum()->GetVelocity(), (XVector3{0.0f, 0.5f, 0.0f}));
    const int calls = held->m_Calls;
    Tick();
    EXPECT_EQ(held->m_Calls, calls) << "no longer on the rope";

    Drum()->AttachToRope(held->GetTaskId(), 1);
    // No message tells the drum that its rope is gone; it finds out on its next tick and lets go.
    ASSERT_EQ(held->RemoveTask(), S_OK);
    Tick();
    EXPECT_EQ(Drum()->GetRope(), kNoTask) << "a rope gone lets it drop";
    EXPECT_TRUE(Drum()->IsMoving());
}

TEST_F(OilDrumTest, TheGraphicsDrawANewDrumThatFollowsItsDrum)
{
    ZefPtr<GraphicalSpawningService> spawner(
        static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance()));
    // The spawner must be running before the drum is made, because it creates the picture in
    // answer to the drum's announcement.
    ASSERT_NE(m_Kernel.m_Manager->AddTask(spawner.Get()), kNoTask);
    // Without land the drum falls, so its position changes and the picture has something to
    // follow.
    m_Land.m_Solid = false;
    ASSERT_NE(Create(XVector3{0.0f, 50.0f, 0.0f}), nullptr);
    const TaskId child = m_Kernel.m_Manager->GetFirstChildTask(m_Id);
    auto* picture = dynamic_cast<OilDrumGraphicEntity*>(m_Kernel.m_Manager->GetTask(child));
    ASSERT_NE(picture, nullptr) << "made as the drum's child when it announced itself";
    // The drum has to move first: the picture takes over its position in the Update that follows.
    Tick();
    (void)picture->Update(0);
    EXPECT_EQ(picture->GetPosition(), Drum()->GetPosition());
    EXPECT_LT(picture->GetPosition().y, 50.0f) << "it falls with the drum";
    ASSERT_EQ(spawner->RemoveTask(), S_OK);
}

} // namespace
