// The collider body and the grave stone: falling and bouncing (30% of the reflected speed),
// sliding off a sphere it lands on, coming to rest, sinking away below the water, and the stone's
// style, set-up and creation from "Gravestone.Create".
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GraveStoneGraphicEntity.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Drops stones into a world with no land, just an optional Grib sphere and a water level. Time
// moves in ticks of 20, and a speed is the distance covered in one unit of that time.
class ColliderTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        // The collision manager is reached through static calls, so its objects could outlive a
        // test and get in the way of the next one's stones.
        CollisionManagerService::Reset();
        // Over one tick of 20 this takes 0.01 off the vertical speed.
        AddFloat("Gravity", -0.0005f);
        AddFloat("Low.Gravity.Multiplier", 1.0f);
        // So far down that a falling stone passes the Grib long before the water can remove it.
        AddFloat("Water.Level", -1000.0f);
        // A new stone records the active Grib, which is how GetGrib comes to return 5.
        SetInt("ActiveGribIndex", 5);
    }
    void TearDown() override
    {
        // The Grib's handle and the stones are let go first, and the manager that their collision
        // objects belong to is reset after them.
        m_Grib.Release();
        m_Kernel.m_Manager->RemoveAllTasks();
        CollisionManagerService::Reset();
        RulesFixture::TearDown();
    }
    // A Grib's sphere of radius 10 centred at the point.
    void PlaceGrib(const XVector3& centre) { m_Grib.CreateAt(centre, 10.0f, kCollisionGrib, 0); }
    // A refused stone gives null and leaves m_StoneId at the previous one, so StoneExists tells
    // something about this drop just when it succeeded.
    GraveStoneLogicEntity* Drop(const XVector3& position, uint8_t style = 3)
    {
        GraveStoneLogicEntity* stone =
            GraveStoneLogicEntity::Create(kRootTaskId, position, XVector3{0.0f, 1.0f, 0.0f}, style, 42);
        if (stone != nullptr)
            m_StoneId = stone->GetTaskId();
        return stone;
    }
    bool StoneExists() const { return m_Kernel.m_Manager->GetTask(m_StoneId) != nullptr; }
    void Tick() { Pass(m_Time + 20); }
    // The step a new stone takes at once.
    void FirstStep() { Pass(m_Time); }

    CollisionObjectHandle m_Grib;
    // Kept as an id and not as a pointer, as a stone can end its own task.
    TaskId m_StoneId = kNoTask;
};

TEST_F(ColliderTest, AStoneIsASphereOfRadiusNineThatGribsAndCratesHit)
{
    GraveStoneLogicEntity* stone = Drop(XVector3{1.0f, 2.0f, 3.0f});
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->GetRadius(), 9.0f);
    EXPECT_EQ(stone->GetCollision().GetObject().Category, uint32_t(kCollisionGraveStone));
    EXPECT_EQ(stone->GetCollision().GetQueryMask(), 0xC37u);
    EXPECT_EQ(stone->GetCollision().GetObject().Owner, stone->GetTaskId());
    EXPECT_EQ(stone->GetCollision().GetObject().Position, (XVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(stone->GetGrib(), 5);
    EXPECT_EQ(stone->GetStyle(), 3);
    EXPECT_EQ(stone->GetValue(), 42);
    EXPECT_EQ(stone->GetState(), ColliderLogicEntity::kMoving);
}

// Styles 0 to 15 have models. 16 is the first beyond them, and 255 is the largest that fits the
// uint8_t a stone is created with.
TEST_F(ColliderTest, AStyleWithoutAModelLeavesNoStone)
{
    for (uint32_t style : {16u, 17u, 255u}) {
        EXPECT_EQ(GraveStyleName(style), nullptr);
        EXPECT_EQ(Drop(XVector3{0.0f, 0.0f, 0.0f}, uint8_t(style)), nullptr) << style;
    }
    EXPECT_STREQ(GraveStyleName(0), "Grave.Arabian");
    EXPECT_STREQ(GraveStyleName(15), "Grave.Brown");
    EXPECT_STREQ(GraveStyleTextName(13), "FETXT.Grave.Skull");
    EXPECT_EQ(GraveStyleTextName(16), nullptr);
}

TEST_F(ColliderTest, AFallingStoneBouncesKeepingThirtyPercent)
{
    // The radii 10 and 9 make contact at a distance of 19, so the stone below starts 0.5 above it.
    // At a speed of 0.5 a tick covers 10, which puts the hit into the first step.
    PlaceGrib(XVector3{0.0f, 0.0f, 0.0f});
    GraveStoneLogicEntity* stone = Drop(XVector3{0.0f, 19.5f, 0.0f});
    ASSERT_NE(stone, nullptr);
    stone->SetVelocity(XVector3{0.0f, -0.5f, 0.0f});
    FirstStep();
    // Reflected off the Grib's top: 0.5 up times 0.3, then one tick of gravity.
    EXPECT_NEAR(stone->GetVelocity().y, 0.15f - 0.0005f * 20.0f, 1e-6f);
    EXPECT_NEAR(stone->GetVelocity().x, 0.0f, 1e-6f);
}

TEST_F(ColliderTest, AStoneDroppedOntoAGribSlidesOffSideways)
{
    // 0.5 puts the stone a little off the centre line. 0.0 is the hard case: the contact normal
    // points straight up, so a plain reflection gives no sideways speed, and the stone still has
    // to leave the top.
    for (float offset : {0.5f, 0.0f}) {
        SCOPED_TRACE(offset);
        m_Grib.Release();
        // Clears away a stone left from the round before.
        m_Kernel.m_Manager->RemoveAllTasks();
        PlaceGrib(XVector3{0.0f, 0.0f, 0.0f});
        ASSERT_NE(Drop(XVector3{offset, 60.0f, 0.0f}), nullptr);
        // Contact right above the Grib keeps a stone's centre 19 up, so a height below -10 is
        // reached by going round the sphere and not by staying on it.
        float lowest = 60.0f;
        for (int i = 0; i < 2000 && StoneExists(); ++i) {
            Tick();
            // Looked up again after the tick, since the stone may have removed itself during it.
            auto* stone = static_cast<GraveStoneLogicEntity*>(m_Kernel.m_Manager->GetTask(m_StoneId));
            if (stone != nullptr)
                lowest = std::min(lowest, stone->GetPosition().y);
        }
        // It left the Grib's top and fell past it (and on, since there is no land).
        EXPECT_LT(lowest, -10.0f);
    }
}

TEST_F(ColliderTest, AStoneRestsOnAGribWhileNothingMovesItThenFallsWhenTheGribGoes)
{
    // A slow stone meeting a flat top comes to rest on the object.
    PlaceGrib(XVector3{0.0f, 0.0f, 0.0f});
    // The gap to contact is 0.05, and at 0.005 the first step covers 0.1. Thirty percent of that
    // speed is 0.0015 upwards, less than the 0.01 that gravity takes in a tick: a bounce too weak
    // to lift the stone off.
    GraveStoneLogicEntity* stone = Drop(XVector3{0.0f, 19.05f, 0.0f});
    ASSERT_NE(stone, nullptr);
    stone->SetVelocity(XVector3{0.0f, -0.005f, 0.0f});
    FirstStep();
    EXPECT_EQ(stone->GetState(), ColliderLogicEntity::kResting);
    EXPECT_TRUE(stone->IsRestingOnObject());
    // A resting stone depends on the object beneath it: one tick after the Grib's sphere has gone,
    // it moves again.
    m_Grib.Release();
    Tick();
    EXPECT_EQ(stone->GetState(), ColliderLogicEntity::kMoving);
    EXPECT_FALSE(stone->IsRestingOnObject());
}

TEST_F(ColliderTest, AStoneFarBelowTheWaterRemovesItself)
{
    // A stone goes once it is 30 below the water, so with this level the limit is a height of -30.
    SetFloat("Water.Level", 0.0f);
    ASSERT_NE(Drop(XVector3{0.0f, -29.0f, 0.0f}), nullptr);
    Tick();
    EXPECT_TRUE(StoneExists()); // -29.x is not below -30 yet
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_FALSE(StoneExists());
}

TEST_F(ColliderTest, GravestoneCreateMakesAStoneUnderTheRules)
{
    ZefPtr<GameLogicService> rules(static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(rules.Get()), kNoTask);
    // -1 means that no such message is known, which has to be ruled out before the id is cast to
    // unsigned for the message.
    const int16_t id = int16_t(ZNFindMessageId("Gravestone.Create"));
    ASSERT_NE(id, -1);
    GravestoneMessage message(uint16_t(id), XVector3{5.0f, 6.0f, 7.0f}, XVector3{0.0f, 2.0f, 0.0f}, 9, -3);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
    // The message is handled during the send, so the stone is there without a pass, as the first
    // child of the rules task.
    const TaskId child = m_Kernel.m_Manager->GetFirstChildTask(rules->GetTaskId());
    auto* stone = static_cast<GraveStoneLogicEntity*>(m_Kernel.m_Manager->GetTask(child));
    ASSERT_NE(stone, nullptr);
    // The cast above is unchecked, so the class is confirmed before the stone's fields are read.
    ASSERT_TRUE(stone->GetClass()->IsDerivedFrom(&GraveStoneLogicEntity::sClass));
    EXPECT_EQ(stone->GetPosition(), (XVector3{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(stone->GetOrientation(), (XVector3{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(stone->GetStyle(), 9);
    EXPECT_EQ(stone->GetValue(), -3);

    // No place, or a style without a model: no stone.
    InfoLogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad component in each of x, y and z, with NaN and both infinities, so a check of a
    // single axis would let two of them through.
    for (const XVector3& bad : {XVector3{nan, 0.0f, 0.0f}, XVector3{0.0f, inf, 0.0f}, XVector3{0.0f, 0.0f, -inf}}) {
        GravestoneMessage refused(uint16_t(id), bad, XVector3{0.0f, 0.0f, 0.0f}, 1, 0);
        // A refusal is not an error for the sender: the send still succeeds.
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&refused)));
    }
    GravestoneMessage noModel(uint16_t(id), XVector3{0.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 200, 0);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&noModel)));
    // Removed tasks have to be out of the tree before the check that the first stone has no
    // sibling. 0 marks the end of the children.
    m_Kernel.m_Manager->ReleaseRemovedTasks();
    EXPECT_EQ(m_Kernel.m_Manager->GetNextSiblingTask(child), 0);
}

TEST_F(ColliderTest, AStonesGraphicFollowsItAndGoesWithIt)
{
    GraveStoneLogicEntity* stone = Drop(XVector3{0.0f, 50.0f, 0.0f});
    ASSERT_NE(stone, nullptr);
    struct Case
    {
        uint8_t Style;
        bool Stays;
    };
    // Style 3 has a model name and style 16 has none. With no display neither graphic holds a
    // model, so it is the style that decides whether the graphic stays.
    for (const Case& c : {Case{3, true}, Case{16, false}}) {
        ZefPtr<GraveStoneGraphicEntity> graphic(
            static_cast<GraveStoneGraphicEntity*>(GraveStoneGraphicEntity::sClass.CreateInstance()));
        graphic->m_StoneTask = stone->GetTaskId();
        graphic->m_Style = c.Style;
        // Adding it as a child of the stone's task ties its life to the stone's.
        const TaskId id = m_Kernel.m_Manager->AddTask(graphic.Get(), stone->GetTaskId());
        ASSERT_NE(id, kNoTask);
        Tick();
        EXPECT_EQ(m_Kernel.m_Manager->GetTask(id) != nullptr, c.Stays) << int(c.Style);
        EXPECT_FALSE(graphic->HasModel()); // no display here
    }
    // Gone with its stone.
    const TaskId graphicId = m_Kernel.m_Manager->GetFirstChildTask(stone->GetTaskId());
    // The graphic with style 16 has ended by now, so the first child is the one with style 3.
    ASSERT_NE(m_Kernel.m_Manager->GetTask(graphicId), nullptr);
    EXPECT_TRUE(ZefSucceeded(stone->RemoveTask()));
    Tick();
    EXPECT_EQ(m_Kernel.m_Manager->GetTask(graphicId), nullptr);
}

} // namespace
