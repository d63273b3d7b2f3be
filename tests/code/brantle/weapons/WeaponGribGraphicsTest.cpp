// The weapons' Grib pose requests through the weapons' world of a running match, with the Gribs
// drawn: the active Grib's orientation overrides, actor flag, blended animations and one-shot
// clips reach its graphic, and any Grib's animation, hiding reasons, end of acting and payload
// hiding reach that Grib's graphic. Without the installed hooks, or for a slot, task or clip that
// names no drawn Grib, every request does nothing; none of them changes the match's records.
#include "tests/code/brantle/grib/GribGraphicSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/scene/animation/XAnimInstance.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

class WeaponGribGraphicsTest : public GribGraphicFixture
{
protected:
    // Two Gribs of two teams in two allied groups; the manager makes Grib 0 active.
    WeaponGribGraphicsTest()
    {
        SetWeaponWorld(nullptr); // the running match's own answers
        BuildGround();
        for (int32_t i = 0; i < 2; ++i) {
            GameDataWriteHandle edit;
            TeamDataContainer* team = ZNGetTeamDataForWrite(i, &edit);
            team->SetActive(true);
            team->SetAlliedGroup(uint8_t(i));
            GameDataWriteHandle gribEdit;
            GribDataContainer* grib = ZNGetGribDataForWrite(i, &gribEdit);
            grib->SetActive(true);
            grib->SetTeamIndex(uint8_t(i));
            grib->SetEnergy(100);
        }
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        auto* init = static_cast<GameInitData*>(record);
        init->SetAllyToStart(0);
        init->SetAllyTeam0(0);
        init->SetAllyTeam1(1);
        AddManager();
        Pass(m_Time);
        Send("GribManager.Reinitialise");
        Send("GameLogic.ActivateNextGrib");
        m_Before = Records();
    }
    ~WeaponGribGraphicsTest() override { SetWeaponGribGraphicHooks(m_Installed); }

    static ZNGribGraphicEntity* GraphicOf(int32_t slot) { return ZNGribGraphicEntity::ForSlot(slot); }
    GribActor* ActorOf(int32_t slot) { return m_Scenes->GetActor(GraphicOf(slot)->GetActorSlot()); }
    // Both Gribs drawn, with their models and actor records.
    bool HasActors()
    {
        for (int32_t slot = 0; slot < 2; ++slot)
            if (GraphicOf(slot) == nullptr || GraphicOf(slot)->GetModel() == nullptr || ActorOf(slot) == nullptr)
                return false;
        return true;
    }
    TaskId TaskOf(int32_t slot) { return m_GribManager->GetGribEntity(slot)->GetTaskId(); }
    // A clip's pose on the Grib's model: {weight, time, rate}.
    static XAnimClipState Clip(int32_t slot, const char* name)
    {
        XMeshInstance* model = GraphicOf(slot)->GetModel();
        uint32_t index = 0;
        if (model == nullptr || model->GetAnimation() == nullptr || ZefFailed(model->FindAnim(name, &index)))
            return {-1.0f, -1.0f, -1.0f};
        return *model->GetAnimation()->GetClipState(index);
    }
    // What the match keeps of both Gribs that a picture could disturb.
    std::vector<float> Records()
    {
        std::vector<float> values;
        for (int32_t slot = 0; slot < 2; ++slot) {
            const GribDataContainer* grib = ZNGetGribData(slot);
            const XVector3 position = grib->GetPosition(), orientation = grib->GetOrientation();
            for (float value : {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z,
                                float(grib->GetFlags()), float(grib->GetEnergy()), float(grib->GetPhysicsState()),
                                float(grib->GetPhysicsOverride()), grib->GetWeaponAngle()})
                values.push_back(value);
        }
        values.push_back(float(Int("ActiveGribIndex")));
        return values;
    }
    // Every pose request once, at the active Grib and at Grib 1.
    void AskEverything()
    {
        WeaponWorld& world = GetWeaponWorld();
        world.SetActiveGribOrientationX(0.5f);
        world.SetActiveGribOrientationZ(-0.25f);
        world.SetActiveGribActorFlag(kActorInteresting, true);
        world.SetActiveGribAnimation("SwingNinjarope", 0.25f, 1.0f);
        world.SetGribAnimation(1, "BeamUpLoop", 0.75f, 1.0f);
        world.SetGribHideFlags(1, kGribHideAbducted);
        world.EndGribActing(1);
        world.ShowGribModel(TaskOf(0), false);
    }

    const WeaponGribGraphicHooks m_Installed = GetWeaponGribGraphicHooks();
    std::vector<float> m_Before;
};

TEST_F(WeaponGribGraphicsTest, TheActiveGribsPoseRequestsReachItsGraphic)
{
    ZNGribGraphicEntity* active = GraphicOf(0);
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(ZNGribGraphicEntity::GetActive(), active);
    ASSERT_TRUE(HasActors());
    WeaponWorld& world = GetWeaponWorld();
    world.SetActiveGribOrientationX(0.5f);
    world.SetActiveGribOrientationZ(-0.25f);
    EXPECT_EQ(active->GetOrientationX(), 0.5f);
    EXPECT_EQ(active->GetOrientationZ(), -0.25f);
    EXPECT_EQ(GraphicOf(1)->GetOrientationX(), 0.0f) << "only the active Grib's";

    // The parachute hangs the Grib by a bit of its actor record.
    world.SetActiveGribActorFlag(kActorInteresting, true);
    EXPECT_TRUE(ActorOf(0)->Has(kActorInteresting));
    EXPECT_FALSE(ActorOf(1)->Has(kActorInteresting));
    world.SetActiveGribActorFlag(kActorInteresting, false);
    EXPECT_FALSE(ActorOf(0)->Has(kActorInteresting));

    // The rope's swing: a clip posed at a position with a weight, and let go.
    world.SetActiveGribAnimation("SwingNinjarope", 0.25f, 1.0f);
    EXPECT_EQ(Clip(0, "SwingNinjarope").Offset, 0.25f);
    EXPECT_EQ(Clip(0, "SwingNinjarope").Weight, 1.0f);
    EXPECT_EQ(Clip(1, "SwingNinjarope").Weight, 0.0f);
    world.SetActiveGribAnimation("SwingNinjarope", 0.0f, 0.0f);
    EXPECT_EQ(Clip(0, "SwingNinjarope").Weight, 0.0f);

    // The fire punch's clip through the Grib's logic, which hands it to its graphic.
    world.PlayActiveGribAnim("Fire2Firepunch", true);
    EXPECT_TRUE(active->IsOneShotPlaying("Fire2Firepunch"));
    world.PlayActiveGribAnim("Fire2Firepunch", false);
    EXPECT_FALSE(active->IsOneShotPlaying("Fire2Firepunch"));

    // Skip go: the Grib gives up control; the next requests reach nobody.
    world.DeactivateActiveGrib();
    EXPECT_EQ(ZNGribGraphicEntity::GetActive(), nullptr);
    world.SetActiveGribOrientationX(1.0f);
    world.SetActiveGribAnimation("SwingNinjarope", 0.5f, 1.0f);
    EXPECT_EQ(active->GetOrientationX(), 0.5f);
    EXPECT_EQ(Clip(0, "SwingNinjarope").Weight, 0.0f);
}

TEST_F(WeaponGribGraphicsTest, AnyGribsGraphicTakesItsAnimationHidingAndEndOfActing)
{
    ASSERT_TRUE(HasActors());
    WeaponWorld& world = GetWeaponWorld();
    world.SetGribAnimation(1, "BeamUpLoop", 0.75f, 1.0f);
    EXPECT_EQ(Clip(1, "BeamUpLoop").Offset, 0.75f);
    EXPECT_EQ(Clip(1, "BeamUpLoop").Weight, 1.0f);
    EXPECT_EQ(Clip(0, "BeamUpLoop").Weight, 0.0f) << "only that Grib's";

    // Hiding reasons add up; a negative value removes the reasons of its complement.
    const struct
    {
        int32_t Value, Flags;
    } steps[] = {{1, 1}, {4, 5}, {-2, 4}, {-5, 0}};
    for (const auto& step : steps) {
        world.SetGribHideFlags(1, step.Value);
        EXPECT_EQ(GraphicOf(1)->GetHideFlags(), step.Flags) << step.Value;
        EXPECT_EQ(GraphicOf(1)->GetModel()->IsVisible(), step.Flags == 0) << step.Value;
    }

    // The end of acting marks the actor abducted; only a scene it plays is stopped.
    GribActor* actor = ActorOf(1);
    actor->BlendTime = 0.5f;
    world.EndGribActing(1);
    EXPECT_TRUE(actor->Has(kActorAbducted));
    EXPECT_TRUE(m_Player.Stopped.empty());
    EXPECT_EQ(actor->BlendTime, 0.5f);
    actor->Set(kActorAbducted, false);
    actor->SceneSlot = 3;
    world.EndGribActing(1);
    EXPECT_TRUE(actor->Has(kActorAbducted));
    EXPECT_EQ(m_Player.Stopped, std::vector<int32_t>{3});
    EXPECT_EQ(actor->BlendTime, 200.0f);
    EXPECT_FALSE(ActorOf(0)->Has(kActorAbducted));

    // A Grib a payload carries is hidden for that reason; the abduction's reason coming and going
    // does not show it meanwhile.
    world.ShowGribModel(TaskOf(1), false);
    EXPECT_EQ(GraphicOf(1)->GetHideFlags(), kGribHidePayload);
    EXPECT_FALSE(GraphicOf(1)->GetModel()->IsVisible());
    world.SetGribHideFlags(1, kGribHideAbducted);
    world.SetGribHideFlags(1, ~int32_t(kGribHideAbducted));
    EXPECT_FALSE(GraphicOf(1)->GetModel()->IsVisible());
    world.ShowGribModel(TaskOf(1), true);
    EXPECT_EQ(GraphicOf(1)->GetHideFlags(), 0);
    EXPECT_TRUE(GraphicOf(1)->GetModel()->IsVisible());
    EXPECT_EQ(GraphicOf(0)->GetHideFlags(), 0);
}

TEST_F(WeaponGribGraphicsTest, ThePicturesNeverChangeTheMatch)
{
    RunTicks(50); // the Gribs come to rest
    const std::vector<float> before = Records();
    AskEverything();
    GetWeaponWorld().ShowGribModel(TaskOf(0), true);
    RunTicks(10); // the graphics draw a few frames with what they were told
    EXPECT_EQ(Records(), before);
}

TEST_F(WeaponGribGraphicsTest, WithoutTheHooksNothingReachesTheGraphics)
{
    ASSERT_TRUE(HasActors());
    SetWeaponGribGraphicHooks({});
    AskEverything();
    GetWeaponWorld().ShowGribModel(TaskOf(1), false);
    EXPECT_EQ(GraphicOf(0)->GetOrientationX(), 0.0f);
    EXPECT_EQ(GraphicOf(0)->GetOrientationZ(), 0.0f);
    EXPECT_FALSE(ActorOf(0)->Has(kActorInteresting));
    EXPECT_EQ(Clip(0, "SwingNinjarope").Weight, 0.0f);
    EXPECT_EQ(Clip(1, "BeamUpLoop").Weight, 0.0f);
    EXPECT_EQ(GraphicOf(0)->GetHideFlags(), 0);
    EXPECT_EQ(GraphicOf(1)->GetHideFlags(), 0);
    EXPECT_FALSE(ActorOf(1)->Has(kActorAbducted));
    EXPECT_EQ(Records(), m_Before);
}

TEST_F(WeaponGribGraphicsTest, RequestsForNoDrawnGribOrClipDoNothing)
{
    ASSERT_TRUE(HasActors());
    WeaponWorld& world = GetWeaponWorld();
    for (int32_t slot : {-1, 2, 15, 16, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        world.SetGribAnimation(slot, "BeamUpLoop", 1.0f, 1.0f);
        world.SetGribHideFlags(slot, -1);
        world.SetGribHideFlags(slot, std::numeric_limits<int32_t>::min());
        world.EndGribActing(slot);
    }
    for (TaskId task : {kNoTask, m_GribManager->GetTaskId(), std::numeric_limits<TaskId>::max()})
        world.ShowGribModel(task, false);
    for (const char* clip : {static_cast<const char*>(nullptr), "", "NoSuchClip"}) {
        world.SetActiveGribAnimation(clip, 1.0f, 1.0f);
        world.SetGribAnimation(1, clip, 1.0f, 1.0f);
        world.PlayActiveGribAnim(clip, true);
    }
    for (int32_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(GraphicOf(slot)->GetHideFlags(), 0) << slot;
        EXPECT_FALSE(ActorOf(slot)->Has(kActorAbducted)) << slot;
        EXPECT_EQ(Clip(slot, "BeamUpLoop").Weight, 0.0f) << slot;
    }
    // With no Grib active the active Grib's requests reach nobody.
    world.DeactivateActiveGrib();
    world.SetActiveGribOrientationZ(2.0f);
    world.SetActiveGribActorFlag(kActorInteresting, true);
    EXPECT_EQ(GraphicOf(0)->GetOrientationZ(), 0.0f);
    EXPECT_FALSE(ActorOf(0)->Has(kActorInteresting));
}

} // namespace
