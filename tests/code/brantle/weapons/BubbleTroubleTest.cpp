// The bubble machine on real land: the placement test (ground no steeper than 45 degrees at every
// sample, no land within 25 units below the Grib's height + 35, dry ground), and the bubble: it
// falls until it is stuck on the land, an explosion frees it (and damages it only within its
// radius), it marks the Gribs inside it and clears the mark when they leave, and it ends after
// its lifetime of turn ends.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/BubbleTroubleLogicEntity.h"
#include "code/brantle/weapons/graphics/BubbleTroubleGraphicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <string>

namespace {

class BubbleTest : public UtilityFixture
{
protected:
    BubbleTest() : UtilityFixture({"Bubble.Created", "Bubble.Deleted"})
    {
        SetValue("Water.Level", -100.0f);
        SetValue("Bubble.Radius", 30.0f);
        SetValue("Bubble.Health", 50.0f);
        SetValue("Bubble.Lifetime", int32_t(2));
        SetValue("Bubble.OffsetY", 20.0f);
        AddManager(); // it answers which Grib a collision sphere belongs to
    }
    ~BubbleTest() override { m_Bubble.Reset(); }

    // The ground's height below the point.
    static float GroundBelow(float x, float z)
    {
        TrajectorySweep({x, 500.0f, z}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
        return GetLandCollisionQuery().IsHit(1000) ? GetLandCollisionQuery().HitPoint.y : -1000.0f;
    }
    BubbleTroubleLogicEntity* AddBubble(const XVector3& at)
    {
        m_Bubble = ZefPtr<BubbleTroubleLogicEntity>(
            static_cast<BubbleTroubleLogicEntity*>(BubbleTroubleLogicEntity::sClass.CreateInstance()));
        m_Bubble->Setup(at, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        EXPECT_NE(m_Manager->AddTask(m_Bubble.Get()), kNoTask);
        return m_Bubble.Get();
    }
    void Blast(const XVector3& at, float radius, float damage)
    {
        ExplosionMessage blast(at, at, {0.0f, 1.0f, 0.0f}, damage, 0.1f, radius, radius, radius, 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&blast);
    }

    ZefPtr<BubbleTroubleLogicEntity> m_Bubble;
};

struct SlopeCase
{
    const char* Name;
    float NormalY;
    float Lift;
    float Water;
    bool Placeable;
};

class BubblePlacement : public BubbleTest, public ::testing::WithParamInterface<SlopeCase>
{
};

TEST_P(BubblePlacement, TheFortyFiveDegreeTest)
{
    const SlopeCase& c = GetParam();
    if (c.NormalY >= 1.0f)
        BuildGround();
    else
        BuildSlope(c.NormalY);
    const XVector3 grib{0.0f, GroundBelow(0.0f, 0.0f) + c.Lift, 0.0f};
    // Facing down the slope (uphill the samples would lie within 25 units of the Grib's height).
    EXPECT_EQ(BubbleMachinePlaceable(grib, 0.0f, c.Water), c.Placeable);
}

INSTANTIATE_TEST_SUITE_P(Cases, BubblePlacement,
                         ::testing::Values(SlopeCase{"Flat", 1.0f, 0.0f, -100.0f, true},
                                           SlopeCase{"Gentle", 0.8f, 0.0f, -100.0f, true},
                                           SlopeCase{"JustUnder45", 0.72f, 0.0f, -100.0f, true},
                                           SlopeCase{"Steep", 0.6f, 0.0f, -100.0f, false},
                                           SlopeCase{"LandTooClose", 1.0f, -15.0f, -100.0f, false},
                                           SlopeCase{"UnderWater", 1.0f, 0.0f, 10.0f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BubbleTest, ItSticksOnTheLandAndAnExplosionFreesIt)
{
    BuildGround();
    BubbleTroubleLogicEntity* bubble = AddBubble({0.0f, 30.0f, 0.0f});
    const TaskId id = bubble->GetTaskId();
    EXPECT_EQ(Heard("Bubble.Created " + std::to_string(id)), 1);
    for (int i = 0; i < 200 && !bubble->IsStuck(); ++i)
        RunTicks(1);
    ASSERT_TRUE(bubble->IsStuck());
    EXPECT_GE(bubble->GetPosition().y, -1.0f);
    const XVector3 stuckAt = bubble->GetPosition();
    RunTicks(3);
    EXPECT_EQ(bubble->GetPosition(), stuckAt) << "stuck for good";

    Blast({500.0f, 0.0f, 0.0f}, 20.0f, 30.0f); // far outside the bubble
    EXPECT_FALSE(bubble->IsStuck()) << "any explosion frees it";
    EXPECT_FLOAT_EQ(bubble->GetHealth(), 50.0f) << "outside its radius: no damage";

    Blast(bubble->GetPosition() + XVector3{5.0f, 0.0f, 0.0f}, 30.0f, 30.0f);
    EXPECT_FLOAT_EQ(bubble->GetHealth(), 50.0f - 25.0f) << "ceil((30 - 5) x 30 / 30)";
    Blast(bubble->GetPosition(), 30.0f, 30.0f);
    EXPECT_TRUE(bubble->IsBurst());
    EXPECT_FLOAT_EQ(bubble->GetHealth(), 0.0f);
    RunTicks(151);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr) << "gone 3 s after bursting";
    EXPECT_EQ(Heard("Bubble.Deleted " + std::to_string(id)), 1);
}

TEST_F(BubbleTest, ItMarksTheGribsInsideAndExpires)
{
    BuildGround();
    AddGrib(0, {0.0f, 0.0f, 0.0f});
    RunTicks(1);
    BubbleTroubleLogicEntity* bubble = AddBubble({0.0f, -15.0f, 0.0f}); // its centre at the Grib
    RunTicks(1);
    EXPECT_TRUE(bubble->IsInside(0));
    EXPECT_NE(Grib(0)->GetFlags() & 0x0008u, 0u);
    EditGrib(0)->SetPosition({200.0f, 0.0f, 200.0f});
    m_Edit.EndEdit();
    RunTicks(2); // the Grib's sphere follows on its own tick
    EXPECT_FALSE(bubble->IsInside(0)) << "left the bubble";
    EXPECT_EQ(Grib(0)->GetFlags() & 0x0008u, 0u);

    const TaskId id = bubble->GetTaskId();
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(bubble->GetLifetime(), 1);
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr) << "expired";
}

TEST_F(BubbleTest, ThePictureInflatesBobsWobblesOnEachKnockAndEndsWithTheBubble)
{
    BuildGround();
    AddGrib(0, {0.0f, 0.0f, 0.0f});
    RunTicks(1);
    BubbleTroubleLogicEntity* bubble = AddBubble({0.0f, -15.0f, 0.0f});
    auto picture = AddGraphic<BubbleTroubleGraphicEntity>(bubble->GetTaskId());
    EXPECT_STREQ(picture->GetBubbleClip(), "ZNM_Create");
    EXPECT_EQ(m_World.m_Sounds, std::vector<std::string>{"bubblemachineinflate"});
    EXPECT_EQ(m_Graphics.m_Effects, std::vector<std::string>{"ZNP_Bubbles_Small at bubble"});
    (void)picture->Update(0);
    EXPECT_STREQ(picture->GetBubbleClip(), "ZNM_Bobbing") << "a model without clips bobs at once";
    RunTicks(1); // the Grib inside knocks it once
    ASSERT_TRUE(bubble->IsInside(0));
    (void)picture->Update(0);
    EXPECT_EQ(picture->GetWobbles(), 1);
    EXPECT_EQ(m_World.m_Sounds.back(), "bubblemachinewobble");
    Send("Bubble.Hit");
    (void)picture->Update(0);
    (void)picture->Update(0);
    EXPECT_EQ(picture->GetWobbles(), 2);
    EXPECT_EQ(m_World.m_Sounds.back(), "bubblemachinewobble");
    EXPECT_EQ(picture->GetPosition(), bubble->GetPosition());

    Send("GameLogic.Turn.Ended");
    Send("GameLogic.Turn.Ended");
    EXPECT_FALSE(picture->HasBubble()) << "the visuals went with the bubble";
    EXPECT_EQ(m_Graphics.m_DeletedEffects, std::vector<int32_t>{1});
}

} // namespace
